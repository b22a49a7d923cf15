/*
 * Runs the modal window that compares the open archive with a second archive file and synchronises
 * one into the other. Opening fills both panels at once (version, name, size, folder and
 * last-change stamp), marks the counts pending and counts both files on a worker thread. When the
 * counts arrive, the window picks a direction from the two stamps and from whether the counts
 * differ. SyncDir holds the state that drawing and buttons follow: 0 and 3 show OK, 1 copies the
 * open archive into the partner, 2 the reverse, 4 shows the last failure. A run goes on a second
 * worker while a timer polls its step counter; when an archive is open the run is also registered
 * as a command on its session, and the run's end shows the outcome, refreshes the panels and
 * announces what changed.
 */
#include "sync/winsync.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/bvmodule.h"
#include "app/forms.h"
#include "archive/archivenames.h"
#include "archive/archiveport.h"
#include "archive/archivesession.h"
#include "archive/usercommand.h"
#include "archive/writerun.h"
#include "archive/worker.h"
#include "kit/bvmodule_draw.h"
#include "kit/kitwindow.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "sync/synccontroller.h"
#include "sync/syncinfo.h"
#include "kit/windowshell.h"
#include "kit/pixelfont.h"

namespace {

// The progress bar follows the run by polling its shared step counter at this interval, rather
// than by messages from the worker thread.
constexpr int kProgressPollMs = 100;

QFont systemFont() { return DialogParts::pixelFont(13, false); }

// A control's rectangle given in window coordinates, inside `parent`.
QRect within(const QWidget *parent, const QWidget *window, int x, int y, int w, int h)
{
    // A child of the window itself keeps the coordinates; a group box's child is shifted by the
    // box's position: a label at window (649, 44) in the box at (490, 14) lands at (159, 30).
    const QPoint origin = parent == window ? QPoint() : parent->pos();
    return QRect(x - origin.x(), y - origin.y(), w, h);
}

// Creates a top-left aligned label whose window-coordinate rectangle is mapped into `parent`
// through within().
QLabel *label(QWidget *parent, const QWidget *window, const QString &text, QRect windowRect)
{
    auto *l = new QLabel(text, parent);
    // Names and paths from files are shown as they are, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(systemFont());
    l->setGeometry(within(parent, window, windowRect.x(), windowRect.y(), windowRect.width(), windowRect.height()));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A folder path gets a smaller font, wraps over its 80-pixel height and can be selected with the
// mouse.
QLabel *pathLabel(QWidget *parent, const QWidget *window, QRect windowRect)
{
    QLabel *l = label(parent, window, QStringLiteral("Path"), windowRect);
    l->setFont(DialogParts::pixelFont(11, false));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The information line's place, and the controls' row under it.
constexpr int kSyncInfoHeight = 65;
// These must match the constructor's layout: the window is 470 high, the information label sits at
// 355 with height 65, and the buttons and check box sit at 430.
constexpr int kWindowHeight = 470;
constexpr int kControlsTop = 430;

// The information is never clipped: a long message (a failure's words and
// SQLite's after them) grows the window below it, and the controls under it
// move down with it; a short one gives the place back.
void fitInformation(QDialog &window, QLabel &info, std::initializer_list<QWidget *> below)
{
    // Example: a text needing 95 pixels at the label's width gives extra 30, so the label becomes
    // 95 high, the controls move to 460 and the window to 500; an empty text restores 65, 430 and
    // 470.
    const int needed = info.text().isEmpty() ? 0 : info.heightForWidth(info.width());
    const int extra = std::max(0, needed - kSyncInfoHeight);
    info.resize(info.width(), kSyncInfoHeight + extra);
    for (QWidget *control : below)
        control->move(control->x(), kControlsTop + extra);
    window.setFixedSize(window.width(), kWindowHeight + extra);
}

QString nativeFolder(const QString &file) { return QDir::toNativeSeparators(QFileInfo(file).absolutePath()); }

// The system's long time without the time zone Qt adds to it.
QString longTime(const QTime &time)
{
    // Qt's 't' format letter is the time zone; removing it and trimming turns a format such as
    // "HH:mm:ss t" into "HH:mm:ss".
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return time.toString(format.trimmed());
}

} // namespace

// ---- SyncCanvas ----

SyncCanvas::SyncCanvas(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

// Paints nothing until a Paint callback is set; the window sets one on each of its three canvases.
void SyncCanvas::paintEvent(QPaintEvent *)
{
    if (!Paint)
        return;
    QPainter g(this);
    Paint(g);
}

void SyncCanvas::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // The release below acts only after a press recorded here: left button, with MouseDown set and
    // returning true.
    m_pressed = event->button() == Qt::LeftButton && MouseDown && MouseDown(p.x(), p.y());
    event->accept();
}

void SyncCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // MouseUp gets the release point even when it lies outside the canvas; the callback decides
    // what that means.
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        const QPoint p = event->position().toPoint();
        if (MouseUp)
            MouseUp(p.x(), p.y());
    }
    event->accept();
}

// ---- WinSync ----

QPoint WinSync::placement(const QRect &over, const QSize &size)
{
    // Centres `size` over `over`, truncating toward zero: with `over` at x 100 and 1201 wide, a
    // 960-wide window goes to 100 + 120.5 = 220.5, so 220.
    return QPoint(int(std::trunc(over.x() + (over.width() - size.width()) / 2.0)),
                  int(std::trunc(over.y() + (over.height() - size.height()) / 2.0)));
}

// Every control is placed at fixed window coordinates, with the children of the group boxes mapped
// through within(); the panels show their caption texts until SubOpen fills them.
WinSync::WinSync(SyncController &main) : Owned(main.shell.dialogOwner()), m_main(main)
{
    setWindowTitle(Languages::text(Cons_Sync));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The same height as kWindowHeight; fitInformation changes only the height after this.
    setFixedSize(960, 470);
    setFont(systemFont());

    // Starts at the place fitInformation counts from: y 355, height 65.
    LabelInfo = label(this, this, Languages::text(Cons_SyncInfo0), QRect(20, 355, 920, 65));
    LabelInfo->setWordWrap(true);
    GroupBox1 = new QGroupBox(Languages::text(Cons_DBLocal), this);
    GroupBox1->setGeometry(20, 14, 450, 280);
    LabelDBVersion = label(GroupBox1, this, Languages::text(Languages::Cons_Version), QRect(179, 44, 190, 20));
    LabelDBName = label(GroupBox1, this, Languages::text(Languages::Cons_Name), QRect(179, 64, 280, 20));
    LabelDBSize = label(GroupBox1, this, Languages::text(Languages::Cons_Size), QRect(179, 84, 280, 20));
    LabelDBPath = pathLabel(GroupBox1, this, QRect(186, 174, 273, 80));
    LabelDBLocation = label(GroupBox1, this, Languages::text(Languages::Cons_Location), QRect(34, 169, 100, 20));
    LabelDBSize1 = label(GroupBox1, this, Languages::text(Languages::Cons_Size), QRect(34, 84, 140, 20));
    LabelDBName1 = label(GroupBox1, this, Languages::text(Languages::Cons_Name), QRect(34, 64, 140, 20));
    LabelDBVersion1 = label(GroupBox1, this, Languages::text(Languages::Cons_Version), QRect(34, 44, 140, 20));
    LabelTotalProjects1 = label(GroupBox1, this, Languages::text(Languages::Cons_TotalItems), QRect(34, 104, 140, 20));
    LabelTotalItems = label(GroupBox1, this, Languages::text(Languages::Cons_TotalItems), QRect(179, 104, 280, 20));
    LabelTotalFilter1 = label(GroupBox1, this, Languages::text(Languages::Cons_Documents), QRect(34, 124, 140, 20));
    LabelTotalDoc = label(GroupBox1, this, Languages::text(Languages::Cons_Documents), QRect(179, 124, 280, 20));
    Label2 = label(GroupBox1, this, QStringLiteral(":"), QRect(179, 169, 5, 20));
    GroupBox2 = new QGroupBox(Languages::text(Cons_DBSelected), this);
    GroupBox2->setGeometry(490, 14, 450, 280);
    LabelDBVersion2 = label(GroupBox2, this, Languages::text(Languages::Cons_Version), QRect(649, 44, 190, 20));
    LabelDBName2 = label(GroupBox2, this, Languages::text(Languages::Cons_Name), QRect(649, 64, 280, 20));
    LabelDBSize2 = label(GroupBox2, this, Languages::text(Languages::Cons_Size), QRect(649, 84, 280, 20));
    LabelDBPath2 = pathLabel(GroupBox2, this, QRect(656, 174, 273, 80));
    LabelDBLocation1 = label(GroupBox2, this, Languages::text(Languages::Cons_Location), QRect(504, 169, 100, 20));
    LabelDBSize11 = label(GroupBox2, this, Languages::text(Languages::Cons_Size), QRect(504, 84, 140, 20));
    LabelDBName11 = label(GroupBox2, this, Languages::text(Languages::Cons_Name), QRect(504, 64, 140, 20));
    LabelDBVersion11 = label(GroupBox2, this, Languages::text(Languages::Cons_Version), QRect(504, 44, 140, 20));
    LabelTotalProjects11 = label(GroupBox2, this, Languages::text(Languages::Cons_TotalItems),
                                 QRect(504, 104, 140, 20));
    LabelTotalItems2 = label(GroupBox2, this, Languages::text(Languages::Cons_TotalItems), QRect(649, 104, 280, 20));
    LabelTotalFilter11 = label(GroupBox2, this, Languages::text(Languages::Cons_Documents), QRect(504, 124, 140, 20));
    LabelTotalDoc2 = label(GroupBox2, this, Languages::text(Languages::Cons_Documents), QRect(649, 124, 280, 20));
    Label3 = label(GroupBox2, this, QStringLiteral(":"), QRect(649, 169, 5, 20));

    CanvasDate1 = new SyncCanvas(this);
    CanvasDate1->setGeometry(120, 266, 250, 50);
    CanvasDate1->Paint = [this](QPainter &g) { CanvasDate1_Paint(g); };
    ButtonSync = new QPushButton(Languages::text(Cons_Sync), this);
    ButtonSync->setGeometry(800, 430, 140, 20);
    ButtonSync->setAutoDefault(false);
    // As the dialog's default button, Sync is the one Enter presses.
    ButtonSync->setDefault(true);
    connect(ButtonSync, &QPushButton::clicked, this, &WinSync::ButtonSync_Action);
    ButtonCancel = new QPushButton(Languages::text(Languages::Cons_Cancel), this);
    ButtonCancel->setGeometry(708, 430, 80, 20);
    ButtonCancel->setAutoDefault(false);
    connect(ButtonCancel, &QPushButton::clicked, this, &WinSync::ButtonCancel_Action);
    CanvasDate2 = new SyncCanvas(this);
    CanvasDate2->setGeometry(590, 266, 250, 50);
    CanvasDate2->Paint = [this](QPainter &g) { CanvasDate2_Paint(g); };
    CheckSyncDel = new QCheckBox(Languages::text(Cons_SyncDel), this);
    CheckSyncDel->setGeometry(20, 430, 676, 20);
    // Deleting the rows the source lacks is offered by default; the box is read when a run starts.
    CheckSyncDel->setChecked(true);
    CanvasSync = new SyncCanvas(this);
    CanvasSync->setGeometry(416, 220, 128, 128);
    CanvasSync->Paint = [this](QPainter &g) { CanvasSync_Paint(g); };
    // The canvas asks here whether a press counts, and passes the release on to toggle the
    // direction.
    CanvasSync->MouseDown = [this](qint64 x, qint64 y) { return CanvasSync_MouseDown(x, y); };
    CanvasSync->MouseUp = [this](qint64 x, qint64 y) { CanvasSync_MouseUp(x, y); };
    ProgressSync = new QProgressBar(this);
    ProgressSync->setGeometry(300, 395, 360, 20);
    ProgressSync->setRange(0, 100);
    ProgressSync->setValue(0);
    ProgressSync->setTextVisible(false);
    // Shown only from the start of a run until showState hides it again.
    ProgressSync->hide();
    LabelTitre = label(this, this, Languages::text(Cons_SyncTitle), QRect(20, 328, 384, 22));
    LabelTitre->setFont(DialogParts::pixelFont(13, true));

    setTabOrder(ButtonSync, ButtonCancel);
    setTabOrder(ButtonCancel, CheckSyncDel);
    // While a run goes on, the window takes no click or key.
    for (QWidget *control : {static_cast<QWidget *>(ButtonSync), static_cast<QWidget *>(ButtonCancel),
                             static_cast<QWidget *>(CheckSyncDel), static_cast<QWidget *>(CanvasSync)})
        control->installEventFilter(this);

    // Two workers: one for the synchronisation, one for the panel counts, so starting a count does
    // not go through the run's worker.
    m_worker = new Worker(this);
    m_countWorker = new Worker(this);
    // Polls the step counter during a run; started in SubSynchronize, stopped at the run's end or
    // when a quit stops the run.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressPollMs);
    connect(m_progressTimer, &QTimer::timeout, this, &WinSync::showProgress);
}

WinSync::~WinSync()
{
    // A window closed by the application's end: a run under way rolls back.
    m_worker->stop();
    // Ends the command only if a run left it open; runEnded empties m_command once it has ended
    // it.
    if (m_command && m_main.session)
        m_main.session->endCommand(m_command);
}

// ---- texts ----

// ---- opening ----

void WinSync::SubOpen(const QString &file)
{
    // An empty or missing path closes the window without showing it; otherwise both panels are
    // filled and counting starts before exec() blocks until the window closes.
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        CheckDBFile = file;
        SubUpdateInfos();
        Event_Open();
        exec();
    } else {
        close();
    }
}

void WinSync::Event_Open()
{
    // Centred over the main window only when that window is shown; otherwise the position is left
    // as it is.
    if (m_main.shell.windowShown())
        move(placement(m_main.shell.windowGeometry(), size()));
}

// ---- panels ----

QString WinSync::SubDBVersion(Database &db) { return SyncInfo::dbVersion(db); }
QString WinSync::SubFileSize(qint64 bytes) { return Languages::fileSize(bytes, QLocale()); }
std::optional<qint64> WinSync::SubLastChange(Database &db) { return SyncInfo::lastChange(db); }

void WinSync::clearPanel(QLabel *version, QLabel *name, QLabel *size, QLabel *items, QLabel *docs, QLabel *path)
{
    // Placeholders of a panel without an archive: ": " for each value and "-" for the folder.
    for (QLabel *l : {version, name, size, items, docs})
        l->setText(QStringLiteral(": "));
    path->setText(QStringLiteral("-"));
}

void WinSync::fillPanel(const ArchiveSession &archive, QLabel *version, QLabel *name, QLabel *size, QLabel *items,
                        QLabel *docs, QLabel *path, std::optional<qint64> &lastChange)
{
    // Version, name, size, folder and stamp are read here at once on the panel's connection; the
    // two counts read every row, so they show an ellipsis until countsArrived replaces it.
    Database &db = archive.connection();
    const QFileInfo file(archive.file());
    const QString prefix = QStringLiteral(": ");
    version->setText(prefix + SubDBVersion(db));
    name->setText(prefix + file.fileName());
    size->setText(prefix + SubFileSize(file.size()));
    for (QLabel *count : {items, docs})
        count->setText(prefix + QChar(0x2026));
    path->setText(nativeFolder(file.filePath()));
    // The stamp is kept both for the date canvas and for choosing the direction.
    lastChange = SubLastChange(db);
}

void WinSync::SubDBInfo1()
{
    // Cleared first, so that with no open archive countPanels counts nothing for this panel.
    m_localCounted.clear();
    if (!m_main.session) {
        clearPanel(LabelDBVersion, LabelDBName, LabelDBSize, LabelTotalItems, LabelTotalDoc, LabelDBPath);
        return;
    }
    fillPanel(*m_main.session, LabelDBVersion, LabelDBName, LabelDBSize, LabelTotalItems, LabelTotalDoc, LabelDBPath,
              LastChange1);
    m_localCounted = m_main.session->file();
}

void WinSync::SubDBInfo2()
{
    m_partnerCounted.clear();
    // A fresh session for the partner file on every refresh, so each refresh reads the file as it
    // is at that moment.
    CheckDB = std::make_unique<ArchiveSession>();
    CheckDB->setFile(CheckDBFile);
    // A partner that does not open leaves m_partnerCounted empty: it is not counted and its panel
    // keeps the placeholders.
    if (!CheckDB->open()) {
        clearPanel(LabelDBVersion2, LabelDBName2, LabelDBSize2, LabelTotalItems2, LabelTotalDoc2, LabelDBPath2);
        return;
    }
    fillPanel(*CheckDB, LabelDBVersion2, LabelDBName2, LabelDBSize2, LabelTotalItems2, LabelTotalDoc2, LabelDBPath2,
              LastChange2);
    m_partnerCounted = CheckDB->file();
}

void WinSync::countPanels()
{
    // Captured now and checked in countsArrived against the opening that is current then.
    std::optional<ArchiveSession::Ticket> opening;
    if (m_main.session && !m_localCounted.isEmpty())
        opening = m_main.session->ticket();
    m_counting = true;
    // Counting reads every row of both files: a connection of its own each,
    // stopped when the window goes or a newer refresh starts.
    m_countWorker->start(
        [local = m_localCounted, partner = m_partnerCounted](const Worker::Cancel &cancel) {
            // Runs on the worker thread with copies of both paths; an empty path leaves that side
            // unset in the result.
            Counted counted;
            if (!local.isEmpty())
                counted.local = SyncInfo::totals(local, &cancel);
            if (!partner.isEmpty())
                counted.partner = SyncInfo::totals(partner, &cancel);
            return counted;
        },
        [this, opening](const Counted &counted) { countsArrived(opening, counted); });
}

void WinSync::countsArrived(const std::optional<ArchiveSession::Ticket> &opening, const Counted &counted)
{
    m_counting = false;
    const QString prefix = QStringLiteral(": ");
    // A count that cannot be read shows "-", never the blank of none.
    const auto shown = [&prefix](const Result<QString> &count, std::optional<Error> &failed) {
        // Example: items read as "1234" and a failed docs read give ": 1234" and ": -"; only the
        // side's first failure is kept.
        if (count)
            return prefix + count.value();
        if (!failed)
            failed = count.error();
        return prefix + QStringLiteral("-");
    };
    std::optional<Error> localFailed, partnerFailed;
    // Local counts are shown only while the opening captured in countPanels lasts.
    if (counted.local && opening && opening->lasts()) {
        LabelTotalItems->setText(shown(counted.local->items, localFailed));
        LabelTotalDoc->setText(shown(counted.local->docs, localFailed));
    } else if (counted.local) {
        // Counted for an opening that ended: nothing to show of it.
        LabelTotalItems->setText(prefix);
        LabelTotalDoc->setText(prefix);
    }
    // The partner passed the opening check: a count it fails shows "-".
    if (counted.partner) {
        LabelTotalItems2->setText(shown(counted.partner->items, partnerFailed));
        LabelTotalDoc2->setText(shown(counted.partner->docs, partnerFailed));
    }
    // Only a failed read of the open archive is reported to the archive port; a partner's failure
    // shows only as "-".
    if (localFailed)
        m_main.ports.archive->SubArchiveReadFailed(*localFailed);
    // A direction is chosen only before a run, so states 3 and 4 survive the recount that a run's
    // end starts. The counts are compared as shown, so "-" on one side and a number on the other
    // count as differing.
    if (SyncDir < 3) {
        const bool countsDiffer =
            LabelTotalItems->text() != LabelTotalItems2->text() || LabelTotalDoc->text() != LabelTotalDoc2->text();
        SyncDir = SyncInfo::direction(LastChange1, LastChange2, countsDiffer);
    }
    // m_counting is false now, so holding ends and the window shows the chosen state.
    showState();
}

bool WinSync::countsPending() const { return m_counting; }

// In states 0 to 2 the direction waits for the counts.
bool WinSync::holding() const { return m_counting && SyncDir < 3; }

// ---- state ----

void WinSync::SubUpdateInfos()
{
    // Both panels must be filled before countPanels copies their counted paths; showState then
    // shows the holding look while the counts are pending.
    SubDBInfo1();
    SubDBInfo2();
    countPanels();
    showState();
}

void WinSync::showState()
{
    // Undoes the look left by the error state (red, bold, centred) and by a run (bar shown) before
    // applying the current state's own look.
    QPalette palette = LabelInfo->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    LabelInfo->setPalette(palette);
    LabelInfo->setFont(systemFont());
    LabelInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressSync->hide();
    ButtonCancel->show();
    ButtonSync->setText(Languages::text(Cons_Sync));
    // Disabled while holding, so no run starts before the direction and the bar's length are
    // known.
    ButtonSync->setEnabled(!holding());

    if (holding()) {
        LabelInfo->clear();
        fitInformation(*this, *LabelInfo, {ButtonSync, ButtonCancel, CheckSyncDel});
        CheckSyncDel->setEnabled(false);
        CanvasDate1->update();
        CanvasDate2->update();
        CanvasSync->update();
        return;
    }
    switch (SyncDir) {
    case 0:
    case 3:
        // States 0 and 3 offer only OK, which accepts the window.
        LabelInfo->setText(SyncDir == 0 ? Languages::text(Cons_SyncInfo0) : Languages::text(Cons_SyncInfo3));
        CheckSyncDel->setEnabled(false);
        ButtonCancel->hide();
        ButtonSync->setText(QStringLiteral("OK"));
        break;
    case 1:
        LabelInfo->setText(Languages::lineBreaks(Languages::text(Cons_SyncInfo1)));
        CheckSyncDel->setEnabled(true);
        break;
    case 2:
        LabelInfo->setText(Languages::lineBreaks(Languages::text(Cons_SyncInfo2)));
        CheckSyncDel->setEnabled(true);
        break;
    case 4:
        // Error state: the failure's words between << and >>, then the detail text in its own
        // paragraph when there is one.
        LabelInfo->setText(Languages::text(Cons_SyncInfo4) + QStringLiteral("\n\n<< ") + SyncLastError
                           + QStringLiteral(" >>")
                           + (SyncLastDetail.isEmpty() ? QString() : QStringLiteral("\n\n") + SyncLastDetail));
        LabelInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        LabelInfo->setPalette(palette);
        LabelInfo->setFont(DialogParts::pixelFont(13, true));
        CheckSyncDel->setEnabled(false);
        ButtonCancel->hide();
        ButtonSync->setText(QStringLiteral("OK"));
        break;
    default:
        break;
    }
    // Runs after the text is set, so the window grows or shrinks to fit the message.
    fitInformation(*this, *LabelInfo, {ButtonSync, ButtonCancel, CheckSyncDel});
    CanvasDate1->update();
    CanvasDate2->update();
    CanvasSync->update();
}

// ---- buttons and the run ----

void WinSync::announceRun(const SyncRun::Counts &counts)
{
    // Only a run into the open archive whose opening still lasts is announced; a run into the
    // partner leaves intoOpen unset.
    if (!m_main.session || !m_run->intoOpen || !m_run->intoOpen->lasts())
        return;
    const auto changed = [](const SyncRun::TableCounts &table) {
        return table.inserted + table.rewritten + table.deleted > 0;
    };
    // Example: items {0, 2, 0} announce Records, Tags and Categories; changed pages or texts alone
    // announce only Records.
    ArchiveSession::Changes changes;
    // The tag names and the categories are the records' own.
    if (changed(counts.items))
        changes |= ArchiveSession::Records | ArchiveSession::Tags | ArchiveSession::Categories;
    if (changed(counts.pages) || changed(counts.texts))
        changes |= ArchiveSession::Records;
    if (changed(counts.folders))
        changes |= ArchiveSession::Folders;
    m_main.session->announce(changes, {});
}

void WinSync::ButtonSync_Action()
{
    // No second run while one goes on, and none while the direction waits for the counts.
    if (SyncRunning() || holding())
        return;
    if (SyncDir == 1 || SyncDir == 2) {
        // Direction 1 copies the open archive into the partner file; direction 2 copies the
        // partner into the open archive.
        const QString open = m_main.session ? m_main.session->file() : QString();
        const QString partner = CheckDB ? CheckDB->file() : QString();
        if (SubSynchronize(SyncDir == 1 ? open : partner, SyncDir == 1 ? partner : open, CheckSyncDel->isChecked()))
            return; // the run's end shows its outcome and tells what it changed
        SyncDir = 4;
        SubUpdateInfos();
        return;
    }
    // The error state goes back to 0 before OK accepts the window.
    if (SyncDir == 4)
        SyncDir = 0;
    accept();
}

void WinSync::ButtonCancel_Action() { reject(); }

bool WinSync::SyncRunning() const { return m_worker->busy(); }

bool WinSync::SubSynchronize(const QString &sourceFile, const QString &destinationFile, bool deleteMissing)
{
    // The bar's length is read from the counts: none before they are there.
    if (SyncRunning() || holding())
        return false;
    LabelInfo->clear();
    const bool fromOpen = SyncDir == 1;
    // The bar's maximum comes from the source panel's count labels, with the delete passes
    // included when the box is ticked.
    const qint64 maximum = SyncRun::progressMaximum(fromOpen ? LabelTotalItems->text() : LabelTotalItems2->text(),
                                                    fromOpen ? LabelTotalDoc->text() : LabelTotalDoc2->text(),
                                                    CheckSyncDel->isChecked());
    // An empty range would show the bar's busy look instead of its value.
    ProgressSync->setRange(0, int(std::clamp<qint64>(maximum, 1, INT_MAX)));
    ProgressSync->setValue(0);
    ProgressSync->show();

    m_run = std::make_shared<RunState>();
    // Only a run whose destination is the open archive's file takes a ticket of its opening;
    // announceRun looks at it.
    if (m_main.session && m_main.session->isOpen() && !destinationFile.isEmpty()
        && destinationFile == m_main.session->file())
        m_run->intoOpen = m_main.session->ticket();
    SyncRun::Options options;
    options.deleteMissing = deleteMissing;
    options.started = QDateTime::currentDateTime();
    options.steps = &m_run->steps;
    // A quit stops the run (the window takes no close of its own meanwhile)
    // and tells it: the source's records, as its panel counted them.
    if (m_main.session) {
        // mid(2) drops the panel's ": " prefix: ": 1234" gives 1234, ": " gives 0, and ": -" from
        // a failed count gives -1.
        const QString counted = (fromOpen ? LabelTotalItems : LabelTotalItems2)->text().mid(2);
        const qint64 records = counted.isEmpty() ? 0 : counted.at(0).isDigit() ? qint64(Forms::leadingNumber(counted)) : -1;
        const auto name = [](const QString &file) { return ArchiveNames::baseName(QFileInfo(file).fileName()); };
        m_command = m_main.session->startCommand(UserCommand::sync(records, name(sourceFile), name(destinationFile)),
                                                 [this] {
                                                     m_worker->stop();
                                                     m_progressTimer->stop();
                                                 });
    }
    m_worker->start(
        // The job holds the run's counter that `options` points to.
        [run = m_run, sourceFile, destinationFile, options, command = m_command](const Worker::Cancel &cancel) mutable {
            // The worker's cancel flag exists only inside the job, so it is set on this copy of
            // the options.
            options.cancel = &cancel;
            Result<SyncRun::Counts> counts = SyncRun::run(sourceFile, destinationFile, options);
            // The command learns of a committed run from the worker thread, before runEnded runs.
            if (counts && command)
                command->applied();
            return counts;
        },
        [this](const Result<SyncRun::Counts> &result) { runEnded(result); });
    m_progressTimer->start();
    return true;
}

void WinSync::showProgress()
{
    if (!m_run)
        return;
    // Clamped because the steps can pass the estimate the range was set from.
    ProgressSync->setValue(int(std::clamp<qint64>(m_run->steps.load(), 0, ProgressSync->maximum())));
}

void WinSync::runEnded(const Result<SyncRun::Counts> &result)
{
    // The exchange leaves m_command empty, so the destructor does not end it a second time.
    if (m_command && m_main.session)
        m_main.session->endCommand(std::exchange(m_command, {}));
    m_progressTimer->stop();
    showProgress();
    if (!result) {
        // Words first; SQLite's own after them, when the words are not its.
        SyncLastError = WriteFailure::text(result.error());
        SyncLastDetail = WriteFailure::detail(result.error());
    }
    // State 3 or 4 is kept through the recount SubUpdateInfos starts, since countsArrived picks a
    // direction only below 3.
    SyncDir = result ? 3 : 4;
    SubUpdateInfos();
    // A failed run was rolled back: the open archive is as it was.
    if (result)
        announceRun(result.value());
}

// Escape, the close button and Cancel all end here: not while a run goes on.
void WinSync::reject()
{
    // A reject during a run is dropped, so the window stays open until the run ends.
    if (!SyncRunning())
        QDialog::reject();
}

void WinSync::keyPressEvent(QKeyEvent *event)
{
    // Escape presses Cancel only while it is shown; the close button always closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // In states 0, 3 and 4 Cancel is hidden, so Escape does nothing there.
        if (ButtonCancel->isVisibleTo(this) && ButtonCancel->isEnabled())
            ButtonCancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool WinSync::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse and key input is swallowed; paint and other events still reach the controls.
    if (SyncRunning()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- drawing ----

void WinSync::drawDatePanel(QPainter &g, std::optional<qint64> lastChange, int width, int height)
{
    // A translucent dark rounded fill, then an outline inset by half a pixel so its one-pixel line
    // falls on whole pixels.
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(63, 63, 63, 192));
    g.drawRoundedRect(QRectF(0, 0, width, height), 9, 9);
    g.setBrush(Qt::NoBrush);
    g.setPen(QColor(16, 16, 16, 239));
    g.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 9, 9);

    const auto centred = [&](const QString &text) {
        // Uses the painter's current font, so it is called after each setFont: a 100-pixel text in
        // the 250-wide panel starts at 75.
        return int(std::trunc((width - g.fontMetrics().horizontalAdvance(text)) / 2.0));
    };
    g.setFont(DialogParts::pixelFont(13, true));
    const QString caption = Languages::text(Cons_LastChange);
    const int captionX = centred(caption);
    g.setPen(QColor(0, 0, 0));
    // Each text is drawn twice, black then white, one pixel apart as a shadow: the caption's
    // shadow lies above it, the date's below it.
    g.drawText(captionX, 14, caption);
    g.setPen(QColor(255, 255, 255));
    g.drawText(captionX, 15, caption);

    g.setFont(DialogParts::pixelFont(20, true));
    // With no stamp, the not-available text is shown instead of a date.
    QString date = Languages::text(Cons_NotAvailable);
    if (lastChange) {
        const QDateTime moment = Forms::fromSecondsSince1904(*lastChange);
        date = Forms::shortDate(moment.date()) + QStringLiteral("  ") + longTime(moment.time());
    }
    const int dateX = centred(date);
    g.setPen(QColor(0, 0, 0));
    g.drawText(dateX, 41, date);
    g.setPen(QColor(255, 255, 255));
    g.drawText(dateX, 40, date);
}

void WinSync::CanvasDate1_Paint(QPainter &g) { drawDatePanel(g, LastChange1, CanvasDate1->width(), CanvasDate1->height()); }

void WinSync::CanvasDate2_Paint(QPainter &g) { drawDatePanel(g, LastChange2, CanvasDate2->width(), CanvasDate2->height()); }

void WinSync::CanvasSync_Paint(QPainter &g)
{
    if (holding())
        return; // no direction yet
    QImage picture;
    switch (SyncDir) {
    case 0:
    case 3:
        picture = Pictures::PicSyncOK();
        break;
    case 1:
        picture = Pictures::PicSyncRight();
        break;
    case 2:
        picture = Pictures::PicSyncLeft();
        break;
    case 4:
        picture = Pictures::PicSyncError();
        break;
    // Any other state draws nothing.
    default:
        return;
    }
    if (!picture.isNull())
        BVModule::DrawRetina(g, picture, 0, 0);
}

// A press while holding is not recorded, so its release cannot toggle the direction.
bool WinSync::CanvasSync_MouseDown(qint64, qint64) { return !holding(); }

void WinSync::CanvasSync_MouseUp(qint64 x, qint64 y)
{
    // A release inside the canvas swaps directions 1 and 2; no other state changes.
    if (Kit::strictlyInside(x, y, CanvasSync->width(), CanvasSync->height())) {
        if (SyncDir == 1)
            SyncDir = 2;
        else if (SyncDir == 2)
            SyncDir = 1;
    }
    // The information text is rewritten for 1 or 2 even when the release did not swap.
    if (SyncDir == 1)
        LabelInfo->setText(Languages::lineBreaks(Languages::text(Cons_SyncInfo1)));
    else if (SyncDir == 2)
        LabelInfo->setText(Languages::lineBreaks(Languages::text(Cons_SyncInfo2)));
    CanvasSync->update();
}
