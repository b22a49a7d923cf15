#pragma once

#include <QColor>
#include <QPolygon>
#include <QString>
#include <QVector>
#include <QWidget>

class QListWidget;

// The suggestion pop-up under a field of the add/edit form: a pale blue
// balloon with a soft shadow holding a one-column list. The host fills it,
// places it and shows it; what the user does in the list is reported by
// ItemSelected (confirmed: a double click, Space, Return or Enter on a
// highlighted row; not confirmed: a click on a row, or Escape with the empty
// text) and LostFocus, which only Hide raises. It never takes the keyboard
// focus itself; its list takes it when clicked.
class BVSearchResult : public QWidget
{
    Q_OBJECT

public:
    explicit BVSearchResult(QWidget *parent = nullptr);

    QListWidget *ListSearch = nullptr;

    void DeleteAllRows();
    void AddRow(const QString &text);
    qint64 ListCount() const;
    // The highlighted row, -1 for none; -1 removes the highlight.
    qint64 ListIndex() const;
    void setListIndex(qint64 row);
    // The text of row i; "" at or beyond ListCount.
    QString List(qint64 row) const;
    // Scrolls so that this row is the first one visible.
    void setScrollPosition(qint64 row);
    // Empties the pop-up, hides it and raises LostFocus, every time.
    void Hide();

    // One shape of the balloon, painted in order: the five shadows, the
    // body, its outline. No shape is narrower or lower than 60 pixels.
    struct Shape
    {
        QPolygon outline;
        QColor color;   // alpha is the opacity
        bool filled = true;
    };
    static QVector<Shape> balloon(int width, int height);
    // The eight corners of a shape: square at the top, cut by c at the bottom.
    static QPolygon corners(int x0, int y0, int w, int h, int c);

signals:
    void ItemSelected(const QString &text, bool confirmed);
    void LostFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ListSearch_KeyDown(const QString &key);
};
