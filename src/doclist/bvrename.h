#pragma once

#include <QPoint>
#include <QPolygon>
#include <QString>
#include <QWidget>

#include <functional>

class QEventLoop;
class QLabel;
class QLineEdit;
class QTimer;

// The rename pop-over: a balloon with an arrow on its top edge and one text
// field. PopUp shows it with the arrow's tip at a point of the host window,
// waits in a nested event loop and returns the typed text when the user
// confirmed with Return or Enter, or the name it was given when the user
// pressed Escape, pressed outside it, moved the focus away or left the
// application.
class BVRename : public QWidget
{
    Q_OBJECT

public:
    explicit BVRename(QWidget *parent = nullptr);
    ~BVRename() override;

    // x, y in the parent's coordinates; the arrow is shifted by `arrow`
    // pixels from the centre (positive: to the right).
    QString PopUp(const QString &name, int x, int y, int arrow);
    // Opacity of the whole pop-over, 0 to 100 percent.
    void setAlphaValue(int percent);

    QLineEdit *FieldName = nullptr;
    QLabel *Label1 = nullptr;
    int arrowPos = 0;
    bool myClose = false;
    QString newName;

    // One closed polygon of the balloon's outline: body left X0, top Y0,
    // corner c, base width B (the body is max(B, 60) wide), height h; the
    // arrow centre is clamped c + 13 from either end of the top edge.
    static QPolygon outline(int x0, int y0, int c, int baseWidth, int h, int arrowPos);

    // Where the pointer is and whether a button is held, in global
    // coordinates; tests replace the probe.
    struct Pointer
    {
        bool buttonDown = false;
        QPoint globalPos;
    };
    void setPointerProbe(std::function<Pointer()> probe) { m_probe = std::move(probe); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onPoll();
    Pointer pointer() const;

    QEventLoop *m_loop = nullptr;
    QTimer *m_poll = nullptr;
    bool m_waitRelease = false;
    std::function<Pointer()> m_probe;
};
