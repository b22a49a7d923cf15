#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The preview panel (BVPreview1) is the viewer's own BVPreview.
#include "viewer/bvpreview.h"

// Stand-ins for composite controls whose own classes are not built yet. Each
// carries only the designed properties and the events that the window's
// construction and layout use, and draws a plain outline of the control, so
// the window can be built and laid out. The owning subsystem replaces each.

// The tag field of the form (BVTags1).
class PlaceholderTags : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    bool newRefresh = false;
    QString newItem;
    qint64 WinHeight = 0;

signals:
    void Resizing();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The suggestion pop-up of the form (BVSearchResult1).
class PlaceholderSearchResult : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Hides the pop-up and raises LostFocus.
    void Hide();

signals:
    void ItemSelected(const QString &text, bool taken);
    void LostFocus();
};


