#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include "kit/dialogowner.h"
#include "kit/languages.h"

class QLabel;
class QPushButton;
class WindowController;

// The start-up dialog for an archive folder of the user's that is missing:
// OK tries again, Modify opens the archive-folder window, Quit ends the
// program with exit code 0. Modal; made anew at each opening, discarded on
// closing. It reaches the archive controller (its settings, the archive
// folder) through the ports of the controller that opens it, over its window.
class WinDBpathError : public Owned<QDialog>
{
    Q_OBJECT

public:
    // The window over the window of `opener`, not shown yet.
    explicit WinDBpathError(WindowController &opener);
    // Shows the dialog modally; returns when it has closed, or never when
    // the user quits.
    static void ShowModal(WindowController &opener);

    // The red disc with a diagonal cross cut out, 128 x 128 pixels.
    static QImage drawIcon();

    void Event_Open();
    void ButtonOk_Action();
    void ButtonModify_Action();
    void ButtonQuit_Action();

    static constexpr Languages::Text Cons_Title{u"WinDBpathError.Cons_Title", u"Ouverture de la base de données"};
    static constexpr Languages::Text Cons_Msg{u"WinDBpathError.Cons_Msg",
        u"L'emplacement de la base de données que vous avez sélectionné n'est pas "
        u"disponnible!\rVeuillez modifier l'emplacement ou essayer à nouveau."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_Title, Cons_Msg};

    QImage myIcon;
    QWidget *CanvasIcon = nullptr;
    QLabel *LabelMsg = nullptr;
    QLabel *LabelInfo = nullptr;
    QPushButton *ButtonQuit = nullptr;
    QPushButton *ButtonModify = nullptr;
    QPushButton *ButtonOk = nullptr;

    ~WinDBpathError() override;

protected:
    void reject() override;

private:
    WindowController &m_opener;
};
