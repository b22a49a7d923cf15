/*
 * Hands each message and file dialog its owner's window. Each BVMsg call and each Dialogs overload
 * here unwraps the DialogOwner through DialogOwnerKit and passes the bare pointer to the show() or
 * Dialogs function that takes a QWidget. The pointer is null when the owner was default-built.
 * DialogOwnerKit is a friend of DialogOwner, so besides Owned these wrappers are the only code
 * that reaches the window.
 */
#include "kit/dialogowner.h"

#include "kit/bvmsg.h"
#include "kit/bvmsgdialog.h"
#include "platform/dialogs.h"

// The one place besides Owned that opens an owner: the messages and the
// file dialogs, which take the window as their parent.
class DialogOwnerKit
{
public:
    // Returns the stored pointer as it is: a default-built DialogOwner gives null, and the dialog
    // then has no parent.
    static QWidget *window(const DialogOwner &owner) { return owner.m_window; }
};

namespace BVMsg {

static QWidget *over(const DialogOwner &o) { return DialogOwnerKit::window(o); }

// Info, Ok, Error, Warning and InfoOCR discard what show() gives back. Delete, Ask and Ask2 below
// return show()'s QString result.
void Info(const QString &t, const QString &x, const DialogOwner &o) { show(Operation::Info, t, x, over(o)); }
void Ok(const QString &t, const QString &x, const DialogOwner &o) { show(Operation::Ok, t, x, over(o)); }
void Error(const QString &t, const QString &x, const DialogOwner &o) { show(Operation::Error, t, x, over(o)); }
void Warning(const QString &t, const QString &x, const DialogOwner &o) { show(Operation::Warning, t, x, over(o)); }
void InfoOCR(const QString &t, const QString &x, const DialogOwner &o) { show(Operation::InfoOCR, t, x, over(o)); }
QString Delete(const QString &t, const QString &x, const DialogOwner &o) { return show(Operation::Delete, t, x, over(o)); }
QString Ask(const QString &t, const QString &x, const DialogOwner &o) { return show(Operation::Ask, t, x, over(o)); }
QString Ask2(const QString &t, const QString &x, const DialogOwner &o) { return show(Operation::Ask2, t, x, over(o)); }

} // namespace BVMsg

namespace Dialogs {

QStringList getOpenFileNames(const DialogOwner &owner, const QString &caption, const QString &directory,
                             const QString &filter)
{
    // The first argument is now a QWidget pointer, not a DialogOwner, so overload resolution picks
    // the QWidget version of the same name rather than calling this function again.
    return getOpenFileNames(DialogOwnerKit::window(owner), caption, directory, filter);
}

QString getOpenFileName(const DialogOwner &owner, const QString &caption, const QString &directory,
                        const QString &filter)
{
    return getOpenFileName(DialogOwnerKit::window(owner), caption, directory, filter);
}

QString getSaveFileName(const DialogOwner &owner, const QString &caption, const QString &directory,
                        const QString &filter)
{
    return getSaveFileName(DialogOwnerKit::window(owner), caption, directory, filter);
}

} // namespace Dialogs
