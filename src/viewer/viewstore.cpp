#include "viewer/viewstore.h"

#include "archive/database.h"
#include "archive/shownfield.h"
#include "intake/docnames.h"
#include "intake/scantype.h"
#include "platform/desktop.h"
#include "platform/fileops.h"

#include <QDir>
#include <QFile>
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

// A page's bytes are a text or a blob (typeof() of its Image, which reads
// none of them); NULL or a number holds none.
bool holdsBytes(const QString &type) { return type == u"blob" || type == u"text"; }

// The bytes of the page in row `row`, handed to a file's writer a piece at
// a time: a page of a hundred megabytes is never held whole. `*readFailed`
// tells a failed read (the connection's error set) from a refused write.
FileOps::Pieces pagePieces(Database &db, qint64 row, bool *readFailed)
{
    return [&db, row, readFailed](const FileOps::Write &write) {
        bool written = true;
        const bool read = db.readValue(QStringLiteral("Scan"), QStringLiteral("Image"), row, [&](QByteArrayView piece) {
            written = write(piece.data(), piece.size());
            return written;
        });
        *readFailed = !read && written;
        return read;
    };
}

// The file at `path` holds exactly the bytes of the page in row `row`,
// compared a piece at a time. False also when the page could not be read.
bool holdsPage(Database &db, qint64 row, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray held;
    qint64 total = -1;
    const bool same = db.readValue(QStringLiteral("Scan"), QStringLiteral("Image"), row, [&](QByteArrayView piece) {
        if (total != file.size())
            return false;
        held.resize(piece.size());
        return file.read(held.data(), held.size()) == piece.size() && QByteArrayView(held) == piece;
    }, &total);
    return same && total == file.size();
}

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
    PageFile result;
    const auto set = db.SQLSelect(QStringLiteral("SELECT rowid,Typ,typeof(Image) FROM Scan where ItemID=? and Page=?"),
                                  {id, page});
    if (!set) {
        result.readError = queryError(db);
        return result;
    }
    if (set->atEnd() || !holdsBytes(set->text(2)))
        return result;
    const qint64 row = set->integer(0);
    // Its first bytes name a page of no type; its size says whether it holds any.
    qint64 size = 0;
    const std::optional<QByteArray> head = db.valueStart(QStringLiteral("Scan"), QStringLiteral("Image"), row, 25, &size);
    if (!head) {
        result.readError = queryError(db);
        return result;
    }
    if (size == 0)
        return result;
    result.found = true;
    result.extension = DocNames::pageExtension(set->text(1), *head);
    // One copy of a page however often it is viewed: a copy already there
    // with the same bytes is shown again.
    const QString name = QStringLiteral("File_v%1-%2").arg(id).arg(page) + result.extension;
    const QString existing = QDir(folder).filePath(name);
    if (QFileInfo(existing).size() == size && holdsPage(db, row, existing)) {
        result.path = existing;
        return result;
    }
    // Stopped amid the comparison: the copy stays for the job that follows.
    if (db.wasInterrupted())
        return result;
    result.path = DocNames::checkFileName(folder, name);
    // A copy of stored bytes for this run only: no wait for the disk.
    bool readFailed = false;
    const int code = FileOps::writeScratchFile(result.path, pagePieces(db, row, &readFailed));
    if (readFailed) {
        result.found = false;
        result.readError = queryError(db);
    } else {
        result.errorCode = code;
    }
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
    const auto set = db.SQLSelect(QStringLiteral("SELECT rowid, Typ, FileName, typeof(Image) FROM Scan where ItemID=?"), {id});
    if (!set) {
        result.readError = queryError(db);
        return result;
    }
    if (set->atEnd() || !holdsBytes(set->text(3)))
        return result;
    qint64 firstSize = 0;
    if (!db.valueStart(QStringLiteral("Scan"), QStringLiteral("Image"), set->integer(0), 0, &firstSize)) {
        result.readError = queryError(db);
        return result;
    }
    if (firstSize == 0)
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
        // A later page without bytes is opened empty, as it is stored.
        bool readFailed = false;
        const int code = holdsBytes(set->text(3))
                             ? FileOps::writeFile(path, pagePieces(db, set->integer(0), &readFailed))
                             : FileOps::writeFile(path, QByteArray());
        if (readFailed) {
            result.readError = queryError(db);
            return result;
        }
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
