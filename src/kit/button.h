#pragma once

#include <QWidget>

// Pressed state of the close button: pressed while the mouse button is held
// with the pointer inside.
struct CloseButtonState
{
    bool Pressed = false;

    void mouseDown() { Pressed = true; }
    // True when the look changes (a repaint is due).
    bool mouseDrag(bool inside)
    {
        if (inside == Pressed)
            return false;
        Pressed = inside;
        return true;
    }
    // True when the release raises Action.
    bool mouseUp(bool inside)
    {
        Pressed = false;
        return inside;
    }
    void mouseExit() { Pressed = false; }
};

// The close button of the document view and add pages. It leaves its drawing
// to its host through Paint (drawCloseButton draws it the usual way) and
// raises Action when a press is released inside it. Keys, the wheel, context
// menus and drops stop at the button.
class Button : public QWidget
{
    Q_OBJECT

public:
    explicit Button(QWidget *parent = nullptr);

    bool Pressed() const { return m_state.Pressed; }
    bool WinActive() const { return m_winActive; }

signals:
    void Action();
    void Paint(QPainter *painter);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    bool inside(const QPointF &p) const;

    CloseButtonState m_state;
    bool m_winActive = false;
    bool m_opened = false;
};

// The hosts' drawing: PicClosePressed while enabled, in an active window and
// pressed; PicClose otherwise; at half size from the top-left corner.
void drawCloseButton(const Button &button, QPainter &painter);
