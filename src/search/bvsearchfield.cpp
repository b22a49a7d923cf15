/*
 * Draws a rounded search box and places three children on it: a magnifier canvas, a frameless line
 * edit and a clear-button canvas. The widget handles the children's painting, mouse, key and focus
 * events through one event filter, so the canvases hold no logic of their own. The pictures are
 * built with QPainter at twice their shown size and drawn at half size; a 42x32 magnifier fills
 * the 21x16 search canvas. Any text change raises Search while the widget is enabled, and the
 * clear button raises Delete. The magnifier canvas raises Menu, and Escape empties the field. The
 * static rules radiusFor, ringColor and clearLook are pure, and painting depends on them.
 */
#include "search/bvsearchfield.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSysInfo>

#include <algorithm>
#include <cmath>

#include "kit/controlwindow.h"
#include "kit/keytext.h"
#include "kit/languages.h"

namespace {

// Geometry at the default size of 240 x 24.
constexpr int kDefaultWidth = 240;
// The clear canvas ends at x 234, 6 px short of the 240 px width; resizeEvent keeps that 6 px gap.
constexpr int kDefaultHeight = 24;
const QRect kCanvasDelete(218, 5, 16, 16);
const QRect kFieldSearch(30, 4, 185, 16);
const QRect kCanvasSearch(6, 5, 21, 16);

// Used for the magnifier's lens, handle, dot and the drop triangle alike.
const QColor kGlass(73, 73, 73);

// A colour with the transparency the drawing rules give (0 opaque, 255 invisible).
QColor withTransparency(const QColor &colour, int transparency)
{
    // A transparency of 132 gives an alpha of 123, and a transparency of 0 gives a fully opaque
    // colour.
    QColor c = colour;
    c.setAlpha(255 - transparency);
    return c;
}

// An outline of pen width `pen` that stays inside the rectangle (x, y, w, h),
// its corner arcs `arc` wide and high.
void outline(QPainter &g, const QRectF &r, double pen, const QColor &colour, double arc)
{
    g.setPen(QPen(colour, pen));
    g.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting by half the pen keeps the whole stroke inside
    // r; with pen 3, the edges move in by 1.5.
    const QRectF inside = r.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    g.drawRoundedRect(inside, arc / 2, arc / 2);
}

QImage blankPicture(int w, int h)
{
    // Premultiplied ARGB filled with transparent, so only what is painted later is visible.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage magnifier(bool withDot)
{
    QImage image = blankPicture(42, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The handle starts just outside the ring (8 radius plus half the 3.0 pen) and runs down to
    // the right.
    const QPointF centre(13.5, 12.5);
    const double lens = 8.0;
    p.setPen(QPen(kGlass, 3.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, lens, lens);
    p.setPen(QPen(kGlass, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19.8, 18.8), QPointF(26.5, 25.5));
    if (withDot) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGlass);
        p.drawEllipse(centre, 3.5, 3.5);
    }
    // The small triangle at x 32 to 40 is drawn in both variants and marks that clicking the
    // magnifier opens a menu.
    QPainterPath triangle;
    triangle.moveTo(32, 14);
    triangle.lineTo(40, 14);
    triangle.lineTo(36, 19);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kGlass);
    p.drawPath(triangle);
    return image;
}

} // namespace

BVSearchField::BVSearchField(QWidget *parent) : QWidget(parent)
{
    // Transparent outside the drawn box; only the field takes the focus.
    setFocusPolicy(Qt::NoFocus);
    // The children's fixed rectangles assume this size; resizeEvent adapts them from it.
    resize(kDefaultWidth, kDefaultHeight);

    CanvasDelete = new QWidget(this);
    CanvasDelete->setObjectName(QStringLiteral("CanvasDelete"));
    CanvasDelete->setGeometry(kCanvasDelete);

    FieldSearch = new QLineEdit(this);
    FieldSearch->setObjectName(QStringLiteral("FieldSearch"));
    FieldSearch->setGeometry(kFieldSearch);
    FieldSearch->setFrame(false);
    // The box draws its own focus ring in paintEvent, so the platform's ring on the edit is turned
    // off.
    FieldSearch->setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont font = QApplication::font();
    font.setPixelSize(12);
    FieldSearch->setFont(font);
    FieldSearch->setTextMargins(0, 0, 0, 0);
    QPalette palette = FieldSearch->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    FieldSearch->setPalette(palette);
    FieldSearch->setPlaceholderText(Languages::text(Cons_CueSearch));

    CanvasSearch = new QWidget(this);
    CanvasSearch->setObjectName(QStringLiteral("CanvasSearch"));
    CanvasSearch->setGeometry(kCanvasSearch);

    // The filter routes the children's paint, mouse, key and focus events into this widget's
    // handlers.
    for (QWidget *child : {CanvasDelete, static_cast<QWidget *>(FieldSearch), CanvasSearch})
        child->installEventFilter(this);
    connect(FieldSearch, &QLineEdit::textChanged, this, &BVSearchField::FieldSearch_TextChange);

    // Called last, once the canvases exist, so the radius and pictures are set before the first
    // paint.
    Event_Open();
}

void BVSearchField::Event_Open()
{
    radius = radiusFor(QSysInfo::productVersion());
    penW = 3;
    // Both clear pictures are made up front; CanvasDelete_Paint only chooses between them.
    IcSearch = plainMagnifier();
    IcDelete = clearPicture(false);
    IcDeletePressed = clearPicture(true);
    // The field is made empty, so no Search has been raised.
}

// --- public methods

QString BVSearchField::Text() const { return FieldSearch->text(); }

void BVSearchField::Text(const QString &text) { FieldSearch->setText(text); }

void BVSearchField::SetFocus() { FieldSearch->setFocus(Qt::OtherFocusReason); }

void BVSearchField::AddText(const QString &text)
{
    SetFocus();
    // The cursor goes to the end first, so the text is appended rather than inserted at the old
    // cursor position.
    FieldSearch->end(false);
    FieldSearch->insert(text);
    FieldSearch->end(false);
}

QColor BVSearchField::FocusRingColor() const
{
    // The ring follows the active highlight colour of the application palette, softened by
    // ringColor.
    return ringColor(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

void BVSearchField::UseSearchPlus()
{
    // Only the picture changes; update asks for a repaint of the magnifier canvas alone.
    IcSearch = fullTextMagnifier();
    CanvasSearch->update();
}

void BVSearchField::UseSearchIcon()
{
    IcSearch = plainMagnifier();
    CanvasSearch->update();
}

// --- pure rules

qint64 BVSearchField::radiusFor(const QString &systemVersion)
{
    // The numeric value of a field: its leading digits, 0 when it has none.
    const auto leadingNumber = [](const QString &field) {
        // Stops at the first non-digit, so "10abc" counts as 10 and "" as 0.
        qint64 value = 0;
        for (const QChar c : field) {
            if (!c.isDigit())
                break;
            value = value * 10 + c.digitValue();
            // The cap ends long digit runs before the value can overflow qint64.
            if (value > 1'000'000)
                break;
        }
        return value;
    };
    const QStringList fields = systemVersion.trimmed().split(u'.');
    const qint64 major = leadingNumber(fields.value(0));
    // "10.10" gives major 10 and minor 10, so 8; "10.9" and "11.0" both give 22; an empty version
    // gives 22.
    const bool smallCorners = major == 10 && leadingNumber(fields.value(1)) > 9;
    return smallCorners ? 8 : 22;
}

QColor BVSearchField::ringColor(const QColor &system)
{
    if (!system.isValid())
        return withTransparency(QColor(46, 132, 242), 132);
    const auto channel = [](double c) { return int(std::trunc(255.0 * c)); };
    // The ring is never more opaque than transparency 132: an opaque highlight (alpha 1.0) gives
    // 0, raised to 132; an alpha of 0.2 gives 204 and stays.
    const int transparency = std::max(132, int(std::trunc(255.0 - 255.0 * system.alphaF())));
    return withTransparency(QColor(channel(system.redF()), channel(system.greenF()), channel(system.blueF())),
                            transparency);
}

BVSearchField::ClearLook BVSearchField::clearLook(bool textEmpty, bool over)
{
    // An empty field has nothing to clear: no button, hovered or pressed.
    if (textEmpty)
        return ClearLook::None;
    // Dark is the look while the pointer is over the button or dragged onto it; Light is the
    // resting look.
    return over ? ClearLook::Dark : ClearLook::Light;
}

QImage BVSearchField::plainMagnifier() { return magnifier(false); }

QImage BVSearchField::fullTextMagnifier() { return magnifier(true); }

QImage BVSearchField::clearPicture(bool dark)
{
    QImage image = blankPicture(28, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Alpha 166 for the pressed look, 89 for the resting one.
    p.setBrush(QColor(0, 0, 0, dark ? 166 : 89));
    p.drawEllipse(QPointF(14, 15), 13, 13);
    // The cross is cut out of the disc: what lies behind shows through it.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 10.5), QPointF(18.5, 19.5));
    p.drawLine(QPointF(18.5, 10.5), QPointF(9.5, 19.5));
    return image;
}

// --- drawing

void BVSearchField::DrawIcon(QPainter &g, const QImage &picture, double x, double y)
{
    if (picture.isNull())
        return;
    // Pictures are drawn at half size: 28x30 becomes 14x15 inside the 16x16 clear canvas.
    g.drawImage(QRectF(x, y, picture.width() / 2.0, picture.height() / 2.0), picture);
}

void BVSearchField::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const double arc = double(radius);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    // The white fill is inset 2 px at the sides and 1 px at the top and bottom, under the
    // outlines.
    g.drawRoundedRect(QRectF(2, 1, w - 4, h - 2), arc / 2, arc / 2);
    outline(g, QRectF(1, 1, w - 2, h - 2), 1, withTransparency(QColor(64, 64, 64), 162), arc);
    // The second outline starts 1 px lower, so the lower edge looks doubled and darker than the
    // top.
    outline(g, QRectF(1, 2, w - 2, h - 3), 1, withTransparency(QColor(127, 127, 127), 162), arc);
    if (isFocused)
        outline(g, QRectF(0, 1, w, h - 2), double(penW), FocusRingColor(), arc);
}

void BVSearchField::CanvasDelete_Paint(QPainter &g)
{
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // The look is recomputed on each paint, so a text change or hover only needs an update of the
    // canvas.
    switch (clearLook(FieldSearch->text().isEmpty(), mouseOver)) {
    case ClearLook::Dark:
        DrawIcon(g, IcDeletePressed, 0, 0);
        break;
    case ClearLook::Light:
        DrawIcon(g, IcDelete, 0, 0);
        break;
    case ClearLook::None:
        break;
    }
}

void BVSearchField::resizeEvent(QResizeEvent *)
{
    // The field stretches; the clear button keeps its distance to the right edge.
    const int grow = width() - kDefaultWidth;
    // grow is negative when the box is narrower than 240; a width of 300 puts the clear canvas at
    // x 278 and makes the field 245 wide. The magnifier canvas does not move.
    CanvasDelete->move(kCanvasDelete.x() + grow, kCanvasDelete.y());
    FieldSearch->resize(kFieldSearch.width() + grow, kFieldSearch.height());
}

// --- mouse

void BVSearchField::enterEvent(QEnterEvent *)
{
    // No window drag from its background while the pointer is over the box.
    if (ControlWindow *window = ControlWindow::of(this))
        window->pointerOverControl(true);
}

void BVSearchField::leaveEvent(QEvent *)
{
    // With no control window found, entering and leaving change nothing.
    if (ControlWindow *window = ControlWindow::of(this))
        window->pointerOverControl(false);
}

void BVSearchField::mousePressEvent(QMouseEvent *event)
{
    SetFocus();
    // Ignored, the press goes on to the parent widget after the field has taken the focus.
    event->ignore();
}

void BVSearchField::CanvasSearch_MouseDown()
{
    SetFocus();
    // The focus ring shows before the menu opens.
    repaint();
    // The signal is raised only while the box is enabled, though the focus moves either way.
    if (isEnabled())
        emit Menu();
}

void BVSearchField::CanvasDelete_MouseDown()
{
    SetFocus();
    // From here the canvas's move and release events are handled; without a press the filter lets
    // them through.
    mousePressed = true;
}

void BVSearchField::CanvasDelete_MouseDrag(int x, int y)
{
    // The bounds are strict, so pixel row or column 0 and the far edge count as outside.
    mouseOver = x > 0 && x < CanvasDelete->width() && y > 0 && y < CanvasDelete->height();
    CanvasDelete->update();
}

void BVSearchField::CanvasDelete_MouseUp(int x, int y)
{
    if (x > 0 && x < CanvasDelete->width() && y > 0 && y < CanvasDelete->height()) {
        // clear() raises textChanged, so Search is emitted before Delete when the field held text.
        // A release outside only ends the press.
        FieldSearch->clear();
        emit Delete();
    }
    mousePressed = false;
    CanvasDelete->update();
}

// --- keyboard, text and focus of the field

bool BVSearchField::FieldSearch_KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        FieldSearch->clear();
        // Escape is consumed here, and the field never sees it.
        return true;
    }
    if (!KeyDownHandler)
        return false;
    // The handler's true consumes the key; with no handler, or on false, the field handles the key
    // itself.
    return KeyDownHandler(KeyText::of(event->key(), event->modifiers(), event->text()));
}

void BVSearchField::FieldSearch_TextChange()
{
    // The clear button's look depends on whether the field is empty, so it is repainted on every
    // change.
    CanvasDelete->update();
    if (isEnabled())
        emit Search();
}

void BVSearchField::FieldSearch_Focus(bool got)
{
    isFocused = got;
    // The whole box is repainted, because the ring is drawn by paintEvent around the field.
    update();
}

bool BVSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FieldSearch) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Escape belongs to the field, before any shortcut of the window.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                event->accept();
            // Accepting the override makes Qt deliver Escape as a key press to the field, which
            // reaches the KeyPress case below.
            break;
        case QEvent::KeyPress:
            return FieldSearch_KeyDown(static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn:
            FieldSearch_Focus(true);
            break;
        case QEvent::FocusOut:
            FieldSearch_Focus(false);
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == CanvasSearch) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter g(CanvasSearch);
            g.setRenderHint(QPainter::SmoothPixmapTransform);
            // Returning true replaces the canvas's own painting with the magnifier picture.
            DrawIcon(g, IcSearch, 0, 0);
            return true;
        }
        case QEvent::MouseButtonPress:
            CanvasSearch_MouseDown();
            return true;
        default:
            return false;
        }
    }
    if (watched == CanvasDelete) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter g(CanvasDelete);
            CanvasDelete_Paint(g);
            return true;
        }
        case QEvent::Enter:
            mouseOver = true;
            CanvasDelete->update();
            // Returning false lets the canvas also receive the event after the hover state is
            // updated.
            return false;
        case QEvent::Leave:
            mouseOver = false;
            CanvasDelete->update();
            return false;
        case QEvent::MouseButtonPress:
            CanvasDelete_MouseDown();
            return true;
        case QEvent::MouseMove: {
            if (!mousePressed)
                return false;
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            CanvasDelete_MouseDrag(at.x(), at.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!mousePressed)
                return false;
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            CanvasDelete_MouseUp(at.x(), at.y());
            return true;
        }
        default:
            return false;
        }
    }
    // Events of any other watched object go to the base class.
    return QWidget::eventFilter(watched, event);
}
