// The main window's share of copying records into another archive file.

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include "app/app.h"
#include "archive/archivecheck.h"
#include "archive/archivenames.h"
#include "archive/database.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "mainwindow/main.h"
#include "output/copyto.h"

namespace {

// The progress of a copy: a small application-modal panel with the target's
// name and a bar over the rows treated. It appears only when the copy lasts,
// has no button, and the copy cannot be left half-done from it.
class CopyProgress : public QDialog
{
public:
    CopyProgress(QWidget *over, const QString &target, int rows, const std::atomic<int> *done)
        : QDialog(over, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_done(done)
    {
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(Languages::Cons_CopyTo());
        setFixedSize(420, 92);
        DialogParts::label(this, Languages::Cons_CopyTo() + QLatin1Char(' ') + target, DialogParts::pixelFont(13),
                           Qt::AlignLeft | Qt::AlignVCenter, QRect(20, 16, 380, 22));
        m_bar = new QProgressBar(this);
        m_bar->setGeometry(20, 50, 380, 20);
        m_bar->setRange(0, std::max(rows, 1));
        m_poll.setInterval(100);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            m_bar->setValue(m_done->load());
            if (!isVisible() && m_clock.elapsed() >= 700)
                show();
        });
        m_clock.start();
        m_poll.start();
    }

protected:
    // Escape does not close it: the copy ends by itself.
    void reject() override {}

private:
    const std::atomic<int> *m_done;
    QProgressBar *m_bar = nullptr;
    QTimer m_poll;
    QElapsedTimer m_clock;
};

} // namespace

QString Main::SubCopyItemsTo(const QString &target)
{
    // The run's moment is taken before anything else, the check included.
    const QDateTime now = QDateTime::currentDateTime();
    const QString file = CopyTo::targetFile(App::DBPath, target);
    if (!SubDBCheckVersion(file)) {
        // Only a sound file of an earlier version wants opening to be raised;
        // any other refusal names its own cause.
        const ArchiveCheck::Result checked = ArchiveCheck::examine(file);
        return checked.usable() ? Languages::Cons_VersError()
                                : ArchiveCheck::reason(checked, ArchiveNames::baseName(QFileInfo(file).fileName()));
    }

    CopyTo::Request request;
    request.now = now;
    request.book = Var_Book;
    for (qint64 row = 0; row < BVListItems->ListCount(); ++row)
        if (BVListItems->Selected(row))
            request.rows.append({BVListItems->Cell(row, DocRow::CellFolder), BVListItems->Cell(row, DocRow::CellID)});
    std::atomic<int> done{0};
    request.done = &done;

    // The open archive is read through a connection of the run's own, so
    // the window's thread goes on drawing while the copy runs.
    const QString sourceFile = db->DatabaseFile();
    CopyTo::Result result;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        Database source(sourceFile);
        source.setReadOnly(true);
        Database targetDb(file);
        result = CopyTo::run(source, targetDb, request);
    }));
    CopyProgress progress(this, ArchiveNames::baseName(QFileInfo(file).fileName()), int(request.rows.size()), &done);
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The user's clicks and keys wait until the copy has ended, as they would
    // for any command that holds the window.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    return result.ok ? QStringLiteral("OK") : result.error;
}

void Main::CopyTo_Action(const QString &target)
{
    const QString result = SubCopyItemsTo(target);
    if (result == QLatin1String("OK"))
        BVMsg::Ok(Languages::Cons_CopyToOK(),
                  ArchiveNames::baseName(settings.LastOpenDB) + QStringLiteral(" -> ")
                      + ArchiveNames::baseName(QFileInfo(target).fileName()));
    else
        BVMsg::Error(Languages::Cons_Error(), result);
}
