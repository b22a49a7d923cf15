/*
 * Builds and runs the About dialog: labels on a white background, a logo canvas and a clickable
 * web link. The constructor lays out the labels, then fills in the version and the link. ShowModal
 * places the dialog over the main window and runs it modally, tracking the open one through a
 * QPointer. Activation events set WinActive, and an event filter on the link label turns hover and
 * clicks into colour changes and a browser opening through a replaceable opener.
 */
#include "mainwindow/winabout.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>

#include "app/app.h"
#include "kit/dialogparts.h"
#include "kit/kitwindow.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "platform/desktop.h"

#ifndef KARTOVEX_WEB_SITE
#define KARTOVEX_WEB_SITE ""
#endif

namespace {

std::function<bool(const QString &)> &urlOpener()
{
    // A function-local static, so an installed opener outlives any dialog; an empty one means the
    // desktop is used.
    static std::function<bool(const QString &)> fn;
    return fn;
}

bool openUrl(const QString &url)
{
    if (urlOpener())
        return urlOpener()(url);
    Desktop::openAddress(QUrl(url));
    return true;
}

// Counts as dark when the palette's window colour has a lightness below 128, read at each call.
bool darkAppearance() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

} // namespace

QString WinAbout::webHost() { return QStringLiteral(KARTOVEX_WEB_SITE).trimmed(); }

void WinAbout::setUrlOpener(std::function<bool(const QString &)> opener) { urlOpener() = std::move(opener); }

void WinAbout::openWebSite()
{
    if (!webHost().isEmpty())
        openUrl(QStringLiteral("https://") + webHost());
}

QPoint WinAbout::placement(const QRect &main)
{
    // Dividing by 2.0 keeps the half pixel, so std::trunc drops it toward zero and a negative half
    // rounds up rather than down.
    return QPoint(int(std::trunc(main.x() + (main.width() - 520) / 2.0)),
                  int(std::trunc(main.y() - 50 + (main.height() - 200) / 2.0)));
}

QColor WinAbout::webColor(bool hover, bool dark)
{
    if (hover)
        return dark ? QColor(102, 204, 255) : QColor(0, 0, 255);
    return dark ? QColor(202, 202, 202) : QColor(92, 92, 92);
}

WinAbout::WinAbout(QWidget *parent) : QDialog(parent), m_over(parent)
{
    setWindowTitle(Languages::text(Cons_About));
    setFixedSize(520, 200);
    // Title and close button only: no minimise, zoom or full screen.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    using DialogParts::inked;
    using DialogParts::label;
    using DialogParts::pixelFont;
    const QFont system = pixelFont(13);
    const QFont small = pixelFont(11);
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;

    TextWeb = label(this, webHost(), system, left, QRect(200, 125, 180, 20));
    TextWeb->setObjectName(QStringLiteral("TextWeb"));
    // The filter routes the link's enter, leave, press and release events to the TextWeb_
    // handlers.
    TextWeb->installEventFilter(this);
    LabelCopyright = inked(label(this, Languages::text(Cons_Copyright), small, left, QRect(200, 155, 320, 20)),
                           Qt::black);
    LabelAllRight = inked(label(this, Languages::text(Cons_AllRights), small, left, QRect(200, 170, 310, 20)),
                          Qt::black);
    LabelVersion = inked(label(this, QString(), system, left, QRect(200, 50, 310, 20)), Qt::black);
    TextSoftware = inked(label(this, QStringLiteral("Brovik Kartovex"), pixelFont(32, true), left, QRect(200, 5, 310, 50)),
                         Qt::black);
    Canvas2 = new RetinaCanvas(this);
    Canvas2->setGeometry(0, 0, 192, 192);
    Canvas2->setBackdrop(Pictures::PicLogo());
    for (QLabel *l : {TextWeb, LabelCopyright, LabelAllRight, LabelVersion, TextSoftware})
        l->setTextInteractionFlags(Qt::NoTextInteraction);

    // These run last because both fill in or hide labels made above.
    LabelVersion_Open();
    TextWeb_Open();
}

WinAbout::~WinAbout() = default;

void WinAbout::ShowModal(QWidget *main, QPointer<WinAbout> &open)
{
    // QPointer empties itself when the previous window is destroyed, so a set pointer means one is
    // still showing.
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The window lives on this stack frame: exec() blocks until it closes, and leaving the frame
    // destroys it, which clears open.
    WinAbout window(main);
    open = &window;
    window.setWindowModality(Qt::ApplicationModal);
    window.Event_Open();
    window.exec();
}

void WinAbout::LabelVersion_Open() { LabelVersion->setText(QStringLiteral("Version ") + App::BVVersion.FullVersion); }

void WinAbout::TextWeb_Open()
{
    setWebColor(false);
    TextWeb->setToolTip(QStringLiteral("https://") + TextWeb->text());
    // With no site named there is no link to show.
    TextWeb->setVisible(!TextWeb->text().isEmpty());
}

void WinAbout::Event_Open()
{
    // Without a visible owner, the window keeps the position the system gives it.
    if (m_over && m_over->isVisible())
        move(placement(m_over->geometry()));
}

void WinAbout::Event_Activate() { WinActive = true; }

void WinAbout::Event_Deactivate() { WinActive = false; }

void WinAbout::Event_Paint(QPainter &g) { g.fillRect(rect(), QColor(255, 255, 255)); }

void WinAbout::TextWeb_MouseEnter()
{
    // An inactive window shows no hover colour or hand cursor, while leaving the link resets both
    // regardless.
    if (!WinActive)
        return;
    setWebColor(true);
    TextWeb->setCursor(Qt::PointingHandCursor);
}

void WinAbout::TextWeb_MouseExit()
{
    setWebColor(false);
    TextWeb->setCursor(Qt::ArrowCursor);
}

// Returning true consumes the press, so the label itself never handles it.
bool WinAbout::TextWeb_MouseDown(int, int) { return true; }

void WinAbout::TextWeb_MouseUp(int x, int y)
{
    setWebColor(false);
    // The colour returns to rest on every release. The link opens only when the window is active,
    // the label has text and Kit::strictlyInside accepts the point against the label's size.
    if (WinActive && Kit::strictlyInside(x, y, TextWeb->width(), TextWeb->height()) && !TextWeb->text().isEmpty())
        openUrl(QStringLiteral("https://") + TextWeb->text());
}

// The appearance is read at each call, so a switch between dark and light shows at the next hover
// or release.
void WinAbout::setWebColor(bool hover) { DialogParts::inked(TextWeb, webColor(hover, darkAppearance())); }

bool WinAbout::event(QEvent *event)
{
    // Tracks activation before the base class handles the event, so WinActive is current for the
    // link handlers.
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    else if (event->type() == QEvent::WindowDeactivate)
        Event_Deactivate();
    return QDialog::event(event);
}

bool WinAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TextWeb) {
        switch (event->type()) {
        case QEvent::Enter:
            TextWeb_MouseEnter();
            break;
        case QEvent::Leave:
            TextWeb_MouseExit();
            break;
        case QEvent::MouseButtonPress: {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            return TextWeb_MouseDown(p.x(), p.y());
        }
        case QEvent::MouseButtonRelease: {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            TextWeb_MouseUp(p.x(), p.y());
            // The release is consumed after handling, while enter and leave go on to the base
            // filter.
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WinAbout::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    Event_Paint(g);
}
