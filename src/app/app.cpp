#include "app/app.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cerrno>

#include "app/bvmodule.h"
#include "kit/appstyle.h"
#include "app/forms.h"
#include "kit/bvmsg.h"
#include "app/appcontroller.h"
#include "platform/fileops.h"

namespace {

// Makes a folder when it is missing. Only a folder counts as present: a
// plain file in its place is an error (EEXIST).
int ensureFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return FileOps::NoError;
    const int code = FileOps::makeFolder(path);
    if (QFileInfo(path).isDir())
        return FileOps::NoError;
    return code != FileOps::NoError ? code : FileOps::codeFromErrno(EEXIST);
}

// A title-bar background: 2 by 108 pixels at double resolution, a vertical
// gradient from `top` in row 0 to `bottom` in row 105, then two edge rows.
QImage titlePicture(QRgb top, QRgb bottom, QRgb edge1, QRgb edge2)
{
    QImage picture(2, 108, QImage::Format_RGB32);
    picture.setDotsPerMeterX(5669); // 144 pixels per inch
    picture.setDotsPerMeterY(5669);
    auto mix = [](int a, int b, int row) { return a + (b - a) * row / 105; };
    for (int row = 0; row < 108; ++row) {
        QRgb colour = row == 106 ? edge1 : edge2;
        if (row <= 105)
            colour = qRgb(mix(qRed(top), qRed(bottom), row), mix(qGreen(top), qGreen(bottom), row),
                          mix(qBlue(top), qBlue(bottom), row));
        picture.setPixel(0, row, colour);
        picture.setPixel(1, row, colour);
    }
    return picture;
}

} // namespace

App::Folders App::makeDataFolders(const QString &supportFolder)
{
    Folders folders;
    // A fresh account may have no data folder yet; it is the root of ours.
    if (supportFolder.isEmpty() || !QDir().mkpath(supportFolder)) {
        folders.dbError = FileOps::DestinationMissing;
        return folders;
    }
    const QString brovik = QDir(supportFolder).filePath(QStringLiteral("BrovikSoftware"));
    int code = ensureFolder(brovik);
    if (code == FileOps::NoError) {
        const QString kartovex = QDir(brovik).filePath(QStringLiteral("Kartovex"));
        code = ensureFolder(kartovex);
        if (code == FileOps::NoError) {
            folders.appPath = kartovex;
            const QString caches = QDir(kartovex).filePath(QStringLiteral("Caches"));
            if (ensureFolder(caches) == FileOps::NoError) {
                folders.cachesPath = caches;
                if (ensureFolder(QDir(caches).filePath(QStringLiteral("Print"))) == FileOps::NoError)
                    ensureFolder(QDir(caches).filePath(QStringLiteral("KartovexFiles")));
            }
        }
    }
    if (folders.appPath.isEmpty()) {
        folders.dbError = code;
        return folders;
    }
    const QString db = QDir(folders.appPath).filePath(QStringLiteral("DB"));
    folders.dbError = ensureFolder(db);
    if (folders.dbError == FileOps::NoError)
        folders.dbPath = db;
    return folders;
}

bool App::Event_Open()
{
    return Event_Open(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

bool App::Event_Open(const QString &supportFolder)
{
    const QDateTime now = QDateTime::currentDateTime();
    startTime = static_cast<double>(Forms::secondsSince1904(now)) + now.time().msec() / 1000.0;
    QGuiApplication::setQuitOnLastWindowClosed(true);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setStyle(new AppStyle);
    BVVersion = BVBundleVersion();
    BVModule::picTitleBkg = titlePicture(qRgb(228, 228, 229), qRgb(203, 203, 203), qRgb(189, 189, 189),
                                         qRgb(166, 166, 166));
    BVModule::picTitleBkgDark = titlePicture(qRgb(59, 60, 61), qRgb(47, 48, 49), qRgb(38, 38, 38),
                                             qRgb(0, 0, 0));

    AppPath.clear();
    CachesPath.clear();
    DBPath.clear();
    const Folders folders = makeDataFolders(supportFolder);
    AppPath = folders.appPath;
    CachesPath = folders.cachesPath;
    DBPath = folders.dbPath;
    // Earlier versions kept there the fingerprints of the archives they
    // closed sound, to open them unchecked; nothing trusts them now. The
    // name goes whatever it is (a removal reads nothing).
    if (!AppPath.isEmpty())
        QFile::remove(QDir(AppPath).filePath(QStringLiteral("SoundArchives")));
    if (!DBPath.isEmpty())
        return true;

    const QString dbFolder = QDir(supportFolder).filePath(QStringLiteral("BrovikSoftware/Kartovex/DB"));
    // No window is made yet: the message is a window of its own.
    BVMsg::Error(QStringLiteral("Error (%1) accessing of the database folder:").arg(folders.dbError),
                 QDir::toNativeSeparators(dbFolder), DialogOwner());
    return false;
}

void App::Event_Activate()
{
    if (AppController *main = AppController::current())
        main->SubActivationChanged(true);
}

void App::Event_Deactivate()
{
    if (AppController *main = AppController::current())
        main->SubActivationChanged(false);
}

bool App::Event_UnhandledException(const UnhandledError *error)
{
    return ErrorReport::offer(error, BVVersion.FullVersion, startTime);
}
