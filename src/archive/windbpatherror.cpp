/*
 * Shows a start-up dialog when the stored archive folder is missing, and leaves it only through a
 * retry that finds the folder, the default folder being in force, or the program's exit. ShowModal
 * calls Event_Open before exec, so the dialog's position, icon and shown path are set before it
 * appears. OK accepts when the default folder is in force; otherwise it accepts only once the
 * stored path names an existing folder, which it reports to the archive controller. Modify opens
 * WinDBPath and then shows the path now in force. Quit, and any close except the session's, ends
 * the process.
 */
#include "archive/windbpatherror.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "archive/archiveport.h"
#include "archive/windbpath.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/windowcontroller.h"
#include "kit/windowshell.h"

namespace {

// Draws the dialog's icon scaled into the whole canvas.
class IconCanvas : public QWidget
{
public:
    // Keeps the owner to read myIcon at each paint; the owner is also the parent, so it outlives
    // the canvas.
    IconCanvas(WinDBpathError *owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Before Event_Open the image is null and the canvas stays blank.
        if (m_owner->myIcon.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The 128 x 128 image is halved into the 64 x 64 canvas; smooth scaling keeps the disc's
        // edge from looking jagged.
        p.drawImage(rect(), m_owner->myIcon);
    }

private:
    WinDBpathError *m_owner;
};

// The folder a stored native path names, when it exists.
QString existingFolder(const QString &nativePath)
{
    const QString path = QDir::fromNativeSeparators(nativePath);
    // Returns "" for an empty path, and for a path that names a file or nothing, so callers treat
    // both as the folder still missing.
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

} // namespace

void WinDBpathError::ShowModal(WindowController &opener)
{
    WinDBpathError dialog(opener);
    dialog.Event_Open();
    dialog.exec();
}

QImage WinDBpathError::drawIcon()
{
    QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    // A radius of 56 leaves an 8-pixel transparent margin in the 128-pixel square.
    disc.addEllipse(QPointF(64, 64), 56, 56);
    // The cross: two bars 16 thick reaching 39 from the centre, cut out.
    QPainterPath cross;
    // Winding fill plus simplified() merges the two bars into one outline, so their overlap at the
    // centre is cut out too.
    cross.setFillRule(Qt::WindingFill);
    for (const int angle : {45, -45}) {
        QTransform turn;
        turn.translate(64, 64);
        turn.rotate(angle);
        QPainterPath bar;
        bar.addRect(QRectF(-39, -8, 78, 16));
        cross.addPath(turn.map(bar));
    }
    p.fillPath(disc.subtracted(cross.simplified()), QColor(255, 0, 0));
    return icon;
}

WinDBpathError::WinDBpathError(WindowController &opener) : Owned(opener.shell.dialogOwner()), m_opener(opener)
{
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(560, 180);
    // CustomizeWindowHint with only the title hint gives a title bar with no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(Languages::text(Cons_Title));

    CanvasIcon = new IconCanvas(this);
    CanvasIcon->setGeometry(20, 20, 64, 64);
    CanvasIcon->setFocusPolicy(Qt::NoFocus);
    using DialogParts::button;
    using DialogParts::messageLabel;
    using DialogParts::pixelFont;
    LabelMsg = messageLabel(this, Languages::lineBreaks(Languages::text(Cons_Msg)), pixelFont(13, true),
                            QRect(116, 20, 424, 64));
    LabelInfo = messageLabel(this, QString(), pixelFont(11), QRect(116, 87, 424, 41));
    ButtonQuit = button(this, Languages::text(Languages::Cons_Quit), QRect(216, 140, 100, 20));
    ButtonModify = button(this, Languages::text(Languages::Cons_Edit), QRect(328, 140, 100, 20));
    ButtonOk = button(this, QStringLiteral("OK"), QRect(440, 140, 100, 20));
    // Enter presses OK.
    ButtonOk->setDefault(true);
    setTabOrder(ButtonModify, ButtonOk);
    setTabOrder(ButtonOk, ButtonQuit);

    connect(ButtonOk, &QPushButton::clicked, this, &WinDBpathError::ButtonOk_Action);
    connect(ButtonModify, &QPushButton::clicked, this, &WinDBpathError::ButtonModify_Action);
    connect(ButtonQuit, &QPushButton::clicked, this, &WinDBpathError::ButtonQuit_Action);
}

WinDBpathError::~WinDBpathError() = default;

void WinDBpathError::Event_Open()
{
    // Without a shown main window the dialog keeps the position the system gives it.
    if (m_opener.shell.windowShown())
        move(WinDBPath::placement(m_opener.shell.windowGeometry(), size()));
    myIcon = drawIcon();
    LabelInfo->setText(m_opener.ports.archive->settings().DBPath);
    QApplication::beep();
}

void WinDBpathError::ButtonOk_Action()
{
    const ArchiveSettings settings = m_opener.ports.archive->settings();
    // With the default folder in force, OK accepts without checking any folder.
    if (settings.UseDefaultDBPath) {
        accept();
        return;
    }
    const QString folder = existingFolder(settings.DBPath);
    // The folder is still missing, so the dialog stays open for another try or Modify.
    if (folder.isEmpty())
        return;
    m_opener.ports.archive->archiveFolderFound(folder);
    accept();
}

void WinDBpathError::ButtonModify_Action()
{
    WinDBPath::ShowModal(m_opener);
    const ArchivePort &archive = *m_opener.ports.archive;
    // With the default in force, the archive folder in native form is shown, because DBPath is
    // then not the folder in use.
    LabelInfo->setText(archive.settings().UseDefaultDBPath ? QDir::toNativeSeparators(archive.archiveFolder())
                                                           : archive.settings().DBPath);
}

void WinDBpathError::ButtonQuit_Action()
{
    done(QDialog::Rejected);
    // The start has nothing to save yet: the process ends there.
    std::fflush(nullptr);
    std::exit(0);
}

// Escape, or a close forced by the window manager, quits as the Quit button
// does. A close request of the session only ends the dialog: the program
// then closes through its normal path.
void WinDBpathError::reject()
{
    // At session end the dialog closes without exiting, so the program can shut down normally.
    if (m_opener.shell.sessionClosing()) {
        QDialog::reject();
        return;
    }
    ButtonQuit_Action();
}
