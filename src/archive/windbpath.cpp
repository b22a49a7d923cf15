/*
 * Shows the window in which the user picks the folder that holds the archive files. ShowModal
 * builds it over a window controller, runs Event_Open to place it and show the folder in force,
 * and returns MsgButton: 2 after OK, 0 after Cancel or closing, -1 if neither ran. Select stores a
 * writable folder in NewDB, and Default stores the "DB" folder beside the application. OK hands
 * NewDB to the archive port only when one was chosen, after closing the open session. The Default
 * button is enabled only while the folder in view is not already the default one.
 */
#include "archive/windbpath.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "app/app.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "kit/bvmsg.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "archive/archiveport.h"
#include "kit/windowcontroller.h"
#include "platform/dialogs.h"
#include "platform/fileops.h"
#include "kit/windowshell.h"

namespace {

// For display only: the path is cleaned and given the platform's separators, so "a//b/../c"
// becomes "a/c" ("a\c" on Windows).
QString nativeDbFolder(const QString &folder) { return QDir::toNativeSeparators(QDir::cleanPath(folder)); }

// The canonical path resolves links, but it is empty for a folder that does not exist; the cleaned
// absolute path stands in then, so such folders still compare.
QString comparable(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

int WinDBPath::ShowModal(WindowController &opener)
{
    WinDBPath window(opener);
    window.Event_Open();
    window.exec();
    return window.MsgButton;
}

// Centred across `over` and raised 100 pixels above its vertical centre, truncated toward zero:
// over (0, 0, 800, 600) with size 500x280 gives (150, 60).
QPoint WinDBPath::placement(const QRect &over, const QSize &size)
{
    return QPoint(int(std::trunc(over.x() + (over.width() - size.width()) / 2.0)),
                  int(std::trunc(over.y() - 100 + (over.height() - size.height()) / 2.0)));
}

// False when either folder is empty, so with no default folder every folder counts as a different
// one and the Default button stays enabled.
bool WinDBPath::SubCheckDefaultDB(const QString &folder)
{
    const QString defaultFolder = SubDefaultDB();
    return !defaultFolder.isEmpty() && !folder.isEmpty() && comparable(defaultFolder) == comparable(folder);
}

// The folder counts only while it exists as a folder; otherwise, or with no application path, the
// result is empty.
QString WinDBPath::SubDefaultDB()
{
    if (App::AppPath.isEmpty())
        return QString();
    const QString folder = QDir(App::AppPath).filePath(QStringLiteral("DB"));
    return QFileInfo(folder).isDir() ? folder : QString();
}

WinDBPath::WinDBPath(WindowController &opener) : Owned(opener.shell.dialogOwner()), m_opener(opener)
{
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(500, 280);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(Languages::text(Cons_SelectPath));
    using DialogParts::button;
    using DialogParts::inked;
    using DialogParts::messageLabel;
    using DialogParts::pixelFont;
    const QFont system = pixelFont(13);
    const QFont small = pixelFont(11);

    CanvasIcon = new RetinaCanvas(this);
    CanvasIcon->setBackdrop(Pictures::PicDBFolder());
    CanvasIcon->setGeometry(20, 20, 64, 64);
    CanvasIcon->setFocusPolicy(Qt::NoFocus);
    LabelMsg = messageLabel(this, Languages::lineBreaks(Languages::text(Cons_Msg)), pixelFont(13, true),
                            QRect(96, 20, 384, 55));
    LabelInfo = messageLabel(this, Languages::lineBreaks(Languages::text(Cons_Info)), small, QRect(96, 75, 384, 58));
    LabelPathActual = inked(DialogParts::label(this, Languages::text(Cons_ActualPath), system,
                                               Qt::AlignLeft | Qt::AlignTop, QRect(20, 155, 236, 20)),
                            Qt::black);
    ButtonDefaultDB = button(this, Languages::text(Languages::Cons_DefaultPath), QRect(268, 155, 212, 20));
    ButtonDefaultDB->setEnabled(false);
    LabelDBPath = messageLabel(this, QString(), small, QRect(20, 190, 460, 38));
    ButtonCancel = button(this, Languages::text(Languages::Cons_Cancel), QRect(156, 240, 100, 20));
    ButtonSelect = button(this, Languages::text(Languages::Cons_Edit), QRect(268, 240, 100, 20));
    ButtonOk = button(this, QStringLiteral("OK"), QRect(380, 240, 100, 20));
    setTabOrder(ButtonOk, ButtonCancel);
    setTabOrder(ButtonCancel, ButtonSelect);
    setTabOrder(ButtonSelect, ButtonDefaultDB);

    connect(ButtonOk, &QPushButton::clicked, this, &WinDBPath::ButtonOk_Action);
    connect(ButtonCancel, &QPushButton::clicked, this, &WinDBPath::ButtonCancel_Action);
    connect(ButtonSelect, &QPushButton::clicked, this, &WinDBPath::ButtonSelect_Action);
    connect(ButtonDefaultDB, &QPushButton::clicked, this, &WinDBPath::ButtonDefaultDB_Action);
}

WinDBPath::~WinDBPath() = default;

// The caption above the path line tells what that line shows: a new path while Default can still
// be chosen, the default path once it is in force.
void WinDBPath::setDefaultEnabled(bool enabled)
{
    ButtonDefaultDB->setEnabled(enabled);
    LabelPathActual->setText(enabled ? Languages::text(Cons_NewPath) : Languages::text(Languages::Cons_DefaultPath));
}

// The path line names the archive folder only when the settings use the default path; otherwise it
// shows "-".
void WinDBPath::showFolderInForce()
{
    const ArchivePort &archive = *m_opener.ports.archive;
    LabelDBPath->setText(archive.settings().UseDefaultDBPath ? nativeDbFolder(archive.archiveFolder())
                                                             : QStringLiteral("-"));
}

void WinDBPath::Event_Open()
{
    if (m_opener.shell.windowShown())
        move(placement(m_opener.shell.windowGeometry(), size()));
    // Each opening starts with no choice made and no button recorded.
    MsgButton = -1;
    NewDB.clear();
    showFolderInForce();
    const ArchivePort &archive = *m_opener.ports.archive;
    if (archive.settings().UseDefaultDBPath)
        setDefaultEnabled(!SubCheckDefaultDB(archive.archiveFolder()));
    else
        setDefaultEnabled(true);
}

void WinDBPath::ButtonSelect_Action()
{
    const QString chosen = Dialogs::getExistingDirectory(this, QString());
    // A folder that cannot be written to is treated like a cancelled choice, but with an error
    // message; a cancelled dialog (empty) shows none.
    if (!chosen.isEmpty() && FileOps::isFolderWritable(chosen)) {
        NewDB = chosen;
        LabelDBPath->setText(nativeDbFolder(chosen));
    } else {
        NewDB.clear();
        // The path line no longer shows a folder that OK would not apply.
        showFolderInForce();
        if (!chosen.isEmpty())
            BVMsg::Error(Languages::text(Cons_Error), Languages::text(Cons_ErrorInfo), m_opener.shell.dialogOwner());
    }
    // The Default button is judged on the new choice, or on the folder in force when there is
    // none.
    setDefaultEnabled(!SubCheckDefaultDB(NewDB.isEmpty() ? m_opener.ports.archive->archiveFolder() : NewDB));
}

void WinDBPath::ButtonDefaultDB_Action()
{
    setDefaultEnabled(false);
    // NewDB is empty when there is no default folder; OK then leaves the folder alone. The port
    // hears of the choice now, before OK or Cancel.
    NewDB = SubDefaultDB();
    LabelDBPath->setText(NewDB.isEmpty() ? QStringLiteral("-") : nativeDbFolder(NewDB));
    m_opener.ports.archive->defaultFolderChosen();
}

void WinDBPath::ButtonOk_Action()
{
    if (!NewDB.isEmpty()) {
        // The index worker writes through the open connection: the folder
        // does not change under it.
        if (m_opener.ports.archive->indexRebuildRunning()) {
            QApplication::beep();
            return;
        }
        // The session is closed, when open, before the port gets the new folder.
        if (m_opener.session && m_opener.session->isOpen())
            m_opener.session->close();
        m_opener.ports.archive->archiveFolderChosen(NewDB);
    }
    // This is 2 whether or not a new folder was applied.
    MsgButton = 2;
    accept();
}

void WinDBPath::ButtonCancel_Action()
{
    MsgButton = 0;
    QDialog::reject();
}

void WinDBPath::reject() { ButtonCancel_Action(); }
