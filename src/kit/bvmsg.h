#pragma once

#include <QString>

#include <functional>

class QWidget;

// The message dialog of the whole system. Every call shows a fresh modal
// dialog and returns when the user pressed a button; the asking calls
// return "yes", "no" or "cancel". Texts are shown as plain text, never HTML.
namespace BVMsg {

void Info(const QString &title, const QString &text, QWidget *parent = nullptr);
void Ok(const QString &title, const QString &text, QWidget *parent = nullptr);
void Error(const QString &title, const QString &text, QWidget *parent = nullptr);
void Warning(const QString &title, const QString &text, QWidget *parent = nullptr);
void InfoOCR(const QString &title, const QString &text, QWidget *parent = nullptr);
QString Delete(const QString &title, const QString &text, QWidget *parent = nullptr);
QString Ask(const QString &title, const QString &text, QWidget *parent = nullptr);
QString Ask2(const QString &title, const QString &text, QWidget *parent = nullptr);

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

} // namespace BVMsg
