#pragma once

#include "kit/bvmsg.h"

#include <QDialog>
#include <QImage>

class QPushButton;

namespace BVMsg {

// Shows a message of `operation` over the window of `over` (none: a window
// of its own), or hands it to the tests' script; the word of the button.
QString show(Operation operation, const QString &title, const QString &text, QWidget *over);

// The window behind every message: an icon, a bold title, the message and up
// to three buttons, sized to its texts. Built anew for each message.
class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);

    // Configures the dialog for an operation, places it over the parent's
    // window (none: where the window system puts it) and runs it modally;
    // returns the word of the pressed button.
    QString run(Operation operation, const QString &title, const QString &text, QWidget *parent);

    // Stores the texts and sets the height from their wrapped measure.
    void WinSize(const QString &title, const QString &text);

    QString MsgTitle;
    QString MsgInfo;
    QImage myIcon;
    QString returnValue;

    QPushButton *ButtonNo;
    QPushButton *ButtonYes;
    QPushButton *ButtonCancel;
    QWidget *CanvasIcon;
    QWidget *CanvasMsg;

    // The bold title font and the smaller message font.
    static QFont titleFont();
    static QFont infoFont();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override;

private:
    void ButtonNo_Action();
    void ButtonYes_Action();
    void ButtonCancel_Action();
    void placeControls();
    QPushButton *button(Button which) const;

    Button m_onReturn = Button::None;
    Button m_onEscape = Button::None;
    int m_okLeft = -1; // InfoOCR centres its OK button; -1 keeps it anchored
};

} // namespace BVMsg
