#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

// Keeps controls at their distance from the edges of their parent when the
// parent changes size: a control anchored to the right or bottom edge moves
// with it, one anchored to both opposite edges stretches. The change is
// measured from the parent's size at the last pass, so geometry a control was
// given in between is kept, and a parent resized while hidden catches up
// when it is shown.
class Anchors : public QObject
{
public:
    enum Edge { L = 1, T = 2, R = 4, B = 8 };

    explicit Anchors(QObject *parent = nullptr) : QObject(parent) {}

    // Anchors child to the given edges of its parent widget.
    void add(QWidget *child, int edges);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> child;
        int edges = 0;
    };
    struct Parent
    {
        QSize size;
        QList<Entry> children;
    };
    void apply(QWidget *parent);

    QHash<QWidget *, Parent> m_parents;
};
