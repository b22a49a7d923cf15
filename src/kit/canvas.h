#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

class QPainter;

// A plain drawing surface: its host draws it through Paint, over the
// backdrop picture when one is set (a double-size picture drawn at half
// size). It tells its host when the pointer enters and leaves, and offers
// the wheel to the host, which claims it by returning true.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    explicit Canvas(QWidget *parent = nullptr);

    void setBackdrop(const QImage &picture);
    QImage backdrop() const { return m_backdrop; }

    // Wheel movement (x, y in the canvas; deltaX, deltaY in lines, one per
    // notch, positive deltaY downwards); true claims it.
    std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;

signals:
    void Paint(QPainter &g);
    void MouseEnter();
    void MouseExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QImage m_backdrop;
    QPoint m_wheelRest;   // eighths of a degree not yet a whole line
};

// A box with rounded corners, a fill and a one-pixel border.
class RoundRectangle : public QWidget
{
    Q_OBJECT

public:
    RoundRectangle(const QColor &fill, const QColor &border, QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    QColor borderColor() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
};

// Pages of which one is shown at a time. Setting another value shows that
// page and raises Change once the value has changed; setting the shown
// value again does nothing.
class PagePanel : public QWidget
{
    Q_OBJECT

public:
    PagePanel(int pageCount, QWidget *parent = nullptr);

    int Value() const { return m_value; }
    void setValue(int page);
    QWidget *page(int index) const { return m_pages.value(index); }
    int pageCount() const { return int(m_pages.size()); }
    // Gives every page the panel's size; the panel does so whenever it is
    // resized, and its host once the panel has its first place.
    void fitPages();

signals:
    void Change();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> m_pages;
    int m_value = 0;
};
