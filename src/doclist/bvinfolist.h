#pragma once

#include <QPolygon>
#include <QString>
#include <QWidget>

class QTimer;

// The currency pop-over of the status bar: a balloon with a soft shadow and
// an arrow on its lower edge, a centred bold title and one shaded row per
// currency ("Total en EUR :" on the left, the amount on the right). PopUp
// shows it above a point; Hide lets it disappear 450 ms later unless PopUp
// comes first. Presses on it reach nothing beneath.
class BVInfoList : public QWidget
{
    Q_OBJECT

public:
    explicit BVInfoList(QWidget *parent = nullptr);

    // lines: "CODE|amount" rows joined by "\n". x, y: the window point the
    // arrow points at (the anchor's horizontal centre and top edge).
    void PopUp(const QString &title, const QString &lines, qint64 x, qint64 y, qint64 arrow);
    // Starts (or restarts) the 450 ms countdown to invisibility.
    void Hide();

    qint64 arrowPos = 0;
    QString myTitle;
    QString myInfo;
    QTimer *TimerClose = nullptr;
    QWidget *CanvasInfo = nullptr;

    // The shadow layer n (8 outermost .. 0) and the balloon, in the control's
    // coordinates, for a control of width w and height h.
    static QPolygon shadowLayer(int n, int w, int h, int arrowPos);
    static QPolygon balloon(int w, int h, int arrowPos);
    // Height for n rows: 20 n + 80, at most 420.
    static int heightFor(int rows);

    void CanvasInfo_Paint(QPainter &g);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCanvas();
};
