#include "kit/dialogowner.h"

#include "kit/bvmsg.h"
#include "platform/dialogs.h"

// The one place besides Owned that opens an owner: the messages and the
// file dialogs, which take the window as their parent.
class DialogOwnerKit
{
public:
    static QWidget *window(const DialogOwner &owner) { return owner.m_window; }
};

namespace BVMsg {

using Kit = DialogOwnerKit;

void Info(const QString &t, const QString &x, const DialogOwner &o) { Info(t, x, Kit::window(o)); }
void Ok(const QString &t, const QString &x, const DialogOwner &o) { Ok(t, x, Kit::window(o)); }
void Error(const QString &t, const QString &x, const DialogOwner &o) { Error(t, x, Kit::window(o)); }
void Warning(const QString &t, const QString &x, const DialogOwner &o) { Warning(t, x, Kit::window(o)); }
void InfoOCR(const QString &t, const QString &x, const DialogOwner &o) { InfoOCR(t, x, Kit::window(o)); }
QString Delete(const QString &t, const QString &x, const DialogOwner &o) { return Delete(t, x, Kit::window(o)); }
QString Ask(const QString &t, const QString &x, const DialogOwner &o) { return Ask(t, x, Kit::window(o)); }
QString Ask2(const QString &t, const QString &x, const DialogOwner &o) { return Ask2(t, x, Kit::window(o)); }

} // namespace BVMsg

namespace Dialogs {

QStringList getOpenFileNames(const DialogOwner &owner, const QString &caption, const QString &directory,
                             const QString &filter)
{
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
