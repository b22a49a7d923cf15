/*
 * Turns the scan folder's entries into intake rows, and holds the list's rules that need no
 * widget. list and newEntries read one Qt listing of the folder and pass each entry through
 * acceptedEntry. They build rows through rowFor, which dates each file through fileDate.
 * unreadableNames reads the same folder as raw bytes to find the documents that listing cannot
 * reach by name. The sort, selection, tick and removal helpers take plain values and return
 * indexes or choices, which the caller applies to its widgets and files.
 */
#include "intake/scanfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "app/forms.h"
#include "intake/scantype.h"
#include "platform/fileops.h"

namespace ScanFolder {

qint64 fileDate(const QFileInfo &info, DateOf which)
{
    // A file system without creation times gives an invalid birthTime, and the modification date
    // then takes its place.
    QDateTime date = which == DateOf::Creation ? info.birthTime() : info.lastModified();
    if (!date.isValid())
        date = info.lastModified();
    return Forms::secondsSince1904(date);
}

bool acceptedEntry(const QFileInfo &info)
{
    // QFileInfo::isFile follows links, so a link to a regular file passes it; isSymLink is the
    // test that rules such links out.
    return !info.fileName().startsWith(u'.') && info.isFile() && !info.isSymLink()
           && ScanType::accepts(info.fileName());
}

IntakeRow rowFor(const QFileInfo &info, const QString &source, DateOf which)
{
    IntakeRow row;
    row.name = info.fileName();
    row.path = QDir::toNativeSeparators(info.absoluteFilePath());
    row.source = source;
    row.fileDate = fileDate(info, which);
    row.type = ScanType::typeName(info.fileName());
    return row;
}

namespace {

// Every entry of the folder itself, broken links included, unsorted.
QFileInfoList entries(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
}

} // namespace

QVector<IntakeRow> list(const QString &folder)
{
    QVector<IntakeRow> rows;
    // entries returns an empty list for an unset or missing folder, so the result is then empty as
    // well.
    for (const QFileInfo &info : entries(folder)) {
        if (acceptedEntry(info))
            rows.append(rowFor(info, IntakeSource::Scan, DateOf::Modification));
    }
    return rows;
}

QStringList unreadableNames(const QString &folder)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    // Read as bytes: a name that is not UTF-8 reaches a QDir listing already
    // changed, under a name that no longer exists.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        // Names that are valid UTF-8 are skipped here because list already shows them; hidden
        // names are dropped whatever their bytes.
        if (bytes.startsWith('.') || QUtf8StringView(bytes).isValidUtf8())
            continue;
        // fromUtf8 turns each bad byte into U+FFFD, so an intact extension such as ".pdf" still
        // passes the type test.
        const QString name = QString::fromUtf8(bytes);
        if (!ScanType::accepts(name))
            continue;
        struct stat info;
        // AT_SYMLINK_NOFOLLOW makes a link report itself, so S_ISREG rejects links as
        // acceptedEntry does; a name removed since readdir fails fstatat and is skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        found.append(name);
    }
    ::closedir(dir);
    // readdir gives no set order, so sorting keeps the reported list the same from one call to the
    // next.
    std::sort(found.begin(), found.end());
    return found;
}

QVector<IntakeRow> newEntries(const QString &folder, const QMap<QString, QString> &known)
{
    QVector<IntakeRow> rows;
    for (const QFileInfo &info : entries(folder)) {
        // entries keeps broken links, and exists() drops them before the entry test runs.
        if (!info.exists() || !acceptedEntry(info))
            continue;
        // The key is compared in its native-separator form, the same form rowFor stores in
        // row.path.
        if (known.contains(QDir::toNativeSeparators(info.absoluteFilePath())))
            continue;
        rows.append(rowFor(info, IntakeSource::Scan, DateOf::Creation));
    }
    return rows;
}

int sortColumn(int defaultSortScan) { return defaultSortScan == 0 ? 0 : 3; }

QVector<int> sortOrder(const QVector<QString> &keys, bool descending)
{
    QVector<int> order(keys.size());
    // The index permutation is sorted rather than the keys, so each place ends up holding an old
    // index.
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Ties keep their input order in both directions, because c > 0 is false on equal keys too:
    // {"a", "B", "A"} ascending gives {0, 2, 1}, descending {1, 0, 2}.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = QString::compare(keys.at(a), keys.at(b), Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    return order;
}

QVector<int> sortOrder(const QVector<QString> &keys, const QVector<bool> &kept, bool descending)
{
    QVector<int> order;
    order.reserve(keys.size());
    QVector<int> others;
    QVector<QString> otherKeys;
    for (int i = 0; i < keys.size(); ++i) {
        // A kept vector shorter than keys counts the missing rows as not kept.
        if (i < kept.size() && kept.at(i)) {
            order.append(i);
        } else {
            others.append(i);
            otherKeys.append(keys.at(i));
        }
    }
    // Places from the inner sort index into others and are mapped back to full indexes: keys {"x",
    // "c", "y", "a"} with kept {0, 1} sort others {0, 2, 3} as {2, 0, 1}, giving {1, 3, 0, 2}.
    for (const int place : sortOrder(otherKeys, descending))
        order.append(others.at(place));
    return order;
}

int resetSelection(bool selectFirst, bool selectFirstFile, int rowCount)
{
    if (!selectFirst || rowCount <= 0)
        return -1;
    // With selectFirst on and SelectFirstFile off, 1 row gives 0 but 3 rows give -1.
    return selectFirstFile || rowCount == 1 ? 0 : -1;
}

int pollSelection(bool selectFirstFile, int selectedRow, const QVector<bool> &ticks)
{
    // A row that is already selected, or an empty list, leaves the selection as it is.
    if (selectedRow >= 0 || ticks.isEmpty())
        return -1;
    if (!selectFirstFile && ticks.size() != 1)
        return -1;
    const auto ticked = std::find(ticks.begin(), ticks.end(), true);
    // ticks {false, true, false} gives 1; all false gives 0.
    return ticked == ticks.end() ? 0 : int(ticked - ticks.begin());
}

// A count of 0 also gives true.
bool pickedChecked(int pickedCount) { return pickedCount <= 2; }

Removal removal(const QString &source, bool toTrash, bool delFilesInScanFolder, bool fileExists)
{
    if (!toTrash && !delFilesInScanFolder)
        return Removal::Nothing;
    // A row from another source, or one whose file is gone, loses only the row, even when the
    // Trash was asked for.
    if (source != IntakeSource::Scan || !fileExists)
        return Removal::RowOnly;
    // With both switches on, the Trash takes precedence over deletion.
    return toTrash ? Removal::TrashFile : Removal::DeleteFile;
}

int removeFile(const QString &path, bool toTrash)
{
    return toTrash ? FileOps::moveToTrash(path) : FileOps::remove(path);
}

} // namespace ScanFolder
