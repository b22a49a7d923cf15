#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

#include "doclist/doclistport.h"
#include "kit/dialogowner.h"
#include "kit/languages.h"
#include "output/printcopies.h"
#include "output/printjob.h"
#include "output/printsystem.h"

class OutputController;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class RetinaCanvas;
class Worker;

// The print window: how many selected documents go to the printer as they
// are stored, the printer of the stored page setup with the button that
// opens the page-setup dialog, the fitting option; Print sends every page
// to `lp`, Open hands them to their default application (32 rows at most).
// Modal; made anew at every opening, and gone when it closes.
class WinPrint : public Owned<QDialog>
{
    Q_OBJECT

public:
    // The window over `main`'s window, not shown yet.
    explicit WinPrint(OutputController &main);
    // Opens the window over the main window and returns when it has closed.
    static void Open(OutputController &main);

    void ButtonPrint_Action();
    void ButtonCancel_Action();
    void ButtonOpen_Action();
    void CheckAutoFit_Action();
    void ButtonSelectPrinter_Action();
    // Empties the print folder of the copies of earlier runs, or makes it
    // (OutputController::SubDelPrint), on the window's worker: a run asked
    // meanwhile starts once the folder is ready, never before.
    void Event_Open();
    // Both runs copy the pages off the window's thread, the bar showing the
    // record being copied, and hand the copies on (lp, the default
    // application) once all are written; the window then closes. A copy
    // that could not be written is told and keeps the window open; Cancel
    // or Escape ends the run and the window, and nothing is handed on.
    void SubPrint();
    // Caches/Print; "" without a caches folder.
    static QString printFolder();
    static QString SubReadXMLKey(const QString &text, const QString &key);
    void SubReadPageSetup();
    void SubSetPageSetup();
    void SubOpenDoc();

    static constexpr Languages::Text Cons_Msg{u"WinPrint.Cons_Msg",
        u"Le document sélectionné sera envoyé à l'imprimante 'Tel Quel', identique "
        u"à l'original et sans aucune modification."};
    static constexpr Languages::Text Cons_Msgs{u"WinPrint.Cons_Msgs",
        u"Les $$ documents sélectionnés seront envoyés à l'imprimante 'Tel Quel', "
        u"identique à l'original et sans aucune modification."};
    static constexpr Languages::Text Cons_Info{u"WinPrint.Cons_Info",
        u"Si vous désirez apporter des modifications au document avant l'impression "
        u"(taille, orientation, commentaires ou autres), vous pouvez l'ouvrir et "
        u"l'imprimer directement dans l'application par défaut."};
    static constexpr Languages::Text Cons_ActualPrinter{u"WinPrint.Cons_ActualPrinter", u"Imprimante actuelle"};
    static constexpr Languages::Text Cons_NoPrinter{u"WinPrint.Cons_NoPrinter", u"Aucune imprimante sélectionnée"};
    static constexpr Languages::Text Cons_FitToPage{u"WinPrint.Cons_FitToPage", u"Orientation automatique"};
    static constexpr Languages::Text Cons_Open{u"WinPrint.Cons_Open", u"Ouvrir"};
    static constexpr Languages::Text Cons_Unreadable{u"WinPrint.Cons_Unreadable",
        u"Ces documents n'ont pas pu être lus et ont été laissés de côté :"};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_Msg, Cons_Msgs, Cons_Info, Cons_ActualPrinter, Cons_NoPrinter,
        Cons_FitToPage, Cons_Open, Cons_Unreadable};

    // The message for a number of selected rows: Cons_Msg for one, else
    // Cons_Msgs with every "$$" the number (0 included).
    static QString messageText(qint64 selected, const QString &lang = {});
    // The window's top-left corner over the main window: centred, 100 above
    // the centre, each sum truncated toward zero:
    //   over (0, 0, 1001 x 675), window 500 x 275 => (250, 100)
    //   over (0, 0, 400 x 275) => (-50, -100)
    static QPoint placement(const QRect &main, const QSize &window);
    // The record IDs (cell 20) of the selected rows, from the first row down.
    static QStringList selectedIds(const QVector<DocListPort::SelectedRow> &rows);
    // The same rows' records as messages name them: the company, the
    // reference and the date that are not blank, joined by ", ", else "#"
    // and the ID:  "ACME, F-12, 03/04/2024"   "ACME"   "#12"
    static QStringList selectedLabels(const QVector<DocListPort::SelectedRow> &rows);

    // Where the two texts go, from the heights they need at their width:
    // the message from the top at 20, at least its designed 55 high, the
    // note right under it, at least 58 high; what they need beyond those
    // moves every control below them down and makes the window taller:
    //   (40, 50) -> message 55, note at 75 height 58, shift 0
    //   (80, 70) -> message 80, note at 100 height 70, shift 37
    struct TextPlaces
    {
        int messageHeight = 0;
        int infoTop = 0;
        int infoHeight = 0;
        int shift = 0;
    };
    static TextPlaces textPlaces(int messageNeeds, int infoNeeds);

    // A file of print, open, share or drag-out that could not be written:
    // the file error's title (see FileOps) over the file's path and its cause in words.
    static void showCopyError(const DialogOwner &owner, const QString &path, int code);
    // Records of a print, open or share run that could not be read: their
    // labels (the `unreadable` indexes of `labels`, ten at most) under
    // Cons_Unreadable, then the archive's error.
    static void showUnreadable(const DialogOwner &owner, const QStringList &labels, const QList<qint64> &unreadable,
                               const QString &error);

    // Asks for a page setup; nullopt when the user cancels. Tests replace
    // the dialog (an empty function puts it back).
    using PageSetupAsk = std::function<std::optional<PrintJob::PageSetup>()>;
    static void setPageSetupAsk(PageSetupAsk ask);
    // The page-setup dialog over `window`, and the confirmed setup stored in
    // the page-setup file of the application folder; false when cancelled or
    // not stored (a failed write shows its message).
    static bool askAndStorePageSetup(const DialogOwner &owner);

    QPushButton *ButtonPrint = nullptr;
    RetinaCanvas *CanvasIcon = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QLabel *LabelMsg = nullptr;
    QLabel *LabelInfo = nullptr;
    QLabel *LabelPrinter = nullptr;
    QPushButton *ButtonOpen = nullptr;
    QCheckBox *CheckAutoFit = nullptr;
    QProgressBar *ProgressPrint = nullptr;
    QPushButton *ButtonSelectPrinter = nullptr;

    ~WinPrint() override;

public slots:
    // Escape closes the window as Cancel does.
    void reject() override;

private:
    // Places the texts and the controls below them for the texts shown.
    void placeTexts();
    // Shows the bar for three records or more (maximum records - 1).
    bool startProgress(qint64 records);
    void setProgress(qint64 value);
    // Copies the selected records' pages into the print folder on a worker,
    // where `inJob` (when given) then takes them and returns the lines to
    // tell; then hands the copies and those lines to `handOn` and closes the
    // window. Cancel stops the job, `inJob` too.
    using InJob = std::function<QStringList(const QStringList &copies, const std::atomic<bool> &cancel)>;
    using HandOn = std::function<void(const QStringList &copies, const QStringList &told)>;
    void runCopies(PrintCopies::Naming naming, InJob inJob, HandOn handOn);

    OutputController &m_main;
    Worker *m_copies = nullptr;
    QTimer *m_progressPoll = nullptr;
    // The print folder was emptied since the window opened; until then a
    // run waits in m_afterEmptied.
    bool m_emptied = false;
    std::function<void()> m_afterEmptied;
};

// The page-setup dialog: printer, paper, orientation and scale. It always
// opens on the print system's defaults (the default printer, its default
// paper, portrait, 100 %); confirmed, it gives the page setup to store.
// The print system is asked off the window's thread: the lists fill when
// its answers come, and a server that does not answer is told.
class PageSetupDialog : public Owned<QDialog>
{
    Q_OBJECT

public:
    explicit PageSetupDialog(const DialogOwner &owner = {});

    // The choice shown: printer, paper, orientation "1"/"2", scale factor.
    PrintJob::PageSetup pageSetup() const;

    static constexpr Languages::Text Cons_PageSetup{u"PageSetup.Cons_PageSetup", u"Mise en page"};
    static constexpr Languages::Text Cons_Printer{u"PageSetup.Cons_Printer", u"Imprimante :"};
    static constexpr Languages::Text Cons_Paper{u"PageSetup.Cons_Paper", u"Format du papier :"};
    static constexpr Languages::Text Cons_Orientation{u"PageSetup.Cons_Orientation", u"Orientation :"};
    static constexpr Languages::Text Cons_Portrait{u"PageSetup.Cons_Portrait", u"Portrait"};
    static constexpr Languages::Text Cons_Landscape{u"PageSetup.Cons_Landscape", u"Paysage"};
    static constexpr Languages::Text Cons_Scale{u"PageSetup.Cons_Scale", u"Échelle :"};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_PageSetup, Cons_Printer, Cons_Paper, Cons_Orientation,
        Cons_Portrait, Cons_Landscape, Cons_Scale};

    QComboBox *PopupPrinter = nullptr;
    QLabel *LabelProblem = nullptr;
    QComboBox *PopupPaper = nullptr;
    QRadioButton *RadioPortrait = nullptr;
    QRadioButton *RadioLandscape = nullptr;
    QSpinBox *FieldScale = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    struct Found
    {
        PrintSystem::Printers printers;
        PrintSystem::Papers papers;
        QString problem;
    };
    void PopupPrinter_Change();
    void showPrinters(const Found &found);
    void showPapers(const PrintSystem::Papers &offered, const QString &problem);

    Worker *m_reads = nullptr;
};
