#pragma once

#include <QImage>
#include <QPixmap>

class QPainter;
class QWidget;

// The drawing helpers of BVModule (app/bvmodule.h), kept in the kit because
// they need the interface toolkit.
namespace BVModule {

// Draws a double-size picture at half size with its top-left at (x, y);
// odd sizes keep their half point (64 x 33 -> 32 x 16.5).
void DrawRetina(QPainter &painter, const QImage &picture, int x, int y);
void DrawRetina(QPainter &painter, const QPixmap &picture, int x, int y);

// A half-size copy of a double-size picture, sizes truncated (33 -> 16).
QImage DrawRetinaPic(const QImage &picture);
QPixmap DrawRetinaPic(const QPixmap &picture);

// Whether a window is zoomed (maximised); false without a window.
bool IsZoomed(const QWidget *window);

} // namespace BVModule
