#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "kit/pixelfont.h"

class QLabel;
class QPushButton;
class QWidget;

// The parts the small windows are built of, so that every window draws its
// texts and buttons the same way (pixelFont: kit/pixelfont.h).
namespace DialogParts {

// A plain-text label (a name such as "<b>" shows as typed) with its font and
// alignment, placed at `geometry` unless that is null. Wrapping is off.
QLabel *label(QWidget *parent, const QString &text, const QFont &font, Qt::Alignment align,
              QRect geometry = QRect());

// Gives a label a text colour of its own on a see-through background,
// whatever the window's palette; returns the label.
QLabel *inked(QLabel *label, const QColor &colour);

// The message of an alert-like window: a black label from its top left
// corner, wrapped into lines.
QLabel *messageLabel(QWidget *parent, const QString &text, const QFont &font, QRect geometry);

// A push button at `geometry` that Return does not press: the window decides
// which button, if any, is the default one.
QPushButton *button(QWidget *parent, const QString &caption, QRect geometry);

// A warning band: a rounded rectangle filled with `fill` inside a one-pixel
// `rim`, placed at `geometry`; the warning's label goes on top of it.
QWidget *warningBand(QWidget *parent, const QColor &rim, const QColor &fill, QRect geometry);

} // namespace DialogParts
