#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "archive/schema.h"
#include "kit/dialogowner.h"

class NavigationController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

// The sheet that adds a folder: its name, colour, sub-folder grouping and
// totals flag. It proposes the first free folder code; with every code in
// use OK stays disabled. A name some folder already has shows the warning
// banner and disables OK. Shown modally over the main window, one at a time,
// made afresh at every opening, with the proposed name selected in the name
// field so that typing replaces it.
class WinAddFolder : public Owned<QDialog>
{
    Q_OBJECT

public:
    explicit WinAddFolder(NavigationController &main);

    // Opens the sheet for a new folder over the main window and returns when it closed.
    static void AddFolder(NavigationController &main);

    // Fills the sheet for a new folder (code, proposed name, check).
    void prepare();
    void SubCheckOK();
    void SubAddFolder();

    void FieldName_TextChange();
    void PopupOption_Open();
    void ButtonOK_Action();
    void ButtonCancel_Action();
    void CanvasColor_Paint(QPainter &g);
    bool CanvasColor_MouseDown();
    void CanvasFolder_Paint(QPainter &g);

    QString FolderTyp;        // the code the new folder takes; "" when none is free
    qint64 FolderColor = 0;   // its colour code
    bool MenuOpen = false;    // the colour menu is showing

    QWidget *RecError = nullptr;
    QLabel *LabelError = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonOK = nullptr;
    QWidget *CanvasColor = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *FieldName = nullptr;
    QLabel *Labelproject = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QCheckBox *CheckTotal = nullptr;
    QComboBox *PopupOption = nullptr;
    QWidget *CanvasFolder = nullptr;

    // Where the colour menu opens, in screen coordinates.
    QPoint colorMenuPoint() const;

    // Escape and the window's close end as Cancel does.
    void reject() override;

private:
    void createControls();
    // While the new folder is written: OK, Cancel and the name disabled.
    void showAdding(bool on);
    // The new folder marked and selected in the list and the form's pop-up.
    void folderAdded(const ArchiveSchema::Folder &folder);
    NavigationController &m_main;
    bool m_adding = false;
};
