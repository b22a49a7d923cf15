#include "intake/pickedfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <memory>

#include "app/bvmodule.h"
#include "intake/pdftextprocess.h"
#include "intake/scantype.h"

namespace PickedFiles {

namespace {

// How often a wait for the program looks at the cancel.
constexpr int kWaitStepMs = 50;
constexpr int kStartMs = 30000;
constexpr int kEndMs = 3000;

// The files read by the program, one after another; a file over the bounds
// ends the program, the next file starts another.
class BoundedReads
{
public:
    enum Outcome { Read, OverBound, Cancelled, NoProgram };

    BoundedReads(const Bounds &bounds, const std::atomic<bool> &cancel) : m_bounds(bounds), m_cancel(cancel) {}
    ~BoundedReads()
    {
        if (!m_process)
            return;
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(kEndMs))
            kill();
    }
    BoundedReads(const BoundedReads &) = delete;
    BoundedReads &operator=(const BoundedReads &) = delete;

    Outcome read(const QString &path, const QByteArray &what, QByteArray &preview, QString &text,
                 bool *placeholder = nullptr)
    {
        if (m_bounds.program.isEmpty() || m_broken)
            return NoProgram;
        if (!m_process && !start())
            return NoProgram;
        const QByteArray name = path.toUtf8();
        m_process->write(what + ' ' + QByteArray::number(name.size()) + '\n' + name);
        QElapsedTimer spent;
        spent.start();
        Outcome got = wait(spent, -1);
        if (got != Read)
            return got;
        const QList<QByteArray> sizes = m_process->readLine().trimmed().split(' ');
        const qint64 previewBytes = sizes.size() == 3 ? sizes.at(1).toLongLong() : -1;
        const qint64 textBytes = sizes.size() == 3 ? sizes.at(2).toLongLong() : -1;
        if (previewBytes < 0 || textBytes < 0) {
            kill();
            m_broken = true;
            return NoProgram;
        }
        got = wait(spent, previewBytes + textBytes);
        if (got != Read)
            return got;
        preview = sizes.at(0) == "1" ? DocFiles::placeholderPng() : m_process->read(previewBytes);
        if (sizes.at(0) == "1")
            m_process->read(previewBytes);
        text = QString::fromUtf8(m_process->read(textBytes));
        if (placeholder)
            *placeholder = sizes.at(0) == "1";
        return Read;
    }

private:
    bool start()
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        boundTextProgram(*m_process, m_bounds.memoryBytes);
        m_process->start(m_bounds.program, {QStringLiteral("--files")});
        if (m_process->waitForStarted(kStartMs))
            return true;
        m_process.reset();
        m_broken = true;
        return false;
    }

    void kill()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(kEndMs);
        m_process.reset();
    }

    // Waits for the answer's line (bytes < 0) or for that many bytes.
    Outcome wait(const QElapsedTimer &spent, qint64 bytes)
    {
        const auto arrived = [&] {
            return bytes < 0 ? m_process->canReadLine() : m_process->bytesAvailable() >= bytes;
        };
        while (!arrived()) {
            if (m_cancel.load()) {
                kill();
                return Cancelled;
            }
            if (spent.elapsed() >= m_bounds.fileMs) {
                kill();
                return OverBound;
            }
            if (!m_process->waitForReadyRead(kWaitStepMs) && m_process->state() == QProcess::NotRunning
                && !arrived()) {
                // Ended of itself, not by a signal: the program does not work.
                const bool endedItself = m_process->exitStatus() == QProcess::NormalExit;
                m_process.reset();
                m_broken = endedItself;
                return endedItself ? NoProgram : OverBound;
            }
        }
        return Read;
    }

    const Bounds &m_bounds;
    const std::atomic<bool> &m_cancel;
    std::unique_ptr<QProcess> m_process;
    bool m_broken = false;
};

} // namespace

Bounds defaultBounds()
{
    Bounds bounds;
    bounds.program = PdfTextProcess::program();
    return bounds;
}

QVector<Picked> read(const QStringList &paths, const QSet<QString> &listed, qint64 maxBytes,
                     const std::atomic<bool> &cancel, std::atomic<int> *done, const Bounds &bounds)
{
    QVector<Picked> picked;
    BoundedReads reads(bounds, cancel);
    const auto overBound = [](Picked &file) {
        DocFiles::markOverBound(file.path);
        file.overBound = true;
        file.preview = DocFiles::placeholderPng();
        file.text.clear();
    };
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
                switch (reads.read(file.path, "p", file.preview, none)) {
                case BoundedReads::Read:
                    break;
                case BoundedReads::OverBound:
                    overBound(file);
                    break;
                case BoundedReads::Cancelled:
                    return picked;
                case BoundedReads::NoProgram:
                    file.preview = DocFiles::makePreview(file.path);
                    break;
                }
                last = int(picked.size());
            }
        }
        picked.append(file);
        if (done)
            ++*done;
    }
    if (last < 0 || picked[last].overBound)
        return picked;
    Picked &file = picked[last];
    QByteArray none;
    switch (reads.read(file.path, "t", none, file.text)) {
    case BoundedReads::Read:
        break;
    case BoundedReads::OverBound:
        overBound(file);
        break;
    case BoundedReads::Cancelled:
        file.text.clear();
        break;
    case BoundedReads::NoProgram:
        file.text = BVModule::SubStringReplace(DocFiles::pdfText(file.path, &cancel));
        break;
    }
    return picked;
}

QString text(const QString &path, const std::atomic<bool> &cancel, const Bounds &bounds)
{
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || DocFiles::isOverBound(path)
        || DocFiles::examine(path).status != DocFiles::FileRead::Ok)
        return {};
    BoundedReads reads(bounds, cancel);
    QByteArray none;
    QString text;
    switch (reads.read(path, "t", none, text)) {
    case BoundedReads::Read:
        return text;
    case BoundedReads::OverBound:
        DocFiles::markOverBound(path);
        return {};
    case BoundedReads::Cancelled:
        return {};
    case BoundedReads::NoProgram:
        break;
    }
    return BVModule::SubStringReplace(DocFiles::pdfText(path, &cancel));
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
    switch (reads.read(path, "p", made.bytes, none, &made.placeholder)) {
    case BoundedReads::Read:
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
    made.bytes = DocFiles::makePreview(path, &made.placeholder);
    return made;
}

} // namespace PickedFiles
