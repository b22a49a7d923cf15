/*
 * Runs the export as a state machine driven by step(). Each call does one of three things:
 * finishes a page answered with replace, writes the next page of the current record, or begins the
 * next record. beginRecord fills the per-record state (values, destination, page list) that
 * writePage and finishPage then use. writePage passes to finishPage either directly or, when a
 * file is in place, through Ask, answer() and the next step(). The serial counters and the written
 * names last for the whole run.
 */
#include "output/exportrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "app/forms.h"
#include "archive/database.h"
#include "platform/fileops.h"
#include "intake/docnames.h"
#include "output/pagestore.h"

namespace {

// Something is at path, a dangling link included.
bool entryExists(const QString &path)
{
    // exists() follows a link, so a link to nothing reads as absent; isSymLink catches that case,
    // so writePage asks or removes instead of writing through the link.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The folder exists or is made; "" then, else the system's error.
QString makeFolder(const QString &path)
{
    // An existing folder is used as it is. A file of that name makes mkdir fail, and its errno
    // text becomes the error.
    if (QFileInfo(path).isDir())
        return {};
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return {};
    return qt_error_string(errno);
}

// Writes bytes to a new file at path; "" on success, else the error.
QString writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly: never through a link or over an entry that could not be removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    // On a short write or a failed flush, the partial file is removed, so no truncated page stays
    // behind. The error text is read before close() can change it.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        file.remove();
        return error;
    }
    file.close();
    // close() may flush what is still buffered, so an error can show up only here.
    if (file.error() != QFileDevice::NoError) {
        const QString error = file.errorString();
        file.remove();
        return error;
    }
    return {};
}

} // namespace

ExportRun::ExportRun(Database &db, const QString &folder, Options options, QVector<Record> records)
    : m_db(db), m_folder(folder), m_options(std::move(options)), m_records(std::move(records))
{
    // With no folderText given, the code itself serves as the display name, so beginRecord can
    // always call it.
    if (!m_options.folderText)
        m_options.folderText = [](const QString &code) { return code; };
}

ExportRun::Status ExportRun::step()
{
    if (m_status != Status::Running)
        return m_status;
    // A page answered with replace is finished first, then the rest of the current record's pages,
    // and only then the next record.
    if (m_replacePending) {
        m_replacePending = false;
        FileOps::remove(m_pendingPath);
        return finishPage();
    }
    if (m_page < m_pages.size())
        return writePage();
    // beginRecord may leave no pages, for a record that is gone or whose first page is empty. The
    // run then stays Running, and the next step begins the record after it.
    if (m_next >= m_records.size())
        return m_status = Status::Done;
    beginRecord();
    return m_status;
}

ExportRun::Status ExportRun::fail(const QString &path, const QString &error, int code)
{
    m_failure = Error{QDir::toNativeSeparators(path) + QStringLiteral(": ") + error, code};
    m_pages.clear();
    return m_status = Status::Failed;
}

bool ExportRun::beginRecord()
{
    // m_next rises before anything can fail, so recordsStarted counts this record and finishPage
    // finds its row at m_next - 1.
    const Record record = m_records.at(m_next++);
    m_pages.clear();
    m_page = 0;
    const auto dbFailure = [this] {
        fail(m_db.DatabaseFile(), m_db.ErrorMessage(), m_db.ErrorCode());
        return false;
    };
    if (!m_db.Connect())
        return dbFailure();

    const Result<std::optional<PageStore::ExportFields>> item = PageStore::exportFields(m_db, record.id);
    if (!item)
        return dbFailure();
    if (!item.value())
        return true;
    // The reset keeps the previous record's date and stored name from carrying over.
    m_values = {};
    m_values.folderCode = item.value()->folderCode;
    m_values.company = item.value()->company;
    m_values.reference = item.value()->reference;
    // The stored date, never a re-read of a short date with its two-digit year.
    const QDate date = Forms::fromSqlDate(item.value()->itemDate);
    if (date.isValid())
        m_values.date = date;
    m_folderText = m_options.folderText(m_values.folderCode);

    m_destination = m_folder;
    if (m_options.subFolders) {
        m_destination = QDir(m_folder).filePath(ExportNames::folderName(m_folderText));
        const QString error = makeFolder(m_destination);
        if (!error.isEmpty()) {
            fail(m_destination, error);
            return false;
        }
    }

    const Result<QVector<PageStore::PageEntry>> pages = PageStore::pageEntries(m_db, record.id);
    if (!pages)
        return dbFailure();
    // A record whose first page holds no bytes gives no file.
    if (pages->isEmpty() || pages->first().bytes == 0)
        return true;
    for (const PageStore::PageEntry &page : pages.value())
        m_pages.append({page.rowid, page.typ, page.fileName});
    return true;
}

ExportRun::Status ExportRun::writePage()
{
    const Page &page = m_pages.at(m_page);
    const Result<std::optional<QByteArray>> image = PageStore::pageBytes(m_db, page.rowid);
    if (!image)
        return fail(m_db.DatabaseFile(), image.error().text, image.error().code);
    if (!image.value()) {
        // Removed since the record began: nothing to write.
        ++m_page;
        return m_status;
    }
    const QByteArray bytes = *image.value();

    m_values.storedFileName = page.fileName;
    const bool pattern = m_options.naming == ExportNames::ByPattern;
    // The counter is kept per destination. With sub-folders, the first page in each sub-folder
    // gets 1. Without them, one counter runs over the whole export. It is raised before the path
    // check, so a page skipped below still uses up its number.
    const qint64 serial = ++m_serials[m_destination];
    const QString name =
        ExportNames::fileName(ExportNames::baseName(m_options.naming, m_values, m_folderText, m_options.pattern),
                              ExportNames::serialPart(serial, pattern), DocNames::pageExtension(page.typ, bytes.left(25)));
    QString path;
    if (!FileOps::joinInside(m_destination, name, &path)) {
        ++m_page;
        return m_status;
    }
    m_pendingPath = path;
    m_pendingBytes = bytes;
    // The path and bytes are kept so that Ask can be answered later. After the removal,
    // writeNewFile's NewOnly open fails if the entry is still there.
    if (entryExists(path)) {
        if (!m_options.replaceExisting)
            return m_status = Status::Ask;
        FileOps::remove(path);
    }
    return finishPage();
}

ExportRun::Status ExportRun::finishPage()
{
    const QString path = m_pendingPath;
    const QByteArray bytes = m_pendingBytes;
    m_pendingPath.clear();
    m_pendingBytes.clear();
    const QString error = writeNewFile(path, bytes);
    if (!error.isEmpty())
        return fail(path, error);
    // Pages of one record share its row: "A_00001.pdf" then "A_00002.pdf" give "A_00001.pdf,
    // A_00002.pdf".
    const qint64 row = m_records.at(m_next - 1).row;
    const QString name = QFileInfo(path).fileName();
    auto entry = m_fileNames.find(row);
    if (entry == m_fileNames.end())
        m_fileNames.insert(row, name);
    else
        *entry += QStringLiteral(", ") + name;
    ++m_pagesWritten;
    ++m_page;
    return m_status = Status::Running;
}

void ExportRun::answer(bool replace)
{
    if (m_status != Status::Ask)
        return;
    // Declining drops the pending page and ends the run; later steps return Stopped and write
    // nothing.
    if (!replace) {
        m_pendingPath.clear();
        m_pendingBytes.clear();
        m_status = Status::Stopped;
        return;
    }
    m_replacePending = true;
    m_status = Status::Running;
}
