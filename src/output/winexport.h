#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

#include "kit/dialogowner.h"
#include "kit/languages.h"
#include "output/exportrun.h"
#include "output/exportsummary.h"
#include "platform/result.h"

class OutputController;
class PagePanel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class RetinaCanvas;
class Worker;

// The export window: where the files of the selected records go (one
// sub-folder per folder, or all in one), how they are named (company,
// reference, stored file name, folder name or the user's pattern with its
// example), whether files in place are replaced; then the run, and a done
// page that shows the folder. Modal; made anew at every opening, so only
// the pattern (the settings' ExportFormat) carries over.
//
// The run reads and writes its pages, then the summaries, on a worker of
// the window with a connection of its own, the progress bar advancing per
// record; Escape or Cancel stops it between two pages, a question about a
// file in place holds it until answered. A file that cannot be written stops
// it with a message naming the file, and the options come back; nothing is
// claimed (no summaries, no done page).
class WinExport : public Owned<QDialog>
{
    Q_OBJECT

public:
    // withinMain: a sheet over the main window (File menu); else a modal
    // window of its own (the list's context menu).
    WinExport(OutputController &main, bool withinMain);
    ~WinExport() override;

    void ButtonExport_Action();
    void RadioFileName_Action();
    void FieldFileNamePerso_TextChange();
    // True when the typed key is refused (one of / \ | : ; , $ * + °).
    bool FieldFileNamePerso_KeyDown(const QString &key);
    void ButtonCancel_Action();
    void ButtonOK_Action();
    void ButtonFinder_Action();
    void TimerWinSize_Action();
    void Event_Open();
    void Event_Close();
    // Asks for the folder and starts the run.
    void SubExport();
    // What the summaries tell of a run: their headers and words, the
    // selected rows with their sub-folders, and each row's list number.
    struct Infos
    {
        ExportSummary::Headers headers;
        ExportSummary::ContractWords words;
        QVector<ExportSummary::Row> rows;
        QVector<qint64> rowNumbers;
    };
    // Writes both summaries into folder, each row with the names written
    // for it (`fileNames`, by list row). Any thread.
    static Result<void> SubExportInfos(const QString &folder, Infos infos, const QMap<qint64, QString> &fileNames);
    void SubExampleText();

    static constexpr Languages::Text Cons_Export{u"WinExport.Cons_Export", u"Exporter"};
    static constexpr Languages::Text Cons_ExportTitle{u"WinExport.Cons_ExportTitle",
        u"Exporter les données sélectionnées"};
    static constexpr Languages::Text Cons_ExportTexte{u"WinExport.Cons_ExportTexte",
        u"Veuillez sélectionner les différentes options pour l'exportation de vos données."};
    static constexpr Languages::Text Cons_FileName{u"WinExport.Cons_FileName", u"Nom du fichier exporté"};
    static constexpr Languages::Text Cons_FolderExport{u"WinExport.Cons_FolderExport", u"Dossier d'exportation"};
    static constexpr Languages::Text Cons_FolderType{u"WinExport.Cons_FolderType",
        u"Sous-dossier par type de document"};
    static constexpr Languages::Text Cons_FolderAllinOne{u"WinExport.Cons_FolderAllinOne",
        u"Tous les documents dans le même dossier"};
    static constexpr Languages::Text Cons_EraseFile{u"WinExport.Cons_EraseFile", u"Remplacer les fichiers existants"};
    static constexpr Languages::Text Cons_EraseConfirm{u"WinExport.Cons_EraseConfirm",
        u"Le fichier suivant existe déjà, voulez-vous le remplacer ou annuler la copie?"};
    static constexpr Languages::Text Cons_ExFileName{u"WinExport.Cons_ExFileName",
        u"Nom du fichier d'origine (si disponible)"};
    static constexpr Languages::Text Cons_FolderName{u"WinExport.Cons_FolderName", u"Nom du classeur"};
    static constexpr Languages::Text Cons_ExportDone{u"WinExport.Cons_ExportDone",
        u"L'exportation de vos données est terminée."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_Export, Cons_ExportTitle, Cons_ExportTexte, Cons_FileName,
        Cons_FolderExport, Cons_FolderType, Cons_FolderAllinOne, Cons_EraseFile, Cons_EraseConfirm, Cons_ExFileName,
        Cons_FolderName, Cons_ExportDone};

    // The window's top-left corner over the main window: centred, 50 above
    // the centre, each sum computed with fractions, then truncated toward zero.
    //   over (100, 100, 1096 x 680), window 540 x 540 => (378, 120)
    //   over (10, 0, 539 x 641) => (9, 0)   over (0, 0, 541 x 441) => (0, -99)
    static QPoint placement(const QRect &main, const QSize &window);

    // A run is under way (between the folder choice and its end).
    bool running() const { return m_job != nullptr; }

    QString CopyPath;                // the folder of the finished run; "" before
    QMap<qint64, QString> FileName;  // list row -> names written for it

    RetinaCanvas *CanvasAddTitle = nullptr;
    QLabel *LabelTitle = nullptr;
    QLabel *LabelInfo = nullptr;
    PagePanel *PagePanel1 = nullptr;
    QGroupBox *GroupFolder = nullptr;
    std::array<QRadioButton *, 2> RadioFolder{};
    QGroupBox *GroupFile = nullptr;
    std::array<QRadioButton *, 5> RadioFileName{};
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLineEdit *FieldFileNamePerso = nullptr;
    QLabel *LabelExamplePerso = nullptr;
    QCheckBox *CheckEraseFile = nullptr;
    QProgressBar *ProgressExport = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonExport = nullptr;
    RetinaCanvas *Canvas1 = nullptr;
    QPushButton *ButtonFinder = nullptr;
    QPushButton *ButtonOK = nullptr;
    QTimer *TimerWinSize = nullptr;

public slots:
    // Escape: a cancel request while a run is under way, else the window closes.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void placeAnchored();
    void closeWindow();
    void runSteps();
    struct Pause;
    void paused(const Pause &pause);
    void showProgress();
    void stopRun();
    void restoreOptions();

    OutputController &m_main;
    // The run under way, shared with its worker, which alone touches it
    // while it steps.
    struct Job;
    std::shared_ptr<Job> m_job;
    Worker *m_work = nullptr;
    QTimer *m_progressTimer = nullptr;
};
