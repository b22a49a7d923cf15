#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// The start-up dialog for an archive folder of the user's that is missing:
// OK tries again, Modify opens the archive-folder window, Quit ends the
// program with exit code 0. Modal; one instance, discarded on closing.
class WinDBpathError : public QDialog
{
    Q_OBJECT

public:
    static WinDBpathError *instance();
    // Shows the dialog modally; returns when it has closed, or never when
    // the user quits.
    static void ShowModal();

    // Ends the program; the default leaves the process with the code at
    // once (start-up has nothing to save yet). Tests replace it.
    using QuitAction = std::function<void(int exitCode)>;
    static void setQuitAction(QuitAction action);

    // The red disc with a diagonal cross cut out, 128 x 128 pixels.
    static QImage drawIcon();

    void Event_Open();
    void ButtonOk_Action();
    void ButtonModify_Action();
    void ButtonQuit_Action();

    static QString Cons_Title(const QString &lang = {});
    static QString Cons_Msg(const QString &lang = {});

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
    explicit WinDBpathError(QWidget *parent);
};
