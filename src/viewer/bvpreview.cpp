/*
 * The viewer's preview panel: a title bar over a content area, both drawn by BVPreview through two
 * small canvas widgets that pass their paint and pointer events back to it. With no picture, the
 * content shows the logo. In preview mode it shows the picture fitted to the area. Otherwise it
 * shows a scrollable list of entries parsed from the detail text. The title bar holds a menu
 * button whose choices switch the mode or the height mode, or start hide and show animations;
 * these run on two timers that resize the panel tick by tick and emit AutoSize. Dragging the bar
 * also resizes the panel. One menu runner, replaceable through setMenuRunner, is shared by every
 * panel.
 */
#include "viewer/bvpreview.h"

#include "kit/controlwindow.h"
#include "kit/languages.h"
#include "kit/menubuilder.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "viewer/viewlogic.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncates toward zero, so trunc64(2.7) is 2 and trunc64(-2.7) is -2; layout positions stay whole
// pixels.
qint64 trunc64(double v) { return qint64(std::trunc(v)); }

// Shows the menu modally at a screen point and returns the chosen action's data string, or "" when
// the menu is dismissed; menuChosen ignores "".
BVPreview::MenuRunner defaultMenuRunner()
{
    return [](QMenu &menu, const QPoint &at) {
        const QAction *chosen = menu.exec(at);
        return chosen ? chosen->data().toString() : QString();
    };
}

// Built on first use and shared by every BVPreview; replacing it lets the menu's answer come from
// elsewhere than a shown QMenu.
BVPreview::MenuRunner &menuRunner()
{
    static BVPreview::MenuRunner runner = defaultMenuRunner();
    return runner;
}

// The magnifier (zoom-in) pointer: a lens with a plus and a handle.
const QCursor &magnifierCursor()
{
    // Drawn once into a 24 x 24 pixmap: white wide strokes under black narrow ones give an outline
    // that shows on light and dark backgrounds.
    static const QCursor cursor = [] {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.drawEllipse(QPointF(9, 9), 6.5, 6.5);
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(9, 9), 6.5, 6.5);
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(QPointF(6, 9), QPointF(12, 9));
        p.drawLine(QPointF(9, 6), QPointF(9, 12));
        p.end();
        // The hotspot (9, 9) is the lens centre.
        return QCursor(pm, 9, 9);
    }();
    return cursor;
}

// Text size in pixels for a number of points scaled by e (never below 1).
QFont sizedFont(double points, double e, bool bold)
{
    QFont f = QApplication::font();
    // Example: 22 points at e = 0.5 gives 11 pixels; at e = 0.02 lround gives 0, raised to 1.
    f.setPixelSize(std::max(1, int(std::lround(points * e))));
    f.setBold(bold);
    return f;
}

double textWidth(const QFont &font, const QString &text) { return QFontMetricsF(font).horizontalAdvance(text); }

// Height of a text laid out with wrapping at width w.
double textHeight(const QFont &font, const QString &text, double w)
{
    // The box is far taller than any text, so only the width limits the layout; a width of zero or
    // less is raised to 1.
    const QRectF box(0, 0, std::max(1.0, w), std::numeric_limits<int>::max() / 4);
    return QFontMetricsF(font).boundingRect(box, Qt::TextWordWrap, text).height();
}

// Draws a text wrapped at width w with the baseline of its first line at y.
void drawWrapped(QPainter &g, const QFont &font, const QColor &colour, const QString &text, double x, double y, double w)
{
    g.setFont(font);
    g.setPen(colour);
    // drawText with a rectangle places text from the rectangle's top, so the baseline y is turned
    // into a top by subtracting the ascent.
    const double top = y - QFontMetricsF(font).ascent();
    g.drawText(QRectF(x, top, std::max(1.0, w), std::numeric_limits<int>::max() / 4),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

// The content area: paints through its panel and passes the pointer on.
class PreviewCanvas : public QWidget
{
public:
    PreviewCanvas(BVPreview *panel, QWidget *parent) : QWidget(parent), m_panel(panel)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    // The wheel scrolls the details also while the canvas is disabled against
    // clicks (on the document page): a disabled widget's own handlers never
    // see it, so it is taken here.
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::Wheel)
            return QWidget::event(e);
        auto *wheel = static_cast<QWheelEvent *>(e);
        // Positive downwards, in pixels: the precise delta when the device
        // gives one, else 15 pixels per notch.
        const int d = !wheel->pixelDelta().isNull() ? -wheel->pixelDelta().y() : -wheel->angleDelta().y() / 8;
        m_panel->CanvasPreview_MouseWheel(d);
        e->accept();
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_panel->CanvasPreview_Paint(g);
    }
    void enterEvent(QEnterEvent *) override { m_panel->CanvasPreview_MouseEnter(); }
    void leaveEvent(QEvent *) override { m_panel->CanvasPreview_MouseExit(); }
    void mousePressEvent(QMouseEvent *e) override
    {
        // The press counts only for the left button and only when the panel takes it (a picture is
        // set and the canvas enabled); otherwise the release is ignored.
        m_pressed = e->button() == Qt::LeftButton && m_panel->CanvasPreview_MouseDown();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_pressed && e->button() == Qt::LeftButton) {
            m_pressed = false;
            // Local coordinates: CanvasPreview_MouseUp treats the release as a click only if it is
            // still inside the content.
            m_panel->CanvasPreview_MouseUp(int(e->position().x()), int(e->position().y()));
        }
    }

private:
    BVPreview *m_panel;
    bool m_pressed = false;
};

// The title bar: paints through its panel; presses, drags and moves go to it.
class TitleCanvas : public QWidget
{
public:
    TitleCanvas(BVPreview *panel, QWidget *parent) : QWidget(parent), m_panel(panel)
    {
        setFocusPolicy(Qt::NoFocus);
        // Moves without a button must arrive so CanvasTitle_MouseMove can switch between arrow and
        // open hand.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_panel->CanvasTitle_Paint(g);
    }
    void leaveEvent(QEvent *) override { m_panel->CanvasTitle_MouseExit(); }
    void mousePressEvent(QMouseEvent *e) override
    {
        // The screen y is passed because it does not shift while the panel's height changes under
        // the drag.
        m_pressed = e->button() == Qt::LeftButton
                    && m_panel->CanvasTitle_MouseDown(int(e->position().x()), int(e->globalPosition().y()));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Moves with the bar pressed are drags; moves with no button are hovers; moves with
        // another button do neither.
        if (m_pressed)
            m_panel->CanvasTitle_MouseDrag(int(e->globalPosition().y()));
        else if (e->buttons() == Qt::NoButton)
            m_panel->CanvasTitle_MouseMove(int(e->position().x()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_pressed && e->button() == Qt::LeftButton) {
            m_pressed = false;
            m_panel->CanvasTitle_MouseUp(int(e->position().x()), int(e->position().y()));
        }
    }

private:
    BVPreview *m_panel;
    bool m_pressed = false;
};

} // namespace

// Starting layout is 300 x 320 with an 18-pixel title over 302 pixels of content; resizeEvent
// recomputes both from TitleHeight. The timers are set up but not started.
BVPreview::BVPreview(QWidget *parent) : QWidget(parent)
{
    resize(300, 320);
    CanvasPreview = new PreviewCanvas(this, this);
    CanvasPreview->setObjectName(QStringLiteral("CanvasPreview"));
    CanvasPreview->setGeometry(0, 18, 300, 302);
    CanvasTitle = new TitleCanvas(this, this);
    CanvasTitle->setObjectName(QStringLiteral("CanvasTitle"));
    CanvasTitle->setGeometry(0, 0, 300, 18);
    // A child of the title canvas, so it sits in the bar's left strip that stays painted when
    // collapsed.
    MenuList = new MenuButton(CanvasTitle);
    MenuList->setObjectName(QStringLiteral("MenuList"));
    MenuList->setBackdrop(Pictures::IcDropList());
    MenuList->setGeometry(5, 1, 16, 16);
    TimerHide = new QTimer(this);
    TimerHide->setInterval(ViewLogic::AnimationPeriodMs);
    TimerShow = new QTimer(this);
    TimerShow->setInterval(ViewLogic::AnimationPeriodMs);

    connect(MenuList, &MenuButton::Action, this, &BVPreview::MenuList_Action);
    connect(TimerHide, &QTimer::timeout, this, &BVPreview::TimerHide_Action);
    connect(TimerShow, &QTimer::timeout, this, &BVPreview::TimerShow_Action);
}

void BVPreview::setMenuRunner(MenuRunner runner)
{
    // An empty function restores the default, so the shared runner is never left empty.
    menuRunner() = runner ? std::move(runner) : defaultMenuRunner();
}

void BVPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title bar keeps its height and the content takes the rest.
    const int title = int(ViewLogic::TitleHeight);
    CanvasTitle->setGeometry(0, 0, width(), title);
    // Clamped at zero when the panel is shorter than the title bar.
    CanvasPreview->setGeometry(0, title, width(), std::max(0, height() - title));
}

QSize BVPreview::contentSize() const
{
    return {width(), std::max(0, height() - int(ViewLogic::TitleHeight))};
}

// With the picture gone, the next paint falls back to the logo.
void BVPreview::Reset()
{
    m_picture = QImage();
    m_fitted = QImage();
    icon = QImage();
    myTitle.clear();
    reference.clear();
    detail.clear();
    Invalidate();
}

void BVPreview::Invalidate()
{
    MenuList->update();
    CanvasTitle->update();
    CanvasPreview->update();
}

// Requests no repaint; the fitted copy is rebuilt at the next paint because the new picture's
// cacheKey differs.
void BVPreview::SetPicture(const QImage &picture) { m_picture = picture; }

void BVPreview::SetDetail(const QString &text)
{
    detail = text;
    // Back to the top, since the old offset may lie beyond the new text.
    scrollPos = 0;
}

void BVPreview::setPreviewMode(bool pictureShown)
{
    isPreviewMode = pictureShown;
    scrollPos = 0;
    CanvasPreview->update();
}

// Takes the same path as the menu's Hide choice.
void BVPreview::SubHide() { menuChosen(QStringLiteral("Hide")); }

void BVPreview::CanvasPreview_MouseEnter()
{
    // Same condition as CanvasPreview_MouseDown: the magnifier shows only where a click would act.
    if (!m_picture.isNull() && CanvasPreview->isEnabled())
        CanvasPreview->setCursor(magnifierCursor());
}

void BVPreview::CanvasPreview_MouseExit() { CanvasPreview->setCursor(Qt::ArrowCursor); }

bool BVPreview::CanvasPreview_MouseDown()
{
    return !m_picture.isNull() && CanvasPreview->isEnabled();
}

void BVPreview::CanvasPreview_MouseUp(int x, int y)
{
    // Strict bounds: a release on the edge or outside cancels the click, and Action is not
    // emitted.
    if (x > 0 && x < contentSize().width() && y > 0 && y < contentSize().height()) {
        CanvasPreview->setCursor(Qt::ArrowCursor);
        emit Action();
    }
}

void BVPreview::CanvasPreview_MouseWheel(int d)
{
    // scrollHeight is the details' height measured at the last paint, so the offset is bounded by
    // what was drawn.
    scrollPos = ViewLogic::wheelScroll(scrollPos, d, contentSize().height(), scrollHeight);
    CanvasPreview->update();
}

bool BVPreview::CanvasTitle_MouseDown(int x, int screenY)
{
    Q_UNUSED(x);
    if (!ViewLogic::dragAllowed(isEnabled(), isShow, isAutoResizing))
        return false;
    // Screen y plus current height stays fixed through the drag, and dragHeight derives the new
    // height from it and the pointer's later y. Zero means no drag.
    m_posY = screenY + height();
    CanvasTitle->setCursor(Qt::ClosedHandCursor);
    return true;
}

void BVPreview::CanvasTitle_MouseDrag(int screenY)
{
    // m_posY of 0 means no drag under way (MouseUp resets it), so stray moves change nothing.
    if (m_posY == 0)
        return;
    resize(width(), int(ViewLogic::dragHeight(m_posY, screenY, maxPreviewHeight)));
    emit AutoSize();
}

void BVPreview::CanvasTitle_MouseUp(int x, int y)
{
    m_posY = 0;
    if (x > 0 && x < width() && y > 0 && y < int(ViewLogic::TitleHeight))
        CanvasTitle->setCursor(Qt::ArrowCursor);
}

void BVPreview::CanvasTitle_MouseMove(int x)
{
    if (!ViewLogic::dragAllowed(isEnabled(), isShow, isAutoResizing))
        return;
    // The left menu zone keeps the arrow; elsewhere the open hand signals that the bar can be
    // dragged. Comparing the shape first avoids setting the cursor on every move.
    const Qt::CursorShape wanted = x > ViewLogic::MenuZone ? Qt::OpenHandCursor : Qt::ArrowCursor;
    if (CanvasTitle->cursor().shape() != wanted)
        CanvasTitle->setCursor(wanted);
}

void BVPreview::CanvasTitle_MouseExit() { CanvasTitle->setCursor(Qt::ArrowCursor); }

void BVPreview::MenuList_Action()
{
    // The menu opens only when the window looks active; either way both cursors are reset
    // afterwards.
    if (ControlWindow::activeLookOf(this)) {
        QMenu menu(this);
        MenuBuilder::fill(menu, ViewLogic::menuEntries(isPreviewMode, isAutoResizing, isShow));
        const QString tag = menuRunner()(menu, MenuList->mapToGlobal(QPoint(0, 22)));
        menuChosen(tag);
    }
    CanvasTitle->setCursor(Qt::ArrowCursor);
    CanvasPreview->setCursor(Qt::ArrowCursor);
}

void BVPreview::menuChosen(const QString &tag)
{
    // Tags come from ViewLogic::menuEntries; an unknown or empty tag changes nothing.
    if (tag == QLatin1String("ShowPreview") || tag == QLatin1String("ShowData")) {
        isPreviewMode = tag == QLatin1String("ShowPreview");
        Invalidate();
        emit NewPreviewMode(isPreviewMode);
    } else if (tag == QLatin1String("Auto")) {
        isAutoResizing = true;
        emit AutoSize();
    } else if (tag == QLatin1String("Manual")) {
        isAutoResizing = false;
    } else if (tag == QLatin1String("Hide")) {
        startAnimation(TimerHide);
    } else if (tag == QLatin1String("Show")) {
        startAnimation(TimerShow);
    }
}

void BVPreview::startAnimation(QTimer *timer)
{
    // The height mode is saved only when no animation runs: a second start
    // meanwhile would save the manual mode the animation holds and lose it.
    if (!TimerHide->isActive() && !TimerShow->isActive()) {
        // Restored by the finishing tick of either timer.
        lastMode = isAutoResizing;
        isAutoResizing = false;
    }
    (timer == TimerHide ? TimerShow : TimerHide)->stop();
    timer->start();
}

void BVPreview::TimerHide_Action()
{
    // Each tick takes its height from ViewLogic; AutoSize goes out on every tick so the container
    // follows the height.
    const ViewLogic::Tick t = ViewLogic::hideStep(height());
    resize(width(), int(t.height));
    if (t.finished) {
        TimerHide->stop();
        // Collapsed: the title paints only the menu strip and dragAllowed sees isShow as false.
        isShow = false;
        isAutoResizing = lastMode;
        CanvasTitle->setCursor(Qt::ArrowCursor);
        CanvasPreview->setCursor(Qt::ArrowCursor);
        emit DisplayAction(false);
    }
    emit AutoSize();
}

void BVPreview::TimerShow_Action()
{
    const ViewLogic::Tick t = ViewLogic::showStep(width(), height());
    resize(width(), int(t.height));
    if (t.finished) {
        TimerShow->stop();
        isShow = true;
        isAutoResizing = lastMode;
        CanvasTitle->setCursor(Qt::ArrowCursor);
        CanvasPreview->setCursor(Qt::ArrowCursor);
        emit DisplayAction(true);
    }
    emit AutoSize();
}

const QImage &BVPreview::fittedPicture(const QSizeF &size, qreal scale)
{
    const QSize pixels = (size * scale).toSize();
    // Rebuilt only when there is no copy, the picture changed (cacheKey), or the pixel size or
    // device pixel ratio differs. Example: 150 x 100 logical at scale 2 gives 300 x 200 pixels
    // with ratio 2, drawn as 150 x 100.
    if (m_fitted.isNull() || m_fittedKey != m_picture.cacheKey() || m_fitted.size() != pixels
        || m_fitted.devicePixelRatio() != scale) {
        // IgnoreAspectRatio is fine because the target already keeps the picture's ratio through
        // k.
        m_fitted = m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_fitted.setDevicePixelRatio(scale);
        m_fittedKey = m_picture.cacheKey();
    }
    return m_fitted;
}

void BVPreview::CanvasPreview_Paint(QPainter &g)
{
    const QRect area(QPoint(0, 0), contentSize());
    const double W = area.width();
    const double H = area.height();
    g.setRenderHint(QPainter::SmoothPixmapTransform);

    if (m_picture.isNull()) {
        // The logo at half its pixel size, shrunk to fit, never enlarged.
        g.fillRect(area, QColor(248, 248, 248));
        const QImage logo = Pictures::PicKartovex();
        // Example: a 401 x 200 logo gives 200 x 100; in a 300 x 302 area k = min(1.5, 3.02, 1) =
        // 1, drawn 200 x 100 at (50, 101).
        const double hw = std::trunc(logo.width() / 2.0);
        const double hh = std::trunc(logo.height() / 2.0);
        // An empty logo leaves just the background.
        if (hw <= 0 || hh <= 0)
            return;
        const double k = std::min({W / hw, H / hh, 1.0});
        g.drawImage(QRectF((W - hw * k) / 2, (H - hh * k) / 2, hw * k, hh * k), logo);
        return;
    }

    if (isPreviewMode) {
        g.fillRect(area, QColor(255, 255, 255));
        const double pw = m_picture.width();
        const double ph = m_picture.height();
        // Example: 600 x 400 in 300 x 302 gives k = min(0.5, 0.755, 1) = 0.5, so target 300 x 200
        // at (0, 51).
        const double k = std::min({W / pw, H / ph, 1.0});
        const QRectF target((W - pw * k) / 2, (H - ph * k) / 2, pw * k, ph * k);
        // Rounded to whole pixels; a picture that fits at full size is drawn unscaled.
        const QPointF at(std::round(target.left()), std::round(target.top()));
        if (k < 1)
            g.drawImage(at, fittedPicture(target.size(), g.device()->devicePixelRatioF()));
        else
            g.drawImage(at, m_picture);
        g.setPen(QPen(QColor(132, 132, 132), 1));
        g.setBrush(Qt::NoBrush);
        // Width and height minus 1 keep the 1-pixel frame on the picture's last row and column.
        g.drawRect(QRectF(target.left(), target.top(), target.width() - 1, target.height() - 1));
        return;
    }

    // Details: sizes scale with the width up to 512 pixels; everything moves
    // with the scroll offset.
    const double E = std::min(W / 512.0, 1.0);
    // The offset is added to every y, so the whole list moves together.
    const double s = double(scrollPos);
    const QColor blue(2, 108, 182);
    g.fillRect(area, QColor(248, 248, 248));
    g.setRenderHint(QPainter::Antialiasing, false);

    const QFont header = sizedFont(22, E, true);
    // These y values are baselines.
    const double y0 = s + 24;
    g.setFont(header);
    g.setPen(blue);
    const QString headerText = Languages::text(Languages::Cons_DocDetail);
    // Elided so the header stays on one line inside 5-pixel margins.
    g.drawText(QPointF(5, y0), QFontMetricsF(header).elidedText(headerText, Qt::ElideRight, std::max(0.0, W - 10)));
    if (!icon.isNull()) {
        // The icon takes the top-right 24 pixels, so the rule under the header stops short of it.
        g.drawImage(QRectF(W - 29, s + 6, 24, 24), icon);
        g.drawLine(QPointF(5, y0 + 2), QPointF(W - 32, y0 + 2));
    } else {
        g.drawLine(QPointF(5, y0 + 2), QPointF(W - 5, y0 + 2));
    }

    const QFont title = sizedFont(36, E, true);
    // Each block starts below the wrapped height of the one above. Example: y0 = 24 and a header
    // 27 high give y1 = 51 + 24 = 75.
    const double y1 = double(trunc64(y0 + textHeight(header, headerText, W - 10)) + 24);
    drawWrapped(g, title, blue, myTitle, 5, y1, W - 10);
    const QFont second = sizedFont(28, E, true);
    const double y2 = double(trunc64(y1 + textHeight(title, myTitle, W - 10)) + 4);
    drawWrapped(g, second, QColor(64, 64, 92), reference, 5, y2, W - 10);
    double y = double(trunc64(y2 + textHeight(second, reference, W - 10)) + 10);

    const QFont labelFont = sizedFont(20, E, false);
    const QFont valueFont = sizedFont(22, E, false);
    // Each entry is a label in a grey rounded box with its value beside it when it fits on one
    // line, else below it.
    for (const ViewLogic::DetailEntry &entry : ViewLogic::parseDetail(detail)) {
        const double lw = textWidth(labelFont, entry.label);
        const double bw = std::min(double(trunc64(lw)), W - 10);
        const double lh = double(trunc64(textHeight(labelFont, entry.label, W - 10)));
        QPainterPath box;
        // The box is as wide as the label's unwrapped width, capped at the text width, and as tall
        // as the wrapped label.
        box.addRoundedRect(QRectF(5, y - lh + 2, bw + 10, lh + 2), 2, 2);
        g.fillPath(box, QColor(113, 126, 142));
        drawWrapped(g, labelFont, QColor(252, 252, 252), entry.label, 8, y, W - 16);

        const QColor valueColour(92, 92, 92);
        const bool oneLine = !entry.value.isEmpty() && !entry.value.contains(u'\n') && !entry.value.contains(u'\r');
        // Side by side needs a non-empty one-line value and label plus value narrower than W - 40.
        // Example at W = 300: 80 + 150 = 230 < 260.
        if (oneLine && trunc64(lw) + trunc64(textWidth(valueFont, entry.value)) < W - 40) {
            const double x = double(trunc64(textWidth(valueFont, entry.label) + 22));
            drawWrapped(g, valueFont, valueColour, entry.value, x, y + 1, W - x - 5);
            y = double(trunc64(y + 10 + textHeight(valueFont, entry.value, W - 16)));
        } else {
            const double yv = double(trunc64(y + 4 + textHeight(valueFont, entry.label, W - 16)));
            drawWrapped(g, valueFont, valueColour, entry.value, 8, yv, W - 16);
            y = double(trunc64(yv + 6 + textHeight(valueFont, entry.value, W - 16)));
        }
    }
    // The details' full height without the scroll offset, for CanvasPreview_MouseWheel to bound
    // scrolling.
    scrollHeight = qint64(y - s);
}

void BVPreview::CanvasTitle_Paint(QPainter &g)
{
    const int W = width();
    const int H = int(ViewLogic::TitleHeight);
    if (!isShow) {
        // Collapsed: only the strip behind the menu button; the sidebar shows
        // through the rest.
        const bool active = ControlWindow::activeLookOf(this) && CanvasTitle->isEnabled();
        // 22 pixels cover the menu button at x 5 to 21; bluish when active and enabled.
        g.fillRect(QRect(0, 0, 22, H), active ? QColor(209, 215, 226) : QColor(226, 226, 226));
        return;
    }
    g.fillRect(QRect(0, 0, W, H), QColor(212, 212, 212));
    QFont f = QApplication::font();
    f.setPixelSize(12);
    f.setBold(false);
    g.setFont(f);
    const QString text = Languages::text(Languages::Cons_Preview);
    // Centred; drawn twice, light one pixel lower then dark, for an engraved look.
    const int x = int(trunc64((W - textWidth(f, text)) / 2));
    g.setPen(QColor(232, 232, 232));
    g.drawText(QPointF(x, 14), text);
    g.setPen(QColor(32, 32, 32));
    g.drawText(QPointF(x, 13), text);
    g.setPen(QColor(182, 182, 182));
    // Light line on the top edge, darker on the bottom edge.
    g.drawLine(0, 0, W, 0);
    g.setPen(QColor(132, 132, 132));
    g.drawLine(0, H - 1, W, H - 1);
}
