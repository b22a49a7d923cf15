#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "kit/dialogowner.h"
#include "kit/languages.h"
#include "archive/archivesession.h"
#include "sync/syncrun.h"
#include "sync/syncstore.h"

class ArchiveSession;
class Database;
class SyncController;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class Worker;
class QTimer;

// A transparent drawing surface of the synchronisation window: its host
// draws it and hears the presses and releases of the pointer on it.
class SyncCanvas : public QWidget
{
public:
    explicit SyncCanvas(QWidget *parent);

    std::function<void(QPainter &g)> Paint;
    // True: the release of the same press is reported to MouseUp.
    std::function<bool(qint64 x, qint64 y)> MouseDown;
    std::function<void(qint64 x, qint64 y)> MouseUp;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// The window that brings the open archive and a partner archive file into
// line: it shows both side by side, proposes a direction from their
// last-change stamps and counts, and copies the newer one into the other.
//
// SyncDir: 0 nothing to do, 1 the open archive into the partner file, 2 the
// partner file into the open archive, 3 the run succeeded, 4 it failed.
//
// The run goes on a worker with connections of its own (SyncRun), so the
// window stays drawn and its bar moves; meanwhile the window takes no
// click, key or close. Modal; built anew for each opening by its controller.
class WinSync : public Owned<QDialog>
{
    Q_OBJECT

public:
    // The window over `main`'s window, not shown yet (SubOpen shows it).
    explicit WinSync(SyncController &main);
    ~WinSync() override;

    // Where the window stands over the main window's frame: centred, sums
    // truncated toward zero:
    //   over (100, 50, 1201 x 800), 960 x 470 -> (220, 215)
    static QPoint placement(const QRect &over, const QSize &size);

    // The partner file: shown modally over it, returning when the window
    // has closed; a missing file closes the window unseen.
    void SubOpen(const QString &file);
    void Event_Open();

    // Panels (fill the value labels and the two stamps).
    void SubDBInfo1();
    void SubDBInfo2();
    static QString SubDBVersion(Database &db);
    static QString SubFileSize(qint64 bytes);
    static std::optional<qint64> SubLastChange(Database &db);

    // Refreshes both panels, settles the direction in states 0 to 2, shows
    // the state. The counts read every row of both files: they are read off
    // the window's thread and follow; until they are there the direction is
    // not settled, and in states 0 to 2 the window offers nothing to start
    // (Sync, the arrow and the check box are held; Cancel closes).
    void SubUpdateInfos();
    // The counts of the last refresh have not arrived yet.
    bool countsPending() const;

    // Starts the run from the file of `source` into the file of
    // `destination`; its end sets state 3 or 4. False when none started.
    bool SubSynchronize(const QString &sourceFile, const QString &destinationFile, bool deleteMissing);
    bool SyncRunning() const;

    void ButtonSync_Action();
    void ButtonCancel_Action();
    void CanvasDate1_Paint(QPainter &g);
    void CanvasDate2_Paint(QPainter &g);
    void CanvasSync_Paint(QPainter &g);
    bool CanvasSync_MouseDown(qint64 x, qint64 y);
    void CanvasSync_MouseUp(qint64 x, qint64 y);

    static constexpr Languages::Text Cons_Sync{u"WinSync.Cons_Sync", u"Synchroniser"};
    static constexpr Languages::Text Cons_DBLocal{u"WinSync.Cons_DBLocal", u"Base de données actuelle locale"};
    static constexpr Languages::Text Cons_DBSelected{u"WinSync.Cons_DBSelected", u"Base de données sélectionnée"};
    static constexpr Languages::Text Cons_LastChange{u"WinSync.Cons_LastChange", u"Dernière modification"};
    static constexpr Languages::Text Cons_NotAvailable{u"WinSync.Cons_NotAvailable", u"Non disponible"};
    static constexpr Languages::Text Cons_SyncDel{u"WinSync.Cons_SyncDel",
        u"Supprimer les éléments de la destination qui ne figurent pas dans la source"};
    static constexpr Languages::Text Cons_SyncTitle{u"WinSync.Cons_SyncTitle", u"Synchronisation des données:"};
    static constexpr Languages::Text Cons_SyncInfo0{u"WinSync.Cons_SyncInfo0",
        u"Les données des deux bases de données semblent être à jour et ne nécessitent pas de "
        u"synchronisation. Si vous désirez toutefois copier le contenu de votre base de données, "
        u"veuillez utiliser les commandes 'Sauvegarder la base de données' et 'Restaurer la base de "
        u"données'."};
    static constexpr Languages::Text Cons_SyncInfo1{u"WinSync.Cons_SyncInfo1",
        u"Les données de la base de données locale (actuellement utilisées par Kartovex) seront "
        u"copiées vers la base de données sélectionnée (à droite).\rATTENTION: cette action est "
        u"irréversible!"};
    static constexpr Languages::Text Cons_SyncInfo2{u"WinSync.Cons_SyncInfo2",
        u"Les données de la base de données sélectionnées (à droite) seront copiées vers la base de "
        u"données locale (actuellement utilisée par Kartovex).\rATTENTION: cette action est "
        u"irréversible!\r"};
    static constexpr Languages::Text Cons_SyncInfo3{u"WinSync.Cons_SyncInfo3",
        u"Les données ont été synchronisées avec succès."};
    static constexpr Languages::Text Cons_SyncInfo4{u"WinSync.Cons_SyncInfo4",
        u"L'erreur suivante est survenue lors de la dernière opération, veuillez "
        u"résoudre le problème et essayer de nouveau."};
    // A partner refused before the window opens.
    static constexpr Languages::Text Cons_SyncWithItself{u"Main.Cons_SyncWithItself",
        u"Le fichier choisi est la base de données ouverte elle-même : une base de données ne peut pas être "
        u"synchronisée avec elle-même. Choisissez une autre base de données."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_Sync, Cons_DBLocal, Cons_DBSelected, Cons_LastChange,
        Cons_NotAvailable, Cons_SyncDel, Cons_SyncTitle, Cons_SyncInfo0, Cons_SyncInfo1, Cons_SyncInfo2, Cons_SyncInfo3,
        Cons_SyncInfo4, Cons_SyncWithItself};

    // The partner file, opened anew at each refresh.
    std::unique_ptr<ArchiveSession> CheckDB;
    QString CheckDBFile;
    // Last changes, as seconds since 1904-01-01 00:00 local time; none: no stamp.
    std::optional<qint64> LastChange1;
    std::optional<qint64> LastChange2;
    qint64 SyncDir = 0;
    QString SyncLastError;
    // SQLite's own words for the last error, shown after it; "" when
    // SyncLastError is already the archive's own text.
    QString SyncLastDetail;

    QLabel *LabelInfo = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *LabelDBVersion = nullptr;
    QLabel *LabelDBName = nullptr;
    QLabel *LabelDBSize = nullptr;
    QLabel *LabelDBPath = nullptr;
    QLabel *LabelDBLocation = nullptr;
    QLabel *LabelDBSize1 = nullptr;
    QLabel *LabelDBName1 = nullptr;
    QLabel *LabelDBVersion1 = nullptr;
    QLabel *LabelTotalProjects1 = nullptr;
    QLabel *LabelTotalItems = nullptr;
    QLabel *LabelTotalFilter1 = nullptr;
    QLabel *LabelTotalDoc = nullptr;
    QLabel *Label2 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *LabelDBVersion2 = nullptr;
    QLabel *LabelDBName2 = nullptr;
    QLabel *LabelDBSize2 = nullptr;
    QLabel *LabelDBPath2 = nullptr;
    QLabel *LabelDBLocation1 = nullptr;
    QLabel *LabelDBSize11 = nullptr;
    QLabel *LabelDBName11 = nullptr;
    QLabel *LabelDBVersion11 = nullptr;
    QLabel *LabelTotalProjects11 = nullptr;
    QLabel *LabelTotalItems2 = nullptr;
    QLabel *LabelTotalFilter11 = nullptr;
    QLabel *LabelTotalDoc2 = nullptr;
    QLabel *Label3 = nullptr;
    SyncCanvas *CanvasDate1 = nullptr;
    QPushButton *ButtonSync = nullptr;
    QPushButton *ButtonCancel = nullptr;
    SyncCanvas *CanvasDate2 = nullptr;
    QCheckBox *CheckSyncDel = nullptr;
    SyncCanvas *CanvasSync = nullptr;
    QProgressBar *ProgressSync = nullptr;
    QLabel *LabelTitre = nullptr;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    SyncController &m_main;
    // Fills one panel but its counts, which show as being read.
    void fillPanel(const ArchiveSession &archive, QLabel *version, QLabel *name, QLabel *size, QLabel *items,
                   QLabel *docs, QLabel *path, std::optional<qint64> &lastChange);
    // What a refresh counts: the files of the panels that were filled.
    struct Counted
    {
        std::optional<SyncInfo::Totals> local;
        std::optional<SyncInfo::Totals> partner;
    };
    // Reads the counts of the filled panels on a worker; countsArrived follows.
    void countPanels();
    void countsArrived(const std::optional<ArchiveSession::Ticket> &opening, const Counted &counted);
    // Shows the state SyncDir (held while its counts are read).
    void showState();
    bool holding() const;
    void clearPanel(QLabel *version, QLabel *name, QLabel *size, QLabel *items, QLabel *docs, QLabel *path);
    void drawDatePanel(QPainter &g, std::optional<qint64> lastChange, int width, int height);
    void showProgress();
    void runEnded(const Result<SyncRun::Counts> &result);
    // The news of a run committed into the open archive, told through its
    // session: the window's list, totals and branches follow.
    void announceRun(const SyncRun::Counts &counts);

    struct RunState
    {
        std::atomic<qint64> steps{0};
        // The run writes into the archive of this opening of the session;
        // none when it writes into the partner.
        std::optional<ArchiveSession::Ticket> intoOpen;
    };
    std::shared_ptr<RunState> m_run;
    // The session's hold of the run under way (a quit stops it and tells it).
    std::shared_ptr<ArchiveSession::CommandRun> m_command;
    Worker *m_worker = nullptr;
    // The counts of the panels; the files it counts ("" for a cleared panel).
    Worker *m_countWorker = nullptr;
    bool m_counting = false;
    QString m_localCounted;
    QString m_partnerCounted;
    QTimer *m_progressTimer = nullptr;
};
