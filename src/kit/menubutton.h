#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>

// The flags of a toolbar button and what pointer input does to them.
// Inputs are ignored (as for a disabled button) where the comments say so.
struct MenuButtonState
{
    bool Selected = false;
    bool Over = false;
    bool Down = false;
    bool isSwitch = false;

    void Reset() { Selected = false; Over = false; }
    void Set() { Selected = true; Over = false; }
    void mouseEnter(bool enabled) { if (enabled) Over = true; }
    void mouseExit() { Over = false; Down = false; }
    void mouseDown(bool enabled) { if (enabled) { Down = true; Over = true; } }
    void mouseDrag(bool enabled, bool inside) { Over = Down = enabled && inside; }
    // True when the release raises Action: enabled and inside.
    bool mouseUp(bool enabled, bool inside);

    // The look to draw: 0 inactive (background application or disabled),
    // 3 selected or pressed, 2 hover, else 1 normal.
    int look(bool appActive, bool enabled) const;
};

// The colour of a look; the light palette (isInvers) is for dark backgrounds.
//   look 0: grey 127 / 136   1: grey 64 / 232   2: black / white   3: (12, 122, 254) / white
QColor menuButtonColour(int look, bool invers);

// Grey level of the separator's first column at a row: 192, then 193 - 2r.
int menuSplitterGrey(int row);

// A picture button of the toolbars: the shape of its picture in one of four
// colours. The host gives the picture with setBackdrop before the button is
// first shown; the button builds its state pictures then and drops the source.
class MenuButton : public QWidget
{
    Q_OBJECT

public:
    explicit MenuButton(QWidget *parent = nullptr);

    void setBackdrop(const QImage &picture) { m_backdrop = picture; }
    void setSwitch(bool on) { m_state.isSwitch = on; }
    bool isSwitch() const { return m_state.isSwitch; }
    bool isInvers = false;

    void Reset();
    void Set();
    const MenuButtonState &state() const { return m_state; }
    // The state picture of a look (null before the button has opened),
    // drawn at its first use.
    const QImage &ButPic(int look) const;
    QImage myPic;

signals:
    void Action();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void opening();
    bool inside(const QPointF &p) const;

    MenuButtonState m_state;
    QImage m_backdrop;
    QImage m_shape;
    mutable std::array<QImage, 4> m_butPic;
    bool m_opened = false;
};

// The thin separator between groups of toolbar buttons: its first pixel
// column in a grey gradient, the rest transparent.
class MenuSplitter : public QWidget
{
    Q_OBJECT

public:
    explicit MenuSplitter(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
