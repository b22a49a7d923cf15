// The main window's share of the archive files that the user drives:
// backup, restore and the toolbar's database menu.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "app/app.h"
#include "archive/archivenames.h"
#include "archive/backup.h"
#include "archive/database.h"
#include "archive/filetypesdb.h"
#include "archive/winadddb.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "mainwindow/canvas.h"
#include "mainwindow/main.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/fileops.h"

namespace {

// Steps that belong to the list and the add page.
void reloadDocumentList(Main &m) { m.SubReadItem(); }
// The add page's form and intake list emptied and filled again from the scan folder.
void refillIntakeList(Main &m) { m.SubReadScanList(true); }

// The file of the open archive: the connection's own file when it has one
// (its exact name), else LastOpenDB in the archive folder.
QString openArchiveFile(const Main &m)
{
    const QString file = m.db ? m.db->DatabaseFile() : QString();
    return file.isEmpty() ? ArchiveNames::filePath(App::DBPath, m.settings.LastOpenDB) : file;
}

QString finderError(int code) { return QStringLiteral("Finder error: ") + QString::number(code); }

// The wait pointer for the length of a file copy.
class WaitPointer
{
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
};

} // namespace

void Main::SubBackupDB()
{
    // The index worker writes through the open connection: it is not closed under it.
    if (indexRebuildRunning()) {
        QApplication::beep();
        return;
    }
    QString destination =
        Dialogs::getSaveFileName(this, Languages::Cons_Backup(), settings.LastOpenDB,
                                 FileTypesDB::kartovexdb().filter());
    if (destination.isEmpty())
        return;
    // A name typed without any extension gets the archive extension, so the
    // restore dialog offers the backup.
    if (QFileInfo(destination).suffix().isEmpty())
        destination += ArchiveNames::extension();
    const QString archive = openArchiveFile(*this);
    if (!QFileInfo(archive).isFile()) {
        BVMsg::Error(Languages::Cons_BackupError(), finderError(FileOps::NotFound));
        return;
    }
    // Copying onto the open archive itself would destroy it.
    if (Backup::sameFile(archive, destination)) {
        BVMsg::Error(Languages::Cons_BackupError(), finderError(FileOps::InUse));
        return;
    }

    const QString name = QFileInfo(archive).fileName();
    db->Close();
    int code;
    {
        const WaitPointer wait;
        code = Backup::backupFile(archive, destination, Backup::ledgerIn(App::AppPath));
    }
    SubDBOpen(name);
    reloadDocumentList(*this);

    if (db->isConnected() && code == FileOps::NoError)
        BVMsg::Ok(Languages::Cons_BackupOK(), QDir::toNativeSeparators(archive));
    else if (code != FileOps::NoError)
        BVMsg::Error(Languages::Cons_BackupError(), finderError(code));
    else
        BVMsg::Error(Languages::Cons_BackupError(), db->ErrorMessage());
}

void Main::SubRestore()
{
    if (indexRebuildRunning()) {
        QApplication::beep();
        return;
    }
    if (BVMsg::Ask(Languages::Cons_ConfirmRestore(), Languages::Cons_Caution()) != QLatin1String("yes"))
        return;
    const QString chosen =
        Dialogs::getOpenFileName(this, Languages::Cons_Restore(), settings.LastOpenDB,
                                 FileTypesDB::kartovexdb().filter());
    if (chosen.isEmpty() || !QFileInfo::exists(chosen) || QFileInfo(chosen).isDir())
        return;
    const QString archive = openArchiveFile(*this);
    // The open archive cannot replace itself: it would first become its own ".old".
    if (Backup::sameFile(chosen, archive)) {
        BVMsg::Error(Languages::Cons_RestoreError(), QDir::toNativeSeparators(chosen));
        return;
    }
    if (!SubDBCheckVersion(chosen)) {
        BVMsg::Error(Languages::Cons_RestoreError(), Languages::Cons_RestoreError1());
        return;
    }

    const QString name = QFileInfo(archive).fileName();
    db->Close();
    int code;
    {
        const WaitPointer wait;
        code = Backup::restoreFile(chosen, archive);
    }
    // Whatever happened, the archive of that name is open again: the restored
    // one, or after a failure the one it was to replace.
    SubDBOpen(name);
    reloadDocumentList(*this);

    if (code != FileOps::NoError)
        BVMsg::Error(Languages::Cons_RestoreError(), finderError(code));
    else if (db->isConnected())
        BVMsg::Ok(Languages::Cons_Restore(), Languages::Cons_RestoreOK());
    else
        BVMsg::Error(Languages::Cons_RestoreError(), db->ErrorMessage());
}

void Main::ButtonDBOption_Action(MenuButton *)
{
    if (!ButtonDBOption || !ButtonDBOption->isEnabled())
        return;
    QMenu menu(this);
    auto add = [&menu](const QString &text, const QString &tag) {
        QAction *action = menu.addAction(QString(text).replace(u'&', QStringLiteral("&&")));
        action->setData(tag);
        return action;
    };
    add(Languages::Cons_CreateNewDB() + QStringLiteral("..."), QStringLiteral("New"));
    menu.addSeparator();
    for (const QString &entry : ArchiveName::folderEntries(App::DBPath)) {
        if (!entry.endsWith(ArchiveNames::extension(), Qt::CaseInsensitive))
            continue;
        QAction *file = add(ArchiveNames::baseName(entry), QStringLiteral("File"));
        // The file is opened by its exact name, never rebuilt from the caption.
        file->setProperty("fileName", entry);
        if (entry.compare(settings.LastOpenDB, Qt::CaseInsensitive) == 0) {
            file->setCheckable(true);
            file->setChecked(true);
        }
    }
    menu.addSeparator();
    add(Languages::Cons_RenameDB(), QStringLiteral("Rename"));
    add(Languages::Cons_ShowInFinder(), QStringLiteral("Show"));

    const QPoint corner = windowRect(ButtonDBOption).topLeft() + QPoint(-10, 38);
    const QAction *chosen = menu.exec(Surface->mapToGlobal(corner));
    if (!chosen)
        return;
    const QString tag = chosen->data().toString();
    if (tag == QLatin1String("Show")) {
        Desktop::openFolder(App::DBPath);
        return;
    }
    // The index worker writes through the open connection: the archive is
    // neither switched nor renamed under it.
    if (indexRebuildRunning()) {
        QApplication::beep();
        return;
    }
    if (tag == QLatin1String("New"))
        WinAddDB::Open(0);
    else if (tag == QLatin1String("File"))
        SubDBOpen(chosen->property("fileName").toString());
    else if (tag == QLatin1String("Rename"))
        WinAddDB::Open(1);
    if (MainPage && MainPage->Value() == 2)
        refillIntakeList(*this);
}
