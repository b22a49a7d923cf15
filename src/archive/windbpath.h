#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "kit/dialogowner.h"
#include "kit/languages.h"

class QLabel;
class QPushButton;
class RetinaCanvas;
class WindowController;

// The window in which the user confirms the default archive folder or picks
// another, writable one. OK closes the open archive and hands the choice to
// the archive controller (the archive folder, and the settings
// UseDefaultDBPath / DBPath); it moves no file. MsgButton tells how it
// closed: -1 while open, 0 Cancel, 2 OK. Modal; made anew at each opening,
// discarded on closing. It reaches the archive controller through the ports of the
// controller that opens it, over its window.
class WinDBPath : public Owned<QDialog>
{
    Q_OBJECT

public:
    // The window over the window of `opener`, not shown yet.
    explicit WinDBPath(WindowController &opener);
    // Shows the window modally and returns, when it has closed, how:
    // 0 Cancel, 2 OK.
    static int ShowModal(WindowController &opener);

    // Where a window of `size` stands over the main window's frame: centred
    // horizontally, 100 above the vertical centre, sums truncated:
    //   over (100, 50, 1001 x 700), 500 x 280 -> (350, 160)
    static QPoint placement(const QRect &over, const QSize &size);

    // Whether a folder is the default archive folder, "DB" of App::AppPath
    // (false when that folder is missing).
    static bool SubCheckDefaultDB(const QString &folder);
    // The default archive folder when it exists, else "".
    static QString SubDefaultDB();

    void Event_Open();
    void ButtonOk_Action();
    void ButtonCancel_Action();
    void ButtonSelect_Action();
    void ButtonDefaultDB_Action();

    static constexpr Languages::Text Cons_SelectPath{u"WinDBPath.Cons_SelectPath",
        u"Emplacement de la base de données"};
    static constexpr Languages::Text Cons_Msg{u"WinDBPath.Cons_Msg",
        u"Veuillez confirmer l'emplacement par défaut de la base de données ou "
        u"sélectionnez un autre emplacement."};
    static constexpr Languages::Text Cons_Info{u"WinDBPath.Cons_Info",
        u"Si aucune base de données n'est trouvée à l'emplacement sélectionné, une "
        u"nouvelle base de données 'KartovexDB' y sera créée automatiquement. Cet "
        u"emplacement pourra être modifié à tout moment."};
    static constexpr Languages::Text Cons_ActualPath{u"WinDBPath.Cons_ActualPath", u"Emplacement actuel"};
    static constexpr Languages::Text Cons_NewPath{u"WinDBPath.Cons_NewPath", u"Nouvel emplacement"};
    static constexpr Languages::Text Cons_Error{u"WinDBPath.Cons_Error",
        u"L'emplacement sélectionné est protégé en écriture et ne peut être utilisé!"};
    static constexpr Languages::Text Cons_ErrorInfo{u"WinDBPath.Cons_ErrorInfo",
        u"Veuillez sélectionner un autre emplacement."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_SelectPath, Cons_Msg, Cons_Info, Cons_ActualPath, Cons_NewPath,
        Cons_Error, Cons_ErrorInfo};

    // The folder OK will apply; empty for none.
    QString NewDB;
    // How the window closed: -1 while it is open, 0 Cancel, 2 OK.
    int MsgButton = -1;

    RetinaCanvas *CanvasIcon = nullptr;
    QLabel *LabelMsg = nullptr;
    QLabel *LabelInfo = nullptr;
    QLabel *LabelPathActual = nullptr;
    QPushButton *ButtonDefaultDB = nullptr;
    QLabel *LabelDBPath = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonSelect = nullptr;
    QPushButton *ButtonOk = nullptr;

    ~WinDBPath() override;

protected:
    void reject() override;

private:
    // The caption of the path line follows the Default button.
    void setDefaultEnabled(bool enabled);
    // The path line as the opening shows it.
    void showFolderInForce();

    WindowController &m_opener;
};
