/*
 * A dialog that exports the documents of the selected list rows into a chosen folder and then
 * writes summaries of them. SubExport takes a snapshot of the selection, folder names and headers
 * into a shared Job and hands its ExportRun to a Worker. The Worker steps the run off the window's
 * thread until it asks, ends, fails or is stopped. paused takes over on the window's thread: it
 * asks the overwrite question and resumes, or ends the run and restores the options, or on success
 * shows page 1 and shrinks the window step by step. While a run is on, Cancel and closing only set
 * the Job's stop flag.
 */
#include "output/winexport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/archiveport.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "kit/canvas.h"
#include "output/outputcontroller.h"
#include "output/exportnames.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "kit/windowcontrols.h"
#include "doclist/doclistport.h"
#include "navigation/navigationport.h"
#include "kit/pixelfont.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 540;
// The page panel starts here, below the title; a position inside the panel is the window's
// position less this.
constexpr int kPanelTop = 75;
// Bottom-anchored controls keep this distance from the window's bottom edge.
constexpr int kBottomGap = 40;
// How often the progress bar follows the run.
constexpr int kProgressMs = 50;

// The label is created as a child of `parent`, which owns it from then on.
QLabel *label(QWidget *parent, const QString &text, const QFont &font, const QRect &geometry,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setAlignment(align);
    l->setGeometry(geometry);
    return l;
}

// The pattern field: each typed key is offered to the window first.
class PatternField : public QLineEdit
{
public:
    // `refuse` is asked about each key that produces text; when it answers true, the key is
    // swallowed.
    PatternField(QWidget *parent, std::function<bool(const QString &)> refuse)
        : QLineEdit(parent), m_refuse(std::move(refuse))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys without text, such as arrows or Backspace, always reach the field.
        if (!event->text().isEmpty() && m_refuse(event->text())) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<bool(const QString &)> m_refuse;
};

} // namespace

// Shared through a shared_ptr by the window and the worker's lambda, so a Job the window has let
// go of lives on until the worker is done with it.
struct WinExport::Job
{
    // The run reads the archive through this connection of its own.
    std::shared_ptr<Database> reader;
    // The run reads through *reader. Because reader is declared first, it is destroyed after run.
    std::unique_ptr<ExportRun> run;
    QString folder;
    // The headers, words and rows that the summaries are written from.
    Infos infos;
    // It counts only while the opening it reads lasts.
    ArchiveSession::Ticket opening;
    // Set by the window: the run stops before its next page.
    std::atomic<bool> stop{false};
    // Records begun, for the progress bar.
    std::atomic<int> started{0};
};

// Where the worker left the run: a question, its end, a failure, a stop.
struct WinExport::Pause
{
    ExportRun::Status status = ExportRun::Status::Running;
    // The summaries' writing, once every record was exported.
    Result<void> summaries;
};

// Inside the main window the dialog is a window-modal sheet owned by it; otherwise it is an
// application-modal dialog of its own.
WinExport::WinExport(OutputController &main, bool withinMain) : Owned(withinMain ? main.shell.dialogOwner() : DialogOwner()), m_main(main)
{
    if (withinMain) {
        setWindowModality(Qt::WindowModal);
        setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    } else {
        setWindowModality(Qt::ApplicationModal);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    setWindowTitle(Languages::text(Cons_Export));
    // The size is fixed; after a finished export, TimerWinSize changes the height through
    // setFixedSize again.
    setFixedSize(kWidth, kHeight);
    createControls();
}

WinExport::~WinExport() = default;

void WinExport::createControls()
{
    const QFont system = DialogParts::pixelFont(13);
    const QFont small = DialogParts::pixelFont(11);

    CanvasAddTitle = new RetinaCanvas(this);
    CanvasAddTitle->setGeometry(20, 21, 48, 48);
    CanvasAddTitle->setBackdrop(Pictures::PicFolderExport());
    LabelTitle = label(this, Languages::text(Cons_ExportTitle), DialogParts::pixelFont(18, true), QRect(90, 20, 439, 35),
                       Qt::AlignLeft | Qt::AlignTop);
    LabelTitle->setWordWrap(true);
    LabelInfo = label(this, Languages::text(Cons_ExportTexte), small, QRect(90, 52, 439, 20));

    // Two pages: 0 holds the options and the run, 1 the confirmation after success.
    PagePanel1 = new PagePanel(2, this);
    PagePanel1->setGeometry(0, kPanelTop, kWidth, kHeight - kPanelTop);
    PagePanel1->fitPages();
    QWidget *options = PagePanel1->page(0);
    QWidget *done = PagePanel1->page(1);

    // Page 0; positions inside a group are the window's less the group's.
    GroupFolder = new QGroupBox(Languages::text(Cons_FolderExport), options);
    GroupFolder->setFont(system);
    // Window y 80 less kPanelTop puts the group at y 5 on the page.
    GroupFolder->setGeometry(82, 80 - kPanelTop, 430, 99);
    auto *folderGroup = new QButtonGroup(this);
    const QString folderCaptions[] = {Languages::text(Cons_FolderType), Languages::text(Cons_FolderAllinOne)};
    for (int i = 0; i < 2; ++i) {
        RadioFolder[i] = new QRadioButton(folderCaptions[i], GroupFolder);
        RadioFolder[i]->setFont(system);
        RadioFolder[i]->setGeometry(20, 30 + 32 * i, 392, 20);
        // Each button's id is its index; SubExport reads RadioFolder[0] to decide on subfolders.
        folderGroup->addButton(RadioFolder[i], i);
    }
    RadioFolder[0]->setChecked(true);

    GroupFile = new QGroupBox(Languages::text(Cons_FileName), options);
    GroupFile->setFont(system);
    GroupFile->setGeometry(82, 195 - kPanelTop, 430, 293);
    auto *nameGroup = new QButtonGroup(this);
    // The index of the checked button becomes the ExportNames::NameOption in SubExport. The fifth
    // button is only 24 px wide and sits at y 150, the height of the pattern field beside it.
    for (int i = 0; i < 5; ++i) {
        RadioFileName[i] = new QRadioButton(GroupFile);
        RadioFileName[i]->setFont(system);
        RadioFileName[i]->setGeometry(20, 30 + 30 * i, i < 4 ? 315 : 24, i < 4 ? 21 : 20);
        nameGroup->addButton(RadioFileName[i], i);
        connect(RadioFileName[i], &QRadioButton::clicked, this, &WinExport::RadioFileName_Action);
    }
    RadioFileName[2]->setText(Languages::text(Cons_ExFileName));
    RadioFileName[3]->setText(Languages::text(Cons_FolderName));
    RadioFileName[0]->setChecked(true);
    // The four token labels stand right-aligned on the rows of the first four buttons.
    QLabel **tokenLabels[] = {&Label6, &Label7, &Label8, &Label9};
    const char *tokens[] = {"#SU", "#RF", "#FN", "#FO"};
    for (int i = 0; i < 4; ++i)
        *tokenLabels[i] = label(GroupFile, QLatin1String(tokens[i]), system, QRect(368, 30 + 30 * i, 44, 20),
                                Qt::AlignRight | Qt::AlignVCenter);

    // The field asks FieldFileNamePerso_KeyDown about each typed character before inserting it.
    FieldFileNamePerso = new PatternField(GroupFile, [this](const QString &key) {
        return FieldFileNamePerso_KeyDown(key);
    });
    FieldFileNamePerso->setFont(system);
    FieldFileNamePerso->setGeometry(40, 150, 336, 22);
    // The field stays disabled until the pattern option is chosen (RadioFileName_Action).
    FieldFileNamePerso->setEnabled(false);
    connect(FieldFileNamePerso, &QLineEdit::textChanged, this, &WinExport::FieldFileNamePerso_TextChange);

    Label5 = label(GroupFile, Languages::text(Languages::Cons_PersoExport), small, QRect(40, 175, 370, 55),
                   Qt::AlignLeft | Qt::AlignTop);
    Label5->setWordWrap(true);
    LabelExamplePerso = label(GroupFile, QString(), small, QRect(40, 230, 370, 20));

    CheckEraseFile = new QCheckBox(Languages::text(Cons_EraseFile), GroupFile);
    CheckEraseFile->setFont(system);
    CheckEraseFile->setGeometry(18, 255, 392, 20);
    CheckEraseFile->setChecked(true);

    ProgressExport = new QProgressBar(options);
    ProgressExport->setRange(0, 100);
    ProgressExport->setValue(0);
    ProgressExport->setTextVisible(false);
    // The bar is hidden until a run starts and again when the run ends.
    ProgressExport->hide();

    ButtonCancel = new QPushButton(Languages::text(Languages::Cons_Cancel), options);
    ButtonCancel->setFont(system);
    connect(ButtonCancel, &QPushButton::clicked, this, &WinExport::ButtonCancel_Action);
    ButtonExport = new QPushButton(Languages::text(Cons_Export), options);
    ButtonExport->setFont(system);
    ButtonExport->setDefault(true);
    connect(ButtonExport, &QPushButton::clicked, this, &WinExport::ButtonExport_Action);

    // Page 1.
    Canvas1 = new RetinaCanvas(done);
    Canvas1->setGeometry(206, 100 - kPanelTop, 128, 128);
    Canvas1->setBackdrop(Pictures::PicOk());
    ButtonFinder = new QPushButton(Languages::text(Languages::Cons_ShowInFinder), done);
    ButtonFinder->setFont(system);
    connect(ButtonFinder, &QPushButton::clicked, this, &WinExport::ButtonFinder_Action);
    ButtonOK = new QPushButton(QStringLiteral("OK"), done);
    ButtonOK->setFont(system);
    connect(ButtonOK, &QPushButton::clicked, this, &WinExport::ButtonOK_Action);
    // Return presses the default button of the page shown.
    connect(PagePanel1, &PagePanel::Change, this, [this] {
        ButtonExport->setDefault(PagePanel1->Value() == 0);
        ButtonOK->setDefault(PagePanel1->Value() == 1);
    });

    TimerWinSize = new QTimer(this);
    // One shrinking step every 20 ms after a finished export.
    TimerWinSize->setInterval(20);
    connect(TimerWinSize, &QTimer::timeout, this, &WinExport::TimerWinSize_Action);

    m_work = new Worker(this);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressMs);
    connect(m_progressTimer, &QTimer::timeout, this, &WinExport::showProgress);

    setTabOrder(RadioFolder[0], RadioFileName[0]);
    setTabOrder(RadioFileName[0], FieldFileNamePerso);
    setTabOrder(FieldFileNamePerso, CheckEraseFile);
    setTabOrder(CheckEraseFile, ButtonCancel);
    setTabOrder(ButtonCancel, ButtonExport);
    // Placed once here, after every anchored control exists, and again on each resize.
    placeAnchored();
}

void WinExport::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeAnchored();
}

void WinExport::placeAnchored()
{
    // resizeEvent can arrive before createControls has built the panel; nothing is placed then.
    if (!PagePanel1)
        return;
    PagePanel1->setGeometry(0, kPanelTop, width(), height() - kPanelTop);
    // Anchored to the bottom edge: the same gap to it at every height.
    const int top = PagePanel1->height() - kBottomGap;
    ProgressExport->setGeometry(20, top, 230, 20);
    ButtonCancel->setGeometry(268, top, 120, 20);
    ButtonExport->setGeometry(400, top, 120, 20);
    // The file manager's caption is longer than the space the button has
    // by default: it grows to the left, its right edge kept.
    const int finderWidth = std::max(200, ButtonFinder->sizeHint().width());
    // The right edge stays at 388, 12 px left of OK at 400; with the minimum width of 200 the
    // button starts at x 188.
    ButtonFinder->setGeometry(388 - finderWidth, top, finderWidth, 20);
    ButtonOK->setGeometry(400, top, 120, 20);
}

QPoint WinExport::placement(const QRect &main, const QSize &window)
{
    // Centred across the main window and 50 px above its vertical middle; for a main window at
    // (100,100) sized 1000×800 and a 540×540 dialog: left 330, top 180.
    const double left = main.x() + (main.width() - window.width()) / 2.0;
    const double top = main.y() - 50 + (main.height() - window.height()) / 2.0;
    return {int(std::trunc(left)), int(std::trunc(top))};
}

void WinExport::Event_Open()
{
    // Placed over the main window only when that window is shown; otherwise the dialog keeps its
    // default place.
    if (m_main.shell.windowShown())
        move(placement(m_main.shell.windowFrame(), size()));
    // The main window is shown inactive while the dialog is open; Event_Close restores it.
    m_main.shell.showActive(false);
    RadioFileName[0]->setText(m_main.ports.docList->Var_Company() + QStringLiteral(" 1-n"));
    RadioFileName[1]->setText(m_main.ports.docList->Var_Reference() + QStringLiteral(" 1-n"));
    // This setText fires FieldFileNamePerso_TextChange, which does nothing while the pattern
    // option is off, so the example is computed on the next line.
    FieldFileNamePerso->setText(m_main.m_settings.ExportFormat);
    SubExampleText();
    // The first naming option is selected: it needs no pattern.
    RadioFileName_Action();
}

void WinExport::Event_Close() { m_main.shell.showActive(true); }

void WinExport::SubExampleText()
{
    // The example is built from the current pattern, the list's column names and today's date.
    const ExportNames::Example e = ExportNames::example(FieldFileNamePerso->text(), m_main.ports.docList->Var_Company(),
                                                        m_main.ports.docList->Var_Reference(), Languages::text(Languages::Cons_File),
                                                        Languages::text(Languages::Cons_Folder), QDate::currentDate());
    // A long pattern keeps the example on its line: the middle gives way,
    // so its start and its number and extension stay in view.
    LabelExamplePerso->setText(
        QFontMetrics(LabelExamplePerso->font()).elidedText(e.text, Qt::ElideMiddle, LabelExamplePerso->width()));
    // The tooltip holds the whole example, including what the elision left out.
    LabelExamplePerso->setToolTip(e.text);
    // This setting holds only while the pattern option is on; RadioFileName_Action decides the
    // button for the other options.
    ButtonExport->setEnabled(e.exportable);
}

void WinExport::RadioFileName_Action()
{
    if (RadioFileName[ExportNames::ByPattern]->isChecked()) {
        FieldFileNamePerso->setEnabled(true);
        FieldFileNamePerso->setFocus();
        // A blank pattern disables Export until typing brings it back through SubExampleText.
        ButtonExport->setEnabled(!FieldFileNamePerso->text().trimmed().isEmpty());
    } else {
        FieldFileNamePerso->setEnabled(false);
        ButtonExport->setEnabled(true);
    }
}

void WinExport::FieldFileNamePerso_TextChange()
{
    // Only the pattern option shows an example; with any other option on, edits leave the label as
    // it is.
    if (RadioFileName[ExportNames::ByPattern]->isChecked())
        SubExampleText();
}

bool WinExport::FieldFileNamePerso_KeyDown(const QString &key)
{
    // Only single characters are checked; text of two or more characters is let through.
    static const QString refused = QStringLiteral("/\\|:;,$*+°");
    return key.size() == 1 && refused.contains(key);
}

void WinExport::ButtonExport_Action() { SubExport(); }

void WinExport::ButtonCancel_Action()
{
    // During a run, the window stays open until the worker pauses and paused() ends the run.
    if (running())
        m_job->stop = true;
    else
        closeWindow();
}

void WinExport::ButtonOK_Action() { closeWindow(); }

void WinExport::ButtonFinder_Action()
{
    // CopyPath is set only by a finished export; the window closes either way.
    if (!CopyPath.isEmpty())
        Desktop::openFolder(CopyPath);
    closeWindow();
}

void WinExport::TimerWinSize_Action()
{
    // Trace from 540: 500, 460, 420, 380, 340, then 320, where the timer stops; the anchored
    // controls follow through resizeEvent.
    if (height() > 360) {
        setFixedSize(width(), height() - 40);
    } else {
        setFixedSize(width(), 320);
        TimerWinSize->stop();
    }
}

void WinExport::reject()
{
    // Escape or the close button during a run only asks it to stop; the window stays until the
    // worker pauses.
    if (running()) {
        m_job->stop = true;
        return;
    }
    closeWindow();
}

void WinExport::closeWindow()
{
    // Stopped first, so no shrinking step runs after the window has closed.
    TimerWinSize->stop();
    Event_Close();
    done(QDialog::Rejected);
}

void WinExport::restoreOptions()
{
    GroupFolder->setEnabled(true);
    GroupFile->setEnabled(true);
    ProgressExport->hide();
    // The Export button is enabled whatever the naming option and pattern are.
    ButtonExport->setEnabled(true);
}

void WinExport::SubExport()
{
    // A second click while a run is on is ignored.
    if (running())
        return;
    FileName.clear();
    const QString chosen = Dialogs::getExistingDirectory(this, QString());
    // A cancelled folder choice leaves the options as they were and starts nothing.
    if (chosen.isEmpty()) {
        restoreOptions();
        return;
    }
    // The pattern is saved to the settings even when another naming option is chosen.
    m_main.m_settings.ExportFormat = FieldFileNamePerso->text();
    ButtonExport->setEnabled(false);
    GroupFolder->setEnabled(false);
    GroupFile->setEnabled(false);

    auto job = std::make_shared<Job>();
    job->folder = chosen;
    // A ticket of the current opening; showProgress and paused end the run quietly once it no
    // longer lasts.
    job->opening = m_main.session->ticket();
    // The eleven column headers of the summaries, in their order.
    job->infos.headers = {Languages::text(Languages::Cons_TypeDoc),
                          m_main.ports.docList->Var_Company(),
                          m_main.ports.docList->Var_Reference(),
                          m_main.ports.docList->Var_Category(),
                          m_main.ports.docList->Var_Date(),
                          m_main.ports.docList->Var_Date2(),
                          Languages::text(Languages::Cons_Amount),
                          Languages::text(Languages::Cons_WarrantyEnd),
                          Languages::text(Languages::Cons_Contracts),
                          Languages::text(Cons_FolderExport),
                          Languages::text(Cons_FileName)};
    job->infos.words = {Languages::text(Languages::Cons_Ongoing), Languages::text(Languages::Cons_OngoingUntil),
                        Languages::text(Languages::Cons_ToCancel), Languages::text(Languages::Cons_Expired)};

    // The selection as it stands now: rows loaded later do not join the run.
    // The folders' names are taken here, for the worker names files by them.
    const bool subFolders = RadioFolder[0]->isChecked();
    // A cache, so that each folder code is asked of the navigation only once.
    QHash<QString, QString> folderTexts;
    const auto folderText = [&](const QString &code) {
        auto known = folderTexts.find(code);
        if (known == folderTexts.end())
            known = folderTexts.insert(code, m_main.ports.navigation->SubFolderText(code));
        return *known;
    };
    QVector<ExportRun::Record> records;
    for (DocListPort::SelectedRow &selected : m_main.ports.docList->selectedRows()) {
        ExportSummary::Row r;
        // The cells are moved out of the selected rows, which is why the loop takes them by
        // non-const reference.
        r.cells = std::move(selected.cells);
        // cells[0] is looked up as a folder code, and gives a subfolder name only with the
        // subfolders option.
        r.folder = subFolders ? ExportNames::folderName(folderText(r.cells[0])) : QString();
        // The record pairs the list row with the 21st cell read as a number; a cell that does not
        // read as a number gives 0.
        records.append({selected.row, r.cells[20].toLongLong()});
        // rowNumbers runs parallel to rows; SubExportInfos matches the written file names to rows
        // by it.
        job->infos.rowNumbers.append(selected.row);
        job->infos.rows.append(std::move(r));
    }
    // A record moved to another folder since the list was read is named by
    // the folder it is in.
    for (const QString &code : m_main.ports.navigation->Var_Book().keys())
        folderText(code);
    // The bar counts records, not pages.
    ProgressExport->setRange(0, int(records.size()));
    ProgressExport->setValue(0);
    ProgressExport->show();

    ExportRun::Options options;
    options.subFolders = subFolders;
    // Exactly one button is checked, since the first one is checked from the start.
    for (int i = 0; i < 5; ++i)
        if (RadioFileName[i]->isChecked())
            options.naming = ExportNames::NameOption(i);
    options.pattern = FieldFileNamePerso->text();
    options.replaceExisting = CheckEraseFile->isChecked();
    // The lambda captures a copy of the cache; an unknown code is named by itself.
    options.folderText = [folderTexts](const QString &code) { return folderTexts.value(code, code); };
    // A connection of the run's own, so that the worker does not read through the window's
    // connection.
    job->reader = m_main.session->workerConnection();
    job->run = std::make_unique<ExportRun>(*job->reader, chosen, std::move(options), std::move(records));
    // Set before runSteps, which captures m_job.
    m_job = std::move(job);
    m_progressTimer->start();
    runSteps();
}

void WinExport::stopRun()
{
    m_progressTimer->stop();
    // The worker's lambda holds its own pointer to the Job, so a worker that is still running
    // keeps it alive.
    m_job.reset();
    restoreOptions();
}

void WinExport::showProgress()
{
    if (!m_job)
        return;
    // started is written by the worker after each step and read here every 50 ms.
    ProgressExport->setValue(m_job->started);
    // An archive closed under the run (damage found by another read) has
    // said why; the run ends without a word of its own.
    if (!m_job->opening.lasts())
        m_job->stop = true;
}

// The worker steps the run until it asks, ends, fails or is stopped; the
// window takes it up from there.
void WinExport::runSteps()
{
    // The lambda captures the Job and not the window, so the worker touches only the Job; stop and
    // cancel are checked before every step.
    m_work->start(
        [job = m_job](const Worker::Cancel &cancel) {
            Pause pause;
            for (;;) {
                if (cancel || job->stop) {
                    pause.status = ExportRun::Status::Stopped;
                    return pause;
                }
                pause.status = job->run->step();
                // Published after each step, for showProgress.
                job->started = job->run->recordsStarted();
                if (pause.status != ExportRun::Status::Running)
                    break;
            }
            if (pause.status == ExportRun::Status::Done)
                pause.summaries = SubExportInfos(job->folder, job->infos, job->run->fileNames());
            return pause;
        },
        [this](const Pause &pause) { paused(pause); });
}

void WinExport::paused(const Pause &pause)
{
    if (!m_job)
        return;
    // The file names are taken at every pause, including a stop or a failure.
    FileName = m_job->run->fileNames();
    ProgressExport->setValue(m_job->run->recordsStarted());
    // When the opening no longer lasts, the run ends with no message of its own.
    if (!m_job->opening.lasts()) {
        stopRun();
        return;
    }
    switch (pause.status) {
    case ExportRun::Status::Running:
        break;
    case ExportRun::Status::Ask: {
        const QString answer = BVMsg::Ask(Languages::text(Cons_EraseConfirm),
                                          QFileInfo(m_job->run->pendingFile()).fileName(), m_main.shell.dialogOwner());
        // The window was closed or the run cancelled while it asked.
        if (!m_job)
            return;
        // "yes" counts only if Cancel was not pressed while the question was open.
        m_job->run->answer(answer == QLatin1String("yes") && !m_job->stop);
        // The answer may end the run; if it is still running, the worker takes it up again.
        if (m_job->run->status() == ExportRun::Status::Running)
            runSteps();
        else
            stopRun();
        return;
    }
    case ExportRun::Status::Stopped:
        stopRun();
        return;
    case ExportRun::Status::Failed: {
        // Copied before stopRun, which releases the Job that owns the run.
        const Error failure = m_job->run->failure();
        stopRun();
        // Damaged pages of the archive are told as every read tells them.
        if (ArchiveCheck::isDamage(failure))
            m_main.ports.archive->SubArchiveReadFailed(failure);
        else
            BVMsg::Error(Languages::text(Languages::Cons_Error), failure.text, DialogOwner(this));
        return;
    }
    case ExportRun::Status::Done: {
        // Copied before m_job.reset() releases the Job.
        const QString folder = m_job->folder;
        m_progressTimer->stop();
        m_job.reset();
        // A failed summary is reported and the dialog stays on the options page.
        if (!pause.summaries) {
            BVMsg::Error(Languages::text(Languages::Cons_Error), pause.summaries.error().text, DialogOwner(this));
            restoreOptions();
            return;
        }
        CopyPath = folder;
        LabelInfo->setText(Languages::text(Cons_ExportDone));
        ProgressExport->hide();
        // Page 1 is shown first, then the window shrinks step by step through TimerWinSize.
        PagePanel1->setValue(1);
        TimerWinSize->start();
        return;
    }
    }
}

Result<void> WinExport::SubExportInfos(const QString &folder, Infos infos, const QMap<qint64, QString> &fileNames)
{
    // infos arrives by value, so the Job's copy is left alone; a row with no written file gets ""
    // from value().
    for (qsizetype i = 0; i < infos.rows.size(); ++i)
        infos.rows[i].fileNames = fileNames.value(infos.rowNumbers.at(i));
    return ExportSummary::write(folder, ExportSummary::text(infos.headers, infos.rows, infos.words),
                                ExportSummary::html(infos.headers, infos.rows, infos.words, QDateTime::currentDateTime()));
}
