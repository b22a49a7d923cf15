#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

// The drag rules of a pane divider. m is the pointer's horizontal position in
// the coordinates of the divider's window, where its left edges are too.
//   free:  new left = left + (m - PosX), kept when PosMin <= it <= PosMax
//   past a limit: left = the limit, then held until PosMin < m < PosMax,
//   when left = m (the grab offset is not restored).
struct DividerState
{
    qint64 PosX = 0;
    qint64 PosMin = 0;
    qint64 PosMax = 0;
    bool sts = false;

    void press(qint64 m)
    {
        sts = false;
        PosX = m;
    }
    // The new left edge when this drag step places the divider (Moved is
    // raised), none when the step does nothing.
    std::optional<qint64> drag(qint64 m, qint64 left);
    void release()
    {
        PosX = 0;
        sts = false;
    }
};

// Common part of the two dividers: follows the pointer while the mouse button
// is held and reports Moved at each placing step and Finisch at the release.
class PaneDivider : public QWidget
{
    Q_OBJECT

public:
    explicit PaneDivider(QWidget *parent = nullptr);

    DividerState state;
    qint64 PosMin() const { return state.PosMin; }
    qint64 PosMax() const { return state.PosMax; }
    void setLimits(qint64 min, qint64 max)
    {
        state.PosMin = min;
        state.PosMax = max;
    }

signals:
    void Moved();
    void Finisch();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qint64 pointerX(const QPointF &global) const;
};

// The grip of the sidebar's width: shows its backdrop picture at half size.
class Splitter : public PaneDivider
{
    Q_OBJECT

public:
    explicit Splitter(QWidget *parent = nullptr) : PaneDivider(parent) {}
    void setBackdrop(const QImage &picture)
    {
        m_backdrop = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_backdrop;
};

// The line between the sidebar and the pages: a filled rectangle. It keeps
// keys, the wheel, drops and context-menu clicks from reaching its host.
class VSplit : public PaneDivider
{
    Q_OBJECT

public:
    explicit VSplit(QWidget *parent = nullptr);
    QColor fillColor = QColor(127, 127, 127);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
};
