#pragma once

#include <QImage>
#include <QWidget>

// Shows one picture stretched over its whole area (aspect not kept). The
// host gives the picture with setBackdrop; the canvas takes it over when it
// is first shown. Without a picture it draws nothing.
class RetinaCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit RetinaCanvas(QWidget *parent = nullptr);

    void setBackdrop(const QImage &picture) { m_backdrop = picture; }
    const QImage &backdrop() const { return m_backdrop; }
    QImage myPic;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_backdrop;
    bool m_opened = false;
};
