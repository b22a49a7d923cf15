/*
 * Lets the user print the selected records or open them in the viewer. Opening the window empties
 * the Print folder under the caches on a worker, reads the stored page setup to show the printer
 * and to allow Print, and sizes the two texts to the message. Print and Open both go through
 * runCopies. It waits for that emptying, then copies the records' files aside on the same worker
 * through a connection of its own; for three records or more a 100 ms timer moves the bar from a
 * shared atomic counter. Print then passes each copy to lp inside the job, while Open hands the
 * copies to the viewer. The page-setup dialog asks the print system on its own worker and gives
 * back the choice, which askAndStorePageSetup writes to the setup file.
 */
#include "output/winprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "app/app.h"
#include "app/cachescleanup.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "archive/fileerrors.h"
#include "doclist/doclistport.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "output/outputcontroller.h"
#include "output/printsystem.h"
#include "output/printcopies.h"
#include "platform/fileops.h"
#include "platform/processrunner.h"
#include "viewer/viewstore.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"

namespace {

// The designed window and the designed places of its two texts.
constexpr int kPrintWidth = 500;
// Designed height; placeTexts adds the extra height the texts need on top of it.
constexpr int kPrintHeight = 275;
// The message starts here and the info text starts right below it; textPlaces only ever grows
// these heights and never shrinks them.
constexpr int kMessageTop = 20;
constexpr int kMessageHeight = 55;
constexpr int kInfoHeight = 58;

// A single hook kept for the whole program, created on first use. When it is empty,
// askAndStorePageSetup shows the real PageSetupDialog instead.
WinPrint::PageSetupAsk &pageSetupAsk()
{
    static WinPrint::PageSetupAsk ask;
    return ask;
}

} // namespace

// Empty when no caches path is known; otherwise the Print sub-folder, e.g. CachesPath "/c" gives
// "/c/Print".
QString WinPrint::printFolder()
{
    return App::CachesPath.isEmpty() ? QString() : QDir(App::CachesPath).filePath(QStringLiteral("Print"));
}

void WinPrint::showCopyError(const DialogOwner &owner, const QString &path, int code)
{
    // The message shows the path in native separators, then a carriage-return line break, then the
    // text for the code.
    BVMsg::Error(FileErrors::title(code), QDir::toNativeSeparators(path) + u'\r' + FileErrors::text(code), owner);
}

void WinPrint::showUnreadable(const DialogOwner &owner, const QStringList &labels, const QList<qint64> &unreadable,
                              const QString &error)
{
    // At most ten labels are listed, then an ellipsis: 12 unreadable gives 10 labels and "…".
    // Entries of unreadable are indexes into labels; value() yields an empty line for an index
    // outside it.
    constexpr qsizetype kShown = 10;
    QStringList lines{Languages::text(Cons_Unreadable)};
    for (qsizetype i = 0; i < std::min(unreadable.size(), kShown); ++i)
        lines << labels.value(unreadable[i]);
    if (unreadable.size() > kShown)
        lines << QStringLiteral("…");
    if (!error.isEmpty())
        lines << QString() << error;
    BVMsg::Warning(Languages::text(Languages::Cons_Error), lines.join(QLatin1Char('\r')), owner);
}

// Event_Open runs before exec so the place, message and sizes are set before the window shows;
// exec blocks until the window closes.
void WinPrint::Open(OutputController &main)
{
    // A closed window is discarded: the next opening starts afresh.
    WinPrint window(main);
    window.Event_Open();
    window.exec();
}

WinPrint::WinPrint(OutputController &main) : Owned(main.shell.dialogOwner()), m_main(main)
{
    // Window-modal over an owner widget, else modal for the whole application.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kPrintWidth, kPrintHeight);
    setWindowTitle(Languages::text(Languages::Cons_Print));
    using DialogParts::button;
    using DialogParts::label;
    using DialogParts::pixelFont;
    const QFont system = pixelFont(13);
    const QFont small = pixelFont(11);
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;

    // Stays disabled until SubReadPageSetup finds a printer in the setup file.
    ButtonPrint = button(this, Languages::text(Languages::Cons_Print), QRect(380, 235, 100, 20));
    ButtonPrint->setDefault(true);
    ButtonPrint->setEnabled(false);
    CanvasIcon = new RetinaCanvas(this);
    CanvasIcon->setBackdrop(Pictures::PicPrinter());
    CanvasIcon->setGeometry(20, 20, 64, 64);
    CanvasIcon->setFocusPolicy(Qt::NoFocus);
    ButtonCancel = button(this, Languages::text(Languages::Cons_Cancel), QRect(156, 235, 100, 20));
    LabelMsg = label(this, Languages::lineBreaks(Languages::text(Cons_Msg)), pixelFont(13, true), topLeft,
                     QRect(96, kMessageTop, 384, kMessageHeight));
    LabelMsg->setWordWrap(true);
    LabelInfo = label(this, Languages::lineBreaks(Languages::text(Cons_Info)), small, topLeft,
                      QRect(96, kMessageTop + kMessageHeight, 384, kInfoHeight));
    LabelInfo->setWordWrap(true);
    LabelPrinter = label(this, Languages::text(Cons_ActualPrinter), system, Qt::AlignLeft | Qt::AlignVCenter,
                         QRect(96, 140, 384, 20));
    ButtonOpen = button(this, Languages::text(Cons_Open), QRect(268, 235, 100, 20));
    CheckAutoFit = new QCheckBox(Languages::text(Cons_FitToPage), this);
    CheckAutoFit->setFont(small);
    CheckAutoFit->setGeometry(96, 195, 384, 20);
    CheckAutoFit->setChecked(true);
    ProgressPrint = new QProgressBar(this);
    ProgressPrint->setGeometry(20, 235, 124, 20);
    ProgressPrint->setRange(0, 100);
    ProgressPrint->setValue(0);
    ProgressPrint->setTextVisible(false);
    ProgressPrint->hide();
    // Shows the stored printer or the no-printer text. It takes no focus, so tabbing moves only
    // through the four controls ordered below.
    ButtonSelectPrinter = button(this, Languages::text(Cons_NoPrinter), QRect(96, 160, 378, 22));
    ButtonSelectPrinter->setFont(small);
    ButtonSelectPrinter->setFocusPolicy(Qt::NoFocus);
    setTabOrder(ButtonPrint, ButtonCancel);
    setTabOrder(ButtonCancel, ButtonOpen);
    setTabOrder(ButtonOpen, CheckAutoFit);

    connect(ButtonPrint, &QPushButton::clicked, this, &WinPrint::ButtonPrint_Action);
    connect(ButtonCancel, &QPushButton::clicked, this, &WinPrint::ButtonCancel_Action);
    connect(ButtonOpen, &QPushButton::clicked, this, &WinPrint::ButtonOpen_Action);
    connect(CheckAutoFit, &QCheckBox::toggled, this, &WinPrint::CheckAutoFit_Action);
    connect(ButtonSelectPrinter, &QPushButton::clicked, this, &WinPrint::ButtonSelectPrinter_Action);
    // One worker serves both the emptying of the folder and each copy run. The poll timer is
    // connected anew for each run in runCopies.
    m_copies = new Worker(this);
    m_progressPoll = new QTimer(this);
    m_progressPoll->setInterval(100);
}

WinPrint::~WinPrint() = default;

// One record gives the singular text; any other count, 0 included, fills every "$$" of the plural
// text, e.g. 3 turns each "$$" into "3".
QString WinPrint::messageText(qint64 selected, const QString &lang)
{
    if (selected == 1)
        return Languages::text(Cons_Msg, lang);
    return Languages::fillEvery(Languages::text(Cons_Msgs, lang), u"$$", QString::number(selected));
}

// Each text gets at least its designed height, and shift is the total growth. For example, needs
// of 70 and 40 give messageHeight 70, infoTop 90, infoHeight 58 and shift 15. Because of the max
// calls, shift is never negative.
WinPrint::TextPlaces WinPrint::textPlaces(int messageNeeds, int infoNeeds)
{
    TextPlaces places;
    places.messageHeight = std::max(kMessageHeight, messageNeeds);
    places.infoTop = kMessageTop + places.messageHeight;
    places.infoHeight = std::max(kInfoHeight, infoNeeds);
    places.shift = places.messageHeight - kMessageHeight + places.infoHeight - kInfoHeight;
    return places;
}

void WinPrint::placeTexts()
{
    // heightForWidth gives the wrapped height of each label at its fixed width.
    const TextPlaces places =
        textPlaces(LabelMsg->heightForWidth(LabelMsg->width()), LabelInfo->heightForWidth(LabelInfo->width()));
    LabelMsg->setGeometry(LabelMsg->x(), kMessageTop, LabelMsg->width(), places.messageHeight);
    LabelInfo->setGeometry(LabelInfo->x(), places.infoTop, LabelInfo->width(), places.infoHeight);
    // Tops are the designed ones rather than the current positions, so calling placeTexts again
    // moves nothing further.
    const std::pair<QWidget *, int> below[] = {{LabelPrinter, 140}, {ButtonSelectPrinter, 160}, {CheckAutoFit, 195},
                                               {ProgressPrint, 235}, {ButtonCancel, 235},        {ButtonOpen, 235},
                                               {ButtonPrint, 235}};
    for (const auto &[control, top] : below)
        control->move(control->x(), top + places.shift);
    setFixedSize(kPrintWidth, kPrintHeight + places.shift);
}

// Centred horizontally, and 100 above the vertical centre. Each sum is computed with fractions and
// then truncated toward zero: over (100, 100, 1096 x 680) a 500 x 275 window goes to (398, 202);
// over (0, 0, 501 x 76) it goes to (0, -199).
QPoint WinPrint::placement(const QRect &main, const QSize &window)
{
    const double left = main.left() + (main.width() - window.width()) / 2.0;
    const double top = main.top() - 100 + (main.height() - window.height()) / 2.0;
    return QPoint(int(left), int(top));
}

// One ID per row in selection order, so position i matches selectedLabels(rows)[i].
QStringList WinPrint::selectedIds(const QVector<DocListPort::SelectedRow> &rows)
{
    QStringList ids;
    for (const DocListPort::SelectedRow &row : rows)
        ids.append(row.cells[DocRow::CellID]);
    return ids;
}

// Joins the trimmed, non-empty company, reference and date with ", ", e.g. "X" and "" and "Y" give
// "X, Y". When all three are empty, the label is "#" followed by the trimmed ID.
QStringList WinPrint::selectedLabels(const QVector<DocListPort::SelectedRow> &rows)
{
    QStringList labels;
    for (const DocListPort::SelectedRow &row : rows) {
        QStringList parts;
        for (const DocRow::Cell cell : {DocRow::CellCompany, DocRow::CellReference, DocRow::CellDate})
            if (!row.cells[cell].trimmed().isEmpty())
                parts << row.cells[cell].trimmed();
        labels << (parts.isEmpty() ? QLatin1Char('#') + row.cells[DocRow::CellID].trimmed()
                                   : parts.join(QStringLiteral(", ")));
    }
    return labels;
}

// Setting an empty function brings back the real dialog.
void WinPrint::setPageSetupAsk(PageSetupAsk ask) { pageSetupAsk() = std::move(ask); }

// Returns true only when a setup was chosen and written as UTF-8. A cancel, an unknown setup path
// or a write error returns false; a write error is also shown to the user.
bool WinPrint::askAndStorePageSetup(const DialogOwner &owner)
{
    std::optional<PrintJob::PageSetup> chosen;
    if (pageSetupAsk()) {
        chosen = pageSetupAsk()();
    } else {
        PageSetupDialog dialog(owner);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.pageSetup();
    }
    if (!chosen)
        return false;
    const QString path = PrintJob::setupFilePath(App::AppPath);
    if (path.isEmpty())
        return false;
    const int code = FileOps::writeFile(path, PrintJob::pageSetupText(*chosen).toUtf8());
    if (code != FileOps::NoError) {
        showCopyError(owner, path, code);
        return false;
    }
    return true;
}

void WinPrint::Event_Open()
{
    // The window is placed over the main window only when that window is shown; otherwise it keeps
    // its default place.
    if (m_main.shell.windowShown())
        move(placement(m_main.shell.windowGeometry(), size()));
    const qint64 selected = m_main.ports.docList->selectedCount();
    LabelMsg->setText(Languages::lineBreaks(messageText(selected)));
    placeTexts();
    // With 33 or more selected records, Open stays disabled for this opening.
    if (selected > 32)
        ButtonOpen->setEnabled(false);
    {
        // Blocked so that loading the setting does not run CheckAutoFit_Action and write the same
        // value back.
        const QSignalBlocker quiet(CheckAutoFit);
        CheckAutoFit->setChecked(m_main.m_settings.AutoFitToPrint);
    }
    SubReadPageSetup();
    // The earlier copies may be a hundred megabytes each.
    m_emptied = false;
    // m_emptied is cleared before the job starts. The finish callback sets it and runs, once, a
    // request that arrived in the meantime; exchange clears the request so it cannot run twice.
    // The emptying always reports true, and that value is ignored.
    m_copies->start(
        [folder = printFolder()](const Worker::Cancel &) {
            CachesCleanup::emptyOrMakeFolder(folder);
            return true;
        },
        [this](bool) {
            m_emptied = true;
            if (const auto run = std::exchange(m_afterEmptied, {}))
                run();
        });
}

void WinPrint::ButtonPrint_Action()
{
    // A call while Print is disabled, such as before a printer is known or during a run, does
    // nothing.
    if (!ButtonPrint->isEnabled())
        return;
    SubPrint();
}

void WinPrint::ButtonCancel_Action()
{
    // The worker is cancelled and the poll stopped before closing, so no finish callback or timer
    // tick reaches a window that is going away.
    m_copies->cancel();
    m_progressPoll->stop();
    QDialog::reject();
}

// Escape goes through the same path as Cancel.
void WinPrint::reject() { ButtonCancel_Action(); }

void WinPrint::ButtonOpen_Action()
{
    if (!ButtonOpen->isEnabled())
        return;
    SubOpenDoc();
}

void WinPrint::CheckAutoFit_Action()
{
    // Written at each toggle, so the choice is kept even when nothing is printed.
    m_main.m_settings.AutoFitToPrint = CheckAutoFit->isChecked();
}

void WinPrint::ButtonSelectPrinter_Action() { SubSetPageSetup(); }

QString WinPrint::SubReadXMLKey(const QString &text, const QString &key) { return PrintJob::SubReadXMLKey(text, key); }

void WinPrint::SubReadPageSetup()
{
    // Print is allowed only when the file names a printer.
    const QString text = PrintJob::readSetupFile(PrintJob::setupFilePath(App::AppPath));
    const QString printer = SubReadXMLKey(text, PrintJob::printerKey());
    ButtonSelectPrinter->setText(printer.isEmpty() ? Languages::text(Cons_NoPrinter)
                                                   : PrintJob::printerCaption(printer));
    ButtonPrint->setEnabled(!printer.isEmpty());
}

void WinPrint::SubSetPageSetup()
{
    // The file is reread whether or not a setup was stored, so the button shows what is actually
    // on disk.
    askAndStorePageSetup(m_main.shell.dialogOwner());
    SubReadPageSetup();
}

bool WinPrint::startProgress(qint64 records)
{
    // Below three records no bar is shown and the caller does not poll. Otherwise the range is 0
    // to records - 1, e.g. 5 records gives 0..4; repaint draws it at once.
    if (records < 3)
        return false;
    ProgressPrint->setVisible(true);
    ProgressPrint->setRange(0, int(records - 1));
    ProgressPrint->setValue(0);
    ProgressPrint->repaint();
    return true;
}

void WinPrint::setProgress(qint64 value)
{
    ProgressPrint->setValue(int(value));
    ProgressPrint->repaint();
}

void WinPrint::SubPrint()
{
    // Both buttons are disabled first, so a second click cannot start another run.
    ButtonOpen->setEnabled(false);
    ButtonPrint->setEnabled(false);
    // The file as it is now decides: it may have changed since the window opened.
    const QString text = PrintJob::readSetupFile(PrintJob::setupFilePath(App::AppPath));
    // With no setup file text, the window closes without printing.
    if (text.isEmpty()) {
        accept();
        return;
    }
    const QStringList options = PrintJob::lpOptions(PrintJob::readPageSetup(text), CheckAutoFit->isChecked());
    // lp runs in the run's job, each page within its limit; a print server
    // that does not answer stops the run there. Cancel stops lp too.
    runCopies(
        PrintCopies::Naming::Numbered,
        [options](const QStringList &copies, const Worker::Cancel &cancel) {
            QStringList failures;
            const QString lp = QStringLiteral("lp");
            // The loop checks cancel before each copy. A timeout reports this copy as an
            // unanswered server and every later copy as not sent, then stops. Any other failure
            // that is not a cancellation is recorded with lp's own message.
            for (qsizetype i = 0; i < copies.size() && !cancel; ++i) {
                const QString name = QFileInfo(copies[i]).fileName();
                const auto result = ProcessRunner::run(lp, PrintJob::lpArguments(options, copies[i]),
                                                       PrintSystem::PrintLimitMs, ProcessRunner::AtLimit::Stop, &cancel);
                if (result.timedOut) {
                    failures.append(name + QStringLiteral(" : ") + PrintSystem::serverSilent(lp));
                    for (qsizetype j = i + 1; j < copies.size(); ++j)
                        failures.append(QFileInfo(copies[j]).fileName() + QStringLiteral(" : ")
                                        + Languages::text(PrintSystem::Cons_NotSent));
                    break;
                }
                if (!result.ok() && !result.cancelled)
                    failures.append(name + QStringLiteral(": ") + result.message(lp));
            }
            return failures;
        },
        [this](const QStringList &, const QStringList &failures) {
            // The window then closes in runCopies whether or not a message was shown.
            if (failures.isEmpty())
                return;
            // One message for the run, the first lines of what lp said.
            const qsizetype shown = std::min<qsizetype>(failures.size(), 10);
            QString text = failures.mid(0, shown).join(QLatin1Char('\r'));
            if (shown < failures.size())
                text += QStringLiteral("\r…");
            BVMsg::Warning(Languages::text(Languages::Cons_Error), text, m_main.shell.dialogOwner());
        });
}

void WinPrint::SubOpenDoc()
{
    // No in-job step runs here; the finish hands each copy, named from its stored file name first,
    // to the viewer.
    runCopies(PrintCopies::Naming::StoredFirst, {}, [](const QStringList &copies, const QStringList &) {
        for (const QString &path : copies)
            ViewStore::openFile(path);
    });
}

void WinPrint::runCopies(PrintCopies::Naming naming, InJob inJob, HandOn handOn)
{
    // Until the folder has been emptied, the request is kept and replayed with the same arguments.
    // A second request in that time replaces the first.
    if (!m_emptied) {
        m_afterEmptied = [this, naming, inJob, handOn] { runCopies(naming, inJob, handOn); };
        return;
    }
    const QVector<DocListPort::SelectedRow> rows = m_main.ports.docList->selectedRows();
    const QStringList ids = selectedIds(rows);
    const QStringList labels = selectedLabels(rows);
    // The bar is shown before the session is checked; if the session cannot open, the window
    // simply closes.
    const bool progress = startProgress(ids.size());
    if (!m_main.session->open()) {
        accept();
        return;
    }
    // Written by copyAside on the worker and read by the poll timer on the GUI thread; both
    // lambdas share ownership so it outlives either one.
    auto done = std::make_shared<std::atomic<int>>(0);
    // Drops every connection left from an earlier run, so only this run's counter drives the bar.
    m_progressPoll->disconnect();
    if (progress) {
        connect(m_progressPoll, &QTimer::timeout, this, [this, done] { setProgress(done->load()); });
        m_progressPoll->start();
    }
    PrintCopies::Run run;
    run.folder = printFolder();
    run.naming = naming;
    // The pages are read through a connection of the run's own; the run
    // goes with the window, at the latest, cancelled and waited for.
    struct Copied
    {
        Result<PrintCopies::Copies> copies;
        QStringList told;
    };
    m_copies->start(
        [reader = m_main.session->workerConnection(), ids, run, done, inJob](const Worker::Cancel &cancel) {
            Copied copied{PrintCopies::copyAside(*reader, ids, run, *done, cancel), {}};
            // The in-job step runs only when the copy succeeded, a step was given and no cancel
            // came.
            if (copied.copies && inJob && !cancel)
                copied.told = inJob(copied.copies->paths, cancel);
            return copied;
        },
        [this, labels, progress, done, handOn](const Copied &copied) {
            // Stops the poll first, then sets the final count so the bar ends where the copying
            // ended.
            m_progressPoll->stop();
            if (progress)
                setProgress(done->load());
            const Result<PrintCopies::Copies> &outcome = copied.copies;
            // If the copy fails, its text is shown as the path with the code's message, and the
            // window stays open.
            if (!outcome) {
                showCopyError(m_main.shell.dialogOwner(), outcome.error().text, outcome.error().code);
                return;
            }
            // The unreadable records are reported, but the copies that were made are still handed
            // on.
            if (!outcome->unreadable.isEmpty()) {
                showUnreadable(m_main.shell.dialogOwner(), labels, outcome->unreadable, outcome->readError);
                // A quit that came during the message ends the run there.
                if (m_main.shell.sessionClosing())
                    return;
            }
            handOn(outcome->paths, copied.told);
            accept();
        });
}

// ---------------------------------------------------------------------------
// The page-setup dialog

PageSetupDialog::PageSetupDialog(const DialogOwner &owner) : Owned(owner)
{
    // Lets the user pick a printer, paper, orientation and scale, which pageSetup returns as one
    // PrintJob::PageSetup.
    setWindowTitle(Languages::text(Cons_PageSetup));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(420, 215);
    using DialogParts::label;
    const QFont system = DialogParts::pixelFont(13);
    const QFont small = DialogParts::pixelFont(11);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    label(this, Languages::text(Cons_Printer), system, right, QRect(10, 20, 120, 22));
    PopupPrinter = new QComboBox(this);
    PopupPrinter->setFont(system);
    PopupPrinter->setGeometry(140, 20, 260, 22);
    LabelProblem = label(this, QString(), small, Qt::AlignLeft | Qt::AlignTop, QRect(140, 44, 260, 26));
    LabelProblem->setWordWrap(true);
    label(this, Languages::text(Cons_Paper), system, right, QRect(10, 72, 120, 22));
    PopupPaper = new QComboBox(this);
    PopupPaper->setFont(system);
    PopupPaper->setGeometry(140, 72, 260, 22);
    label(this, Languages::text(Cons_Orientation), system, right, QRect(10, 104, 120, 22));
    RadioPortrait = new QRadioButton(Languages::text(Cons_Portrait), this);
    RadioPortrait->setFont(system);
    RadioPortrait->setGeometry(140, 104, 120, 22);
    RadioLandscape = new QRadioButton(Languages::text(Cons_Landscape), this);
    RadioLandscape->setFont(system);
    RadioLandscape->setGeometry(270, 104, 130, 22);
    // Portrait by default; pageSetup gives "2" for landscape and "1" otherwise.
    RadioPortrait->setChecked(true);
    label(this, Languages::text(Cons_Scale), system, right, QRect(10, 136, 120, 22));
    FieldScale = new QSpinBox(this);
    FieldScale->setFont(system);
    FieldScale->setGeometry(140, 136, 90, 22);
    // A percentage from 1 to 400, 100 by default, converted by PrintJob::scalingFactor.
    FieldScale->setRange(1, 400);
    FieldScale->setValue(100);
    FieldScale->setSuffix(QStringLiteral(" %"));
    ButtonCancel = DialogParts::button(this, Languages::text(Languages::Cons_Cancel), QRect(196, 178, 100, 20));
    ButtonOK = DialogParts::button(this, QStringLiteral("OK"), QRect(308, 178, 100, 20));
    ButtonOK->setDefault(true);

    // The print system is asked aside: the dialog shows at once, and its
    // lists fill when the answers come (a silent server is told then).
    m_reads = new Worker(this);
    // The lists and OK stay disabled until the first answer fills them.
    PopupPrinter->setEnabled(false);
    PopupPaper->setEnabled(false);
    ButtonOK->setEnabled(false);
    LabelProblem->setText(Languages::text(PrintSystem::Cons_Looking));
    m_reads->start(
        [](const Worker::Cancel &cancel) {
            Found found;
            found.printers = PrintSystem::printers(&cancel);
            found.papers = found.printers.standard.isEmpty() || cancel
                               ? PrintSystem::commonPapers()
                               : PrintSystem::papers(found.printers.standard, &cancel, &found.problem);
            if (!found.printers.problem.isEmpty())
                found.problem = found.printers.problem;
            return found;
        },
        [this](const Found &found) { showPrinters(found); });

    connect(PopupPrinter, &QComboBox::currentIndexChanged, this, &PageSetupDialog::PopupPrinter_Change);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PageSetupDialog::showPrinters(const Found &found)
{
    {
        // Blocked so that filling the list does not trigger PopupPrinter_Change and a second paper
        // query. A standard printer missing from the list gives index -1, which leaves no
        // selection.
        const QSignalBlocker quiet(PopupPrinter);
        PopupPrinter->clear();
        PopupPrinter->addItems(found.printers.names);
        PopupPrinter->setCurrentIndex(int(found.printers.names.indexOf(found.printers.standard)));
    }
    PopupPrinter->setEnabled(!found.printers.names.isEmpty());
    // OK is allowed only when at least one printer was found.
    ButtonOK->setEnabled(!found.printers.names.isEmpty());
    showPapers(found.papers, found.problem);
}

void PageSetupDialog::showPapers(const PrintSystem::Papers &offered, const QString &problem)
{
    // The problem line is hidden when there is nothing to tell.
    LabelProblem->setText(problem);
    LabelProblem->setVisible(!problem.isEmpty());
    PopupPaper->clear();
    PopupPaper->addItems(offered.names);
    // A standard paper missing from the list gives index -1, which leaves no paper selected.
    PopupPaper->setCurrentIndex(int(offered.names.indexOf(offered.standard)));
    PopupPaper->setEnabled(true);
}

void PageSetupDialog::PopupPrinter_Change()
{
    const QString printer = PopupPrinter->currentText();
    // With no printer, the common papers are shown at once, with no problem text.
    if (printer.isEmpty()) {
        showPapers(PrintSystem::commonPapers(), QString());
        return;
    }
    // A newer choice drops the answer for an older one.
    PopupPaper->setEnabled(false);
    m_reads->start(
        [printer](const Worker::Cancel &cancel) {
            Found found;
            found.papers = PrintSystem::papers(printer, &cancel, &found.problem);
            return found;
        },
        [this](const Found &found) { showPapers(found.papers, found.problem); });
}

PrintJob::PageSetup PageSetupDialog::pageSetup() const
{
    // Printer and paper are the shown texts, which may be empty when a list has no selection.
    return PrintJob::PageSetup{PopupPrinter->currentText(), PopupPaper->currentText(),
                               RadioLandscape->isChecked() ? QStringLiteral("2") : QStringLiteral("1"),
                               PrintJob::scalingFactor(FieldScale->value())};
}

