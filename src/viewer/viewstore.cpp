#include "viewer/viewstore.h"

#include "archive/database.h"
#include "archive/shownfield.h"
#include "intake/docnames.h"
#include "intake/scantype.h"
#include "platform/desktop.h"
#include "platform/fileops.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>


namespace {

// The opener a test put in place of the desktop's; empty for the desktop's.
ViewStore::Opener &replaced()
{
    static ViewStore::Opener fn;
    return fn;
}

// A name of the folder, not yet on disk nor written in this call, for a
// stored name that an earlier page of the call already took: "a.pdf" -> "a_1.pdf".
QString distinctName(const QDir &dir, const QString &base, const QSet<QString> &taken)
{
    const QFileInfo info(base);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (qint64 n = 1;; ++n) {
        const QString path = dir.filePath(stem + u'_' + QString::number(n) + suffix);
        if (!taken.contains(path) && !QFileInfo::exists(path))
            return path;
    }
}

// The connection's error after a query that failed.
Error queryError(const Database &db) { return {db.ErrorMessage(), db.ErrorCode()}; }

} // namespace

namespace ViewStore {

std::optional<qint64> recordId(const QString &cell)
{
    if (cell.isEmpty())
        return std::nullopt;
    for (const QChar c : cell) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 id = cell.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

PageFile writeViewPage(Database &db, qint64 id, qint64 page, const QString &folder)
{
    // A page of megabytes is a chain of thousands of the file's pages: a
    // reader maps them, read in place from the system's cache instead of
    // one read of the file each.
    db.setMapped(true);
    PageFile result;
    const auto set = db.SQLSelect(QStringLiteral("SELECT Image,Typ,FileName FROM Scan where ItemID=? and Page=?"),
                                  {id, page});
    if (!set) {
        result.readError = queryError(db);
        return result;
    }
    if (set->atEnd())
        return result;
    const QByteArray image = set->blob(QStringLiteral("Image"));
    if (image.isEmpty())
        return result;
    result.found = true;
    result.extension = DocNames::pageExtension(set->text(QStringLiteral("Typ")), image);
    // One copy of a page however often it is viewed: a copy already there
    // with the same bytes is shown again.
    const QString name = QStringLiteral("File_v%1-%2").arg(id).arg(page) + result.extension;
    const QString existing = QDir(folder).filePath(name);
    if (QFileInfo(existing).size() == image.size()) {
        QByteArray held;
        if (FileOps::readFile(existing, &held) == FileOps::NoError && held == image) {
            result.path = existing;
            return result;
        }
    }
    result.path = DocNames::checkFileName(folder, name);
    // A copy of stored bytes for this run only: no wait for the disk.
    result.errorCode = FileOps::writeScratchFile(result.path, image);
    return result;
}

PreviewRecord readPreview(Database &db, qint64 id)
{
    PreviewRecord r;
    const auto item = db.SQLSelect(QStringLiteral("SELECT SaveDate,Tags FROM Item where ID=?"), {id});
    if (!item) {
        r.readError = queryError(db);
        return r;
    }
    if (!item->atEnd()) {
        r.haveItem = true;
        r.saveDate = item->text(QStringLiteral("SaveDate"));
        r.tags = item->text(QStringLiteral("Tags"));
        // A note of any size is read in place, no longer than the panel
        // shows: this read is on the window's thread.
        const std::optional<ShownField::Prefix> detail =
            ShownField::prefix(db, QStringLiteral("Item"), QStringLiteral("Detail"), QStringLiteral("ID"), id, ShownField::Chars);
        if (!detail) {
            r.readError = queryError(db);
            return r;
        }
        r.detail = detail->marked();
    }
    const auto names = db.SQLSelect(QStringLiteral("SELECT FileName FROM Scan where ItemID=?"), {id});
    if (!names) {
        r.readError = queryError(db);
        return r;
    }
    for (; !names->atEnd(); names->MoveNext())
        r.fileNames << names->text(QStringLiteral("FileName"));
    return r;
}

Result<std::optional<qint64>> countPages(Database &db, qint64 id)
{
    const auto pages = db.SQLSelect(QStringLiteral("SELECT Page FROM Scan where ItemID=?"), {id});
    if (!pages)
        return queryError(db);
    if (pages->atEnd() || pages->text(QStringLiteral("Page")).isEmpty())
        return std::optional<qint64>();
    return std::optional<qint64>(pages->RowCount());
}

Result<QByteArray> previewBytes(Database &db, qint64 id, qint64 page)
{
    const auto set = db.SQLSelect(QStringLiteral("SELECT Preview FROM Scan where ItemID=? and Page=?"), {id, page});
    if (!set)
        return queryError(db);
    if (set->atEnd())
        return QByteArray();
    return set->blob(QStringLiteral("Preview"));
}

void setOpener(Opener fn) { replaced() = std::move(fn); }

bool openFile(const QString &path, std::function<void()> failed)
{
    return replaced() ? replaced()(path) : Desktop::openFile(path, std::move(failed));
}

Opened openRecordPages(Database &db, qint64 id, const QString &folder, const Opener &open)
{
    Opened result;
    const auto set = db.SQLSelect(QStringLiteral("SELECT Image, Typ, FileName FROM Scan where ItemID=?"), {id});
    if (!set) {
        result.readError = queryError(db);
        return result;
    }
    if (set->atEnd() || set->blob(QStringLiteral("Image")).isEmpty())
        return result;
    const QDir dir(folder);
    QSet<QString> taken;       // paths written by this call
    QSet<QString> usedNames;   // stored names taken by an earlier page
    qint64 n = 0;
    for (; !set->atEnd(); set->MoveNext()) {
        const QString base = FileOps::safeBaseName(set->text(QStringLiteral("FileName")));
        QString path;
        if (!base.isEmpty() && ScanType::accepts(base)) {
            path = usedNames.contains(base) ? distinctName(dir, base, taken) : DocNames::checkFileName(folder, base);
            usedNames.insert(base);
        } else {
            const QString extension = DocNames::extension(set->text(QStringLiteral("Typ")));
            // A number is taken by a file of any extension, so a second
            // opening numbers on past the first one's files.
            QString stem;
            do {
                ++n;
                stem = QStringLiteral("Preview_") + QString::number(n);
            } while (!dir.entryList({stem, stem + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
            path = dir.filePath(stem + extension);
        }
        const int code = FileOps::writeFile(path, set->blob(QStringLiteral("Image")));
        if (code != FileOps::NoError) {
            result.errorCode = code;
            result.failedFile = path;
            return result;
        }
        taken.insert(path);
        result.files << path;
        open(path);
    }
    return result;
}

} // namespace ViewStore
