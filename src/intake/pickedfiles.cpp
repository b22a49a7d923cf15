#include "intake/pickedfiles.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <exception>

#include "intake/pdftextprocess.h"
#include "intake/scantype.h"
#include "platform/childprogram.h"

namespace PickedFiles {

namespace {

constexpr int kEndMs = 3000;

// A preview the program sent is a JPEG of at most the preview's size, looked
// at from its header only before anything decodes it.
bool isPreview(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    return reader.canRead() && size.isValid() && size.width() <= DocFiles::PreviewWidth
           && size.height() <= DocFiles::PreviewHeight;
}

// The files read by the program, one after another; a file over the bounds
// ends the program, the next file starts another. A program that is missing,
// ends of itself or answers out of its protocol is asked nothing more.
class BoundedReads
{
public:
    enum Outcome { Read, OverBound, Cancelled, NoProgram };

    BoundedReads(const Bounds &bounds, const std::atomic<bool> &cancel) : m_bounds(bounds), m_run(&cancel) {}
    ~BoundedReads() { m_run.end(kEndMs); }
    BoundedReads(const BoundedReads &) = delete;
    BoundedReads &operator=(const BoundedReads &) = delete;

    // Nothing the program sends ends this process: what its answer would
    // still make throw (memory) makes it a program out of its protocol.
    Outcome read(const QString &path, const QByteArray &what, QByteArray &preview, QString &text,
                 bool *placeholder = nullptr)
    {
        try {
            return readChecked(path, what, preview, text, placeholder);
        } catch (const std::exception &) {
            return broken();
        }
    }

private:
    Outcome readChecked(const QString &path, const QByteArray &what, QByteArray &preview, QString &text,
                        bool *placeholder)
    {
        using Got = ChildProgram::Run::Got;
        if (m_broken)
            return NoProgram;
        // Bytes nobody asked for: out of its protocol.
        if (m_run.running() && m_run.held() > 0)
            return broken();
        ChildProgram::Bounds bounds;
        bounds.addressSpace = m_bounds.memoryBytes;
        if (!m_run.running() && !m_run.start(m_bounds.program, {QStringLiteral("--files")}, bounds))
            return broken();
        const QByteArray name = path.toUtf8();
        m_run.write(what + ' ' + QByteArray::number(name.size()) + '\n' + name);
        // One deadline for the whole answer, however it trickles in.
        const QDeadlineTimer deadline(m_bounds.fileMs);
        QByteArray line;
        Got got = m_run.line(line, PdfTextAnswer::kLineBytes, deadline);
        if (got != Got::Ready)
            return ended(got);
        // Every count is checked against its cap before any memory is given.
        const QList<QByteArray> words = line.split(' ');
        const QByteArray flag = words.value(0);
        const qint64 previewBytes = words.size() == 3 ? PdfTextAnswer::count(words.at(1), PdfTextAnswer::kPreviewBytes) : -1;
        const qint64 textBytes = words.size() == 3 ? PdfTextAnswer::count(words.at(2), PdfTextAnswer::kTextBytes) : -1;
        if (previewBytes < 0 || textBytes < 0 || (flag != "0" && flag != "1")
            || (previewBytes > 0 && !what.contains('p')) || (textBytes > 0 && !what.contains('t')))
            return broken();
        QByteArray drawn;
        QByteArray words8;
        got = m_run.bytes(drawn, previewBytes, deadline);
        if (got == Got::Ready)
            got = m_run.bytes(words8, textBytes, deadline);
        if (got != Got::Ready)
            return ended(got);
        const bool isPlaceholder = flag == "1";
        if (what.contains('p') && !isPlaceholder && !isPreview(drawn))
            return broken();
        preview = isPlaceholder ? DocFiles::placeholderPng() : drawn;
        text = QString::fromUtf8(words8);
        if (placeholder)
            *placeholder = isPlaceholder;
        return Read;
    }

    Outcome broken()
    {
        m_run.kill();
        m_broken = true;
        return NoProgram;
    }

    Outcome ended(ChildProgram::Run::Got got)
    {
        using Got = ChildProgram::Run::Got;
        switch (got) {
        case Got::Cancelled:
            return Cancelled;
        case Got::Ended:
            // Ended of itself, not by a signal: the program does not work.
            if (m_run.endedItself())
                return broken();
            m_run.kill();
            return OverBound;
        case Got::Late:
            m_run.kill();
            return OverBound;
        case Got::Broken:
        case Got::Ready:
            break;
        }
        return broken();
    }

    const Bounds &m_bounds;
    ChildProgram::Run m_run;
    bool m_broken = false;
};

} // namespace

Bounds defaultBounds()
{
    Bounds bounds;
    bounds.program = PdfTextProcess::program();
    return bounds;
}

namespace {

// Says on `file` what the reading of its preview ("p") or its text ("t")
// came to; false when it was cancelled. A text over the bounds (a sound PDF
// of 200,000 pages) leaves the file its preview: it is shown and saved with
// its pages, without its text.
bool said(Picked &file, BoundedReads::Outcome outcome, const QByteArray &what)
{
    switch (outcome) {
    case BoundedReads::Read:
        return true;
    case BoundedReads::OverBound:
        if (what == "t") {
            DocFiles::markTextOverBound(file.path);
            file.textOverBound = true;
        } else {
            DocFiles::markOverBound(file.path);
            file.overBound = true;
            file.preview = DocFiles::placeholderPng();
        }
        break;
    case BoundedReads::Cancelled:
        file.text.clear();
        return false;
    case BoundedReads::NoProgram:
        file.unread = true;
        file.preview = DocFiles::placeholderPng();
        break;
    }
    file.text.clear();
    return true;
}

} // namespace

QVector<Picked> read(const QStringList &paths, const QSet<QString> &listed, qint64 maxBytes,
                     const std::atomic<bool> &cancel, std::atomic<int> *done, const Bounds &bounds)
{
    QVector<Picked> picked;
    BoundedReads reads(bounds, cancel);
    int last = -1;
    for (const QString &path : paths) {
        if (cancel.load())
            return picked;
        Picked file;
        const QString native = path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        if (!native.isEmpty() && !listed.contains(native) && ScanType::accepts(native)) {
            file.path = native;
            file.found = DocFiles::examine(file.path, maxBytes);
            if (file.found.status == DocFiles::FileRead::Ok) {
                QString none;
                if (!said(file, reads.read(file.path, "p", file.preview, none), "p"))
                    return picked;
                last = int(picked.size());
            }
        }
        picked.append(file);
        if (done)
            ++*done;
    }
    if (last < 0 || picked[last].overBound || picked[last].unread)
        return picked;
    Picked &file = picked[last];
    QByteArray none;
    said(file, reads.read(file.path, "t", none, file.text), "t");
    return picked;
}

QString text(const QString &path, const std::atomic<bool> &cancel, const Bounds &bounds)
{
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || DocFiles::isOverBound(path)
        || DocFiles::isTextOverBound(path) || DocFiles::examine(path).status != DocFiles::FileRead::Ok)
        return {};
    BoundedReads reads(bounds, cancel);
    QByteArray none;
    QString text;
    switch (reads.read(path, "t", none, text)) {
    case BoundedReads::Read:
        return text;
    case BoundedReads::OverBound:
        DocFiles::markTextOverBound(path);
        return {};
    case BoundedReads::Cancelled:
    case BoundedReads::NoProgram:
        break;
    }
    return {};
}

Preview preview(const QString &path, const std::atomic<bool> &cancel, const Bounds &bounds)
{
    Preview made;
    made.placeholder = true;
    made.bytes = DocFiles::placeholderPng();
    if (cancel.load())
        return {};
    // Nothing but a regular file reaches the program; one marked over the
    // bounds is not read again.
    if (DocFiles::examine(path).status != DocFiles::FileRead::Ok)
        return made;
    if (DocFiles::isOverBound(path)) {
        made.overBound = true;
        return made;
    }
    BoundedReads reads(bounds, cancel);
    QString none;
    QByteArray drawn;
    switch (reads.read(path, "p", drawn, none, &made.placeholder)) {
    case BoundedReads::Read:
        made.bytes = drawn;
        return made;
    case BoundedReads::OverBound:
        DocFiles::markOverBound(path);
        made.overBound = true;
        return made;
    case BoundedReads::Cancelled:
        return {};
    case BoundedReads::NoProgram:
        break;
    }
    made.placeholder = true;
    made.unread = true;
    return made;
}

Warning placeholderWarning(const QStringList &files)
{
    if (files.isEmpty())
        return {};
    QStringList names;
    bool overBound = true;
    bool pictures = true;
    // A PDF that could be read within the bounds and still not be drawn:
    // the only one that may be locked by a password.
    bool pdfUnread = false;
    for (const QString &path : files) {
        names << QFileInfo(path).fileName();
        const bool over = DocFiles::isOverBound(path);
        const bool pdf = ScanType::typeName(path) == QLatin1String("application/pdf");
        overBound = overBound && over;
        pictures = pictures && !pdf;
        pdfUnread = pdfUnread || (pdf && !over);
    }
    const Languages::Text title = pdfUnread ? Languages::Cons_PreviewError
                                  : pictures ? Cons_PictureUnreadable
                                             : Cons_OverBoundTitle;
    // Files too large to read are said so, not taken for locked ones.
    return {Languages::text(title), names.join(QStringLiteral(", ")) + QStringLiteral("\r")
                                        + Languages::text(overBound ? Cons_OverBound : Languages::Cons_PreviewError1)};
}

} // namespace PickedFiles
