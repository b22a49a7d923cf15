#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

#include "kit/dialogowner.h"
#include "kit/languages.h"
#include "kit/messagetitles.h"

// The message dialog of the whole system. Every call shows a fresh modal
// dialog over the window of `owner` and returns when the user pressed a
// button; the asking calls return "yes", "no" or "cancel". Texts are shown
// as plain text, never HTML; a carriage return in a text starts a new line.
// A controller passes the owner the shell handed it (shell.dialogOwner()), a
// window its own (DialogOwner(this)); only before any window is made is the
// owner none (DialogOwner()), and the message a window of its own.
namespace BVMsg {

void Info(const QString &title, const QString &text, const DialogOwner &owner);
void Ok(const QString &title, const QString &text, const DialogOwner &owner);
void Error(const QString &title, const QString &text, const DialogOwner &owner);
void Warning(const QString &title, const QString &text, const DialogOwner &owner);
void InfoOCR(const QString &title, const QString &text, const DialogOwner &owner);
QString Delete(const QString &title, const QString &text, const DialogOwner &owner);
QString Ask(const QString &title, const QString &text, const DialogOwner &owner);
QString Ask2(const QString &title, const QString &text, const DialogOwner &owner);

// The title a message dialog shows. The fixed English titles of the
// archive layer and of the file errors ("AccessDenied", "Create a new
// Database", "Error: 104") are shown in the interface language; any other
// title as it is given. Scripts see the title as given.
//   "AccessDenied" -> "Accès refusé" (fr), "Access denied" (en)
//   "Error: 104" -> "Erreur de fichier (code 104)"   "Fournisseur" -> "Fournisseur"
QString shownTitle(const QString &title, const QString &lang = {});

// The texts of those fixed titles, kit/messagetitles.h's, named here too
// (BVMsg::Cons_FileInUse).
using namespace MessageTitles;

// Tests answer messages without a screen: the script receives the operation
// name ("Error", "Ask", ...), the title and the text, and returns the word of
// the button pressed ("yes", "no", "cancel"; ignored for one-button messages).
struct Shown
{
    QString operation;
    QString title;
    QString text;
};
using Script = std::function<QString(const Shown &message)>;
void setScript(Script script);

enum class Operation { Info, Ok, Error, Warning, InfoOCR, Delete, Ask, Ask2 };
enum class Icon { Information, Success, Error, Warning, Delete, Question };
enum class Button { None, No, Yes, Cancel };

// What each operation shows and which button Return and Escape press. The
// one-button messages show ButtonCancel captioned "OK".
struct Look
{
    Icon icon;
    bool showNo;
    bool showYes;
    bool showCancel;
    bool okCaption;
    Button onReturn;
    Button onEscape;
};
Look lookOf(Operation operation);
QString operationName(Operation operation);

// The dialog's top-left corner over a window: centred horizontally, 20 below
// the vertical centre, sums truncated toward zero.
//   over (100, 50, 1000 x 700), dialog 500 x 140 => (350, 350)
//   over (0, y, 301 x h), dialog 500 wide         => left -99
QPoint placement(const QRect &over, const QSize &dialog);

// Height of a dialog whose title and text measure B (see Dialog::WinSize):
// trunc(min(B + 70, 640)), never below the minimum 140.
int heightFor(double measured);

// Width of an InfoOCR dialog over a parent: min(960, parent - 200), at least 500.
int infoOCRWidth(int parentWidth);

// The 128 x 128 icon of a message, decoded from its Base64 PNG at each call.
QImage icon(Icon which);
QByteArray iconBase64(Icon which);

} // namespace BVMsg
