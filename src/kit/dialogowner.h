#pragma once

#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

// The window that a controller's dialogs, messages, menus and progress
// panels open over, as the shell hands it out (WindowShell::dialogOwner()).
// Its holder passes it on, and can do nothing else with it: the messages
// (BVMsg), the file dialogs below, MenuBuilder::popUp, RunProgress and a
// window made over it (Owned<QDialog>) take it, and only that code of the
// kit reaches the window itself (Owned, and kit/dialogowner.cpp). So a
// controller names what it does to the window by a call of WindowShell
// (its title, its close, a busy pointer), never by the window.
//
//   BVMsg::Error(title, text, shell.dialogOwner());
//   WinPrint::WinPrint(OutputController &main) : Owned(main.shell.dialogOwner()) ...
//   Owned<QMenu> menu(shell.dialogOwner());
class DialogOwner
{
public:
    // None, before any window is made: the dialog is a window of its own.
    DialogOwner() = default;
    // The shell's window, or a test's stand-in for it; a window of the
    // program for the messages that open over it (DialogOwner(this)).
    explicit DialogOwner(QWidget *window) : m_window(window) {}

private:
    template <class>
    friend class Owned;
    friend class DialogOwnerKit;

    QWidget *m_window = nullptr;
};

// A window, dialog or menu of class Base (QDialog, QWidget, QMenu) made over
// an owner's window: Base's constructor gets that window as its parent,
// followed by the other arguments (the window flags).
//
//   class WinSync : public Owned<QDialog> ...
//   WinPrefs::WinPrefs(...) : Owned(main.shell.dialogOwner(), Qt::Window | ...)
template <class Base>
class Owned : public Base
{
public:
    template <class... Args>
    explicit Owned(const DialogOwner &owner, Args &&...args) : Base(owner.m_window, std::forward<Args>(args)...)
    {
    }
};

// The file dialogs of platform/dialogs.h over an owner's window (tests
// script them the same way).
namespace Dialogs {

QStringList getOpenFileNames(const DialogOwner &owner, const QString &caption, const QString &directory = {},
                             const QString &filter = {});
QString getOpenFileName(const DialogOwner &owner, const QString &caption, const QString &directory = {},
                        const QString &filter = {});
QString getSaveFileName(const DialogOwner &owner, const QString &caption, const QString &directory = {},
                        const QString &filter = {});

} // namespace Dialogs
