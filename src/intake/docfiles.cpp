/*
 * Reads intake files into memory and names their failures, draws JPEG previews of pictures and of
 * a PDF's first page, and takes the text of PDFs. Each file is opened without blocking and checked
 * to be a regular file before anything reads it, so special files are refused at once. Two
 * process-wide tables, each behind a mutex, keep by absolute path the size and modification time
 * of files whose reading went over the bounds; makePreview and pdfText look them up and skip such
 * a file until either value changes. PDF text first tries PdfPlainText on the bytes and falls back
 * to the PDF library page by page, looking at the cancel flag between pages.
 */
#include "intake/docfiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "intake/pdfplaintext.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "platform/fileops.h"

namespace {

// PDF files up to this size are read into memory before their text is taken.
constexpr qint64 kPdfReadWhole = 16 * 1024 * 1024;

// A file as it was when its reading went over the bounds.
struct Seen
{
    // Both stay -1 for a file that is not there, so a mark taken while the file was missing still
    // matches as long as it stays missing.
    qint64 size = -1;
    qint64 modified = -1;
    bool operator==(const Seen &) const = default;
};

Seen seen(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? Seen{info.size(), info.lastModified().toMSecsSinceEpoch()} : Seen{};
}

// Files as they were when their reading went over the bounds, by path.
struct Marks
{
    QMutex lock;
    QHash<QString, Seen> files;

    // The file is looked at before the lock is taken, so no status call runs under it; the
    // absolute path makes a relative and an absolute name of one file share an entry.
    void mark(const QString &path)
    {
        const Seen now = seen(path);
        const QMutexLocker held(&lock);
        files.insert(QFileInfo(path).absoluteFilePath(), now);
    }

    // The lock is let go while the file is looked at; an entry is never removed, it only stops
    // matching once the size or time differs from the one recorded.
    bool has(const QString &path)
    {
        const QString key = QFileInfo(path).absoluteFilePath();
        {
            const QMutexLocker held(&lock);
            if (!files.contains(key))
                return false;
        }
        const Seen now = seen(path);
        const QMutexLocker held(&lock);
        return files.value(key) == now;
    }
};

// Separate tables: the first stops previews and text, the second text alone.
Marks overBoundFiles;
Marks textOverBoundFiles;

bool isPdfPath(const QString &path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

// Opens path for reading only when it is a regular file (a link to one is
// followed). The open never waits, so a FIFO or a device put in place of a
// listed file is refused at once instead of holding the caller.
bool openRegular(const QString &path, QFile &file)
{
    // With O_NONBLOCK a FIFO without a writer opens at once instead of waiting, and fstat then
    // refuses it; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // The QFile owns the descriptor from here and closes it with itself.
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

bool startsLikePdf(const QString &path)
{
    QFile f;
    // A file shorter than five bytes reads fewer bytes and fails the comparison.
    return openRegular(path, f) && f.read(5) == "%PDF-";
}

QImage onWhite(const QImage &picture, const QSize &size)
{
    // An opaque white canvas, so transparent parts of the picture end up white; the picture is
    // scaled only when its size differs from the fitted one.
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), picture.size() == size
                                        ? picture
                                        : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return out;
}

QImage pdfFirstPage(const QString &path)
{
    QFile file;
    if (!openRegular(path, file))
        return {};
    QPdfDocument doc;
    doc.load(&file);
    if (doc.error() != QPdfDocument::Error::None || doc.pageCount() < 1)
        return {};
    // The page size is in points, rounded and fitted to pixels: an A4 page of 595x842 points
    // renders at 367x520.
    const QSizeF points = doc.pagePointSize(0);
    const QSize fitted = DocFiles::fittedPreviewSize(QSize(qRound(points.width()), qRound(points.height())));
    if (fitted.isEmpty())
        return {};
    const QImage page = doc.render(0, fitted);
    return page.isNull() ? QImage() : onWhite(page, fitted);
}

QImage pictureFile(const QString &path)
{
    QFile file;
    if (!openRegular(path, file))
        return {};
    // Read within the same bounds as the view, so that both show a picture
    // or both refuse it; the preview's size is that of the whole picture,
    // as it is turned.
    Pictures::ReadCount count;
    const QImage picture = Pictures::readShrunk(&file, QSize(DocFiles::PreviewWidth, DocFiles::PreviewHeight), {}, &count);
    if (picture.isNull())
        return {};
    const QSize fitted = DocFiles::fittedPreviewSize(count.whole);
    return fitted.isEmpty() ? QImage() : onWhite(picture, fitted);
}

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // An empty result on failure makes makePreview fall back to the placeholder.
    writer.setQuality(100);
    return writer.write(image) ? bytes : QByteArray();
}

QByteArray drawPlaceholder()
{
    const QImage image = DocFiles::placeholderSheet([](QPainter &p) {
        // A closed padlock in the middle of the sheet.
        p.setPen(QPen(DocFiles::PlaceholderInk, 7, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(QRectF(177, 232, 36, 44), 0, 180 * 16);
        p.drawLine(QPointF(177, 254), QPointF(177, 266));
        p.drawLine(QPointF(213, 254), QPointF(213, 266));
        p.setPen(Qt::NoPen);
        p.setBrush(DocFiles::PlaceholderInk);
        p.drawRoundedRect(QRectF(167, 264, 56, 44), 5, 5);
        p.setBrush(DocFiles::PlaceholderField);
        p.drawEllipse(QPointF(195, 281), 5, 5);
        p.drawRect(QRectF(193, 283, 4, 12));
    });

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The letter folding of the search text, kept here because this folding
// must leave a combining diaeresis in place where the search one drops it.
const std::pair<const char16_t *, const char16_t *> kFoldPairs[] = {
    {u"ae", u"a"}, {u"oe", u"o"}, {u"ue", u"u"}, {u"æ", u"a"}, {u"œ", u"o"},
    {u"à", u"a"},  {u"â", u"a"},  {u"å", u"a"},  {u"ä", u"a"}, {u"ç", u"c"},
    {u"é", u"e"},  {u"è", u"e"},  {u"ê", u"e"},  {u"ë", u"e"}, {u"î", u"i"},
    {u"ï", u"i"},  {u"ì", u"i"},  {u"ñ", u"n"},  {u"ö", u"o"}, {u"ô", u"o"},
    {u"õ", u"o"},  {u"ü", u"u"},  {u"û", u"u"},  {u"ù", u"u"}, {u"ÿ", u"y"},
};

// opened is set before the error test so a caller learns whether the library took the document; a
// cancel drops the pages already read and gives "", and a document of no pages gives "" too.
QString textOfDocument(QIODevice *source, const std::atomic<bool> *cancel, bool *opened = nullptr)
{
    QPdfDocument doc;
    doc.load(source);
    if (opened)
        *opened = doc.error() == QPdfDocument::Error::None;
    if (doc.error() != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (cancel && cancel->load())
            return {};
        pages << DocFiles::withCutWordsJoined(doc.getAllText(page).text());
    }
    return pages.join(u'\n');
}

std::function<void(const QString &)> &readWatcher()
{
    static std::function<void(const QString &)> watcher;
    return watcher;
}

} // namespace

namespace DocFiles {

void setReadWatcher(std::function<void(const QString &path)> watcher) { readWatcher() = std::move(watcher); }

FileRead readWholeFile(const QString &path, qint64 maxBytes)
{
    FileRead result;
    if (path.isEmpty())
        return result;
    // The watcher is told before the open, so it also sees paths that then fail.
    if (readWatcher())
        readWatcher()(path);
    // errno is cleared so the code kept is the open's own; a 0 is reported as EIO.
    errno = 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // No such file leaves the default Missing with no code; unlike examine, ENOTDIR is
        // reported as OpenFailed here.
        if (error == ENOENT)
            return result;
        result.status = FileRead::OpenFailed;
        result.errorCode = FileOps::codeFromErrno(error ? error : EIO);
        return result;
    }
    // Every return after a successful open goes through finish, which closes the descriptor and
    // clears any bytes read on failure.
    const auto finish = [fd, &result](FileRead::Status status, int error = 0) {
        ::close(fd);
        result.status = status;
        result.errorCode = error ? FileOps::codeFromErrno(error) : 0;
        if (status != FileRead::Ok)
            result.bytes.clear();
        return result;
    };
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return finish(FileRead::OpenFailed, errno ? errno : EIO);
    // A folder is tested before the regular-file test so it gets OpenFailed with EISDIR rather
    // than NotRegular.
    if (S_ISDIR(info.st_mode))
        return finish(FileRead::OpenFailed, EISDIR);
    if (!S_ISREG(info.st_mode))
        return finish(FileRead::NotRegular);
    // The size is set before the Empty and TooLarge tests, so a refused file still reports it.
    result.size = info.st_size;
    if (info.st_size == 0)
        return finish(FileRead::Empty);
    // A negative maxBytes means no limit; a size equal to it is read, e.g. 100 bytes with maxBytes
    // 100.
    if (maxBytes >= 0 && info.st_size > maxBytes)
        return finish(FileRead::TooLarge);

    // A file that grows while it is read is read up to the size it had; one
    // that shrinks is a read error.
    result.bytes.resize(qsizetype(info.st_size));
    qint64 done = 0;
    while (done < info.st_size) {
        const ssize_t got = ::read(fd, result.bytes.data() + done, size_t(info.st_size - done));
        // A read cut short by a signal is tried again without counting as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return finish(FileRead::ReadFailed, errno ? errno : EIO);
        if (got == 0)
            return finish(FileRead::ReadFailed, EIO);
        done += got;
    }
    return finish(FileRead::Ok);
}

FileRead examine(const QString &path, qint64 maxBytes)
{
    FileRead result;
    if (path.isEmpty())
        return result;
    struct stat info;
    // stat follows a link and opens nothing; ENOENT and ENOTDIR (a part of the path is not a
    // folder) both leave Missing.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
            result.status = FileRead::OpenFailed;
            result.errorCode = FileOps::codeFromErrno(error ? error : EIO);
        }
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.status = FileRead::OpenFailed;
        result.errorCode = FileOps::codeFromErrno(EISDIR);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = FileRead::NotRegular;
        return result;
    }
    result.size = info.st_size;
    // A 0-byte file is Ok here, where readWholeFile gives Empty.
    result.status = maxBytes >= 0 && info.st_size > maxBytes ? FileRead::TooLarge : FileRead::Ok;
    return result;
}

QString failureText(const FileRead &read, qint64 maxBytes)
{
    switch (read.status) {
    case FileRead::Ok:
    case FileRead::Missing:
        return {};
    // The labels of the two codes are those the stored messages always had.
    case FileRead::OpenFailed:
        return QStringLiteral("OpenScanFile.Read error: ") + QString::number(read.errorCode);
    case FileRead::ReadFailed:
        return QStringLiteral("OpenScanFile.Open error: ") + QString::number(read.errorCode);
    case FileRead::NotRegular:
        return Languages::text(Cons_FileNotRegular);
    case FileRead::Empty:
        return Languages::text(Cons_FileEmpty);
    case FileRead::TooLarge:
        return Languages::fillFirst(Languages::text(Cons_FileTooLarge), u"$$", QString::number(maxBytes));
    }
    // Reached only by a status value outside the enum.
    return {};
}

QSize fittedPreviewSize(const QSize &source)
{
    const double w = source.width();
    const double h = source.height();
    // A side under one pixel would divide by zero; 0x0 is empty, which sends the callers to the
    // placeholder.
    if (w < 1 || h < 1)
        return {0, 0};
    // The cap at 1 keeps small pictures at their size; each side is truncated, so 1x10000 gives s
    // = 0.052 and 0x520, an empty size.
    const double s = std::min({double(PreviewWidth) / w, double(PreviewHeight) / h, 1.0});
    return {int(w * s), int(h * s)};
}

void markOverBound(const QString &path) { overBoundFiles.mark(path); }

bool isOverBound(const QString &path) { return overBoundFiles.has(path); }

void markTextOverBound(const QString &path) { textOverBoundFiles.mark(path); }

bool isTextOverBound(const QString &path) { return textOverBoundFiles.has(path); }

QByteArray makePreview(const QString &path, bool *placeholder)
{
    QImage preview;
    // A PDF is known by its extension or, failing that, by its first bytes; anything else is tried
    // as a picture.
    if (QFileInfo(path).isFile() && !isOverBound(path))
        preview = isPdfPath(path) || startsLikePdf(path) ? pdfFirstPage(path) : pictureFile(path);
    const QByteArray jpeg = preview.isNull() ? QByteArray() : encodeJpeg(preview);
    if (placeholder)
        *placeholder = jpeg.isEmpty();
    return jpeg.isEmpty() ? placeholderPng() : jpeg;
}

QImage rowPreview(QByteArray &cache, const QString &path)
{
    // makePreview never gives empty bytes, so an empty cache only ever means not made yet.
    if (cache.isEmpty())
        cache = makePreview(path);
    return QImage::fromData(cache);
}

QImage placeholderSheet(const std::function<void(QPainter &)> &draw)
{
    // The coordinates below are in this 380x520 sheet; its top right corner is cut from (245,139)
    // to (285,179) and drawn folded.
    QImage image(PreviewWidth, PreviewHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(PlaceholderField);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PlaceholderInk, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(QPolygonF({{106, 139}, {245, 139}, {285, 179}, {285, 382}, {106, 382}}));
    p.drawPolyline(QPolygonF({{245, 139}, {245, 179}, {285, 179}}));
    draw(p);
    return image;
}

QByteArray placeholderPng()
{
    // Drawn once per process on first call; the local static's setup is guarded by the language's
    // rules for threads.
    static const QByteArray png = drawPlaceholder();
    return png;
}

QString pdfText(const QString &path, const std::atomic<bool> *cancel)
{
    QFile file;
    // The extension and the two marks are checked before anything is opened.
    if (!isPdfPath(path) || isOverBound(path) || isTextOverBound(path) || !openRegular(path, file))
        return {};
    // The PDF library reads in small blocks, each a seek and a read of the
    // file: a file of usual size is read whole first.
    if (file.size() <= kPdfReadWhole)
        return pdfTextOf(file.readAll(), cancel);
    // A larger file goes to the library alone, without the PdfPlainText attempt.
    return textOfDocument(&file, cancel);
}

QString pdfTextOf(const QByteArray &pdf, const std::atomic<bool> *cancel)
{
    // PdfPlainText gives no value when it cannot read the document; the cancel test after it keeps
    // a cancelled attempt from starting the library.
    if (std::optional<QString> plain = PdfPlainText::text(pdf, cancel))
        return *plain;
    if (cancel && cancel->load())
        return {};
    return libraryTextOf(pdf, cancel);
}

QString libraryTextOf(const QByteArray &pdf, const std::atomic<bool> *cancel, bool *opened)
{
    QBuffer whole;
    whole.setData(pdf);
    whole.open(QIODevice::ReadOnly);
    return textOfDocument(&whole, cancel, opened);
}

QString withCutWordsJoined(QString text)
{
    // The library gives U+FFFE for the hyphen of a word cut at a line's end,
    // and drops the line's end: without the mark the word is whole again.
    text.remove(QChar(0xFFFE));
    // U+FFFF goes too, so neither non-character is left in the stored text.
    text.remove(QChar(0xFFFF));
    return text;
}

// No file is ever loaded into this document; its existence is the hold.
PdfLibraryHold::PdfLibraryHold() : m_document(std::make_unique<QPdfDocument>()) {}

PdfLibraryHold::~PdfLibraryHold() = default;

QString clearOCR(const QString &text)
{
    // Lower case first, so capitals fold too; the pairs are replaced in the table's order, "Soeur"
    // -> "soeur" -> "sour", and digits go before "kmditemversion", so "kmditemversion2" is removed
    // whole.
    QString folded = text.toLower();
    for (const auto &[from, to] : kFoldPairs)
        folded.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    folded.remove(u'\'');
    folded.remove(u'"');
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        folded.remove(QChar(digit));
    folded.remove(QStringLiteral("kmditemversion"));
    return folded.trimmed();
}

} // namespace DocFiles
