#pragma once

#include <QWidget>

class FirstPicture;
class Main;

// The content area of the main window: the window's own background, on which
// every control stands. It paints the title band and the separator lines and
// hands presses, pointer moves and size changes on the background to Main.
class MainSurface : public QWidget
{
    Q_OBJECT

public:
    explicit MainSurface(Main *main);

    FirstPicture *firstPicture() const { return m_firstPicture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Main *m_main;
    // The window's first picture, and the paints held back after it.
    FirstPicture *m_firstPicture;
};
