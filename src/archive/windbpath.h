#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class RetinaCanvas;

// The window in which the user confirms the default archive folder or picks
// another, writable one. OK applies the choice (App::DBPath and the two
// settings UseDefaultDBPath / DBPath) and closes the open archive;
// it moves no file. App::MsgButton tells the caller how it closed: -1 while
// open, 0 Cancel, 2 OK. Modal; one instance, discarded on closing.
class WinDBPath : public QDialog
{
    Q_OBJECT

public:
    static WinDBPath *instance();
    // Shows the window modally and returns when it has closed.
    static void ShowModal();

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

    static QString Cons_SelectPath(const QString &lang = {});
    static QString Cons_Msg(const QString &lang = {});
    static QString Cons_Info(const QString &lang = {});
    static QString Cons_ActualPath(const QString &lang = {});
    static QString Cons_NewPath(const QString &lang = {});
    static QString Cons_Error(const QString &lang = {});
    static QString Cons_ErrorInfo(const QString &lang = {});

    // The folder OK will apply; empty for none.
    QString NewDB;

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
    explicit WinDBPath(QWidget *parent);
    // The caption of the path line follows the Default button.
    void setDefaultEnabled(bool enabled);
    // The path line as the opening shows it.
    void showFolderInForce();
};
