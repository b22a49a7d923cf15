#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include "intake/intakelist.h"
#include "kit/windowcontrols.h"

// The intake list and the window's drops as the user drives them, in the
// window or the tests' stand-in for it.
namespace IntakeDrive {

// The intake list of the add page.
template <class Window>
IntakeList &intakeList(Window &m)
{
    return *qobject_cast<IntakeList *>(m.controls().ListScan);
}

// The picked files are being read: their progress, with its cancel button
// (null once the reading ended or was cancelled), shows over the list.
template <class Window>
QPushButton *pickCancelButton(Window &m)
{
    return m.controls().ListScan->parentWidget()->template findChild<QPushButton *>(QStringLiteral("PickCancel"));
}

// `items` dropped on `window` as a file manager drops them: each a local
// file's path, or "" for an item that is no file (a web address). False
// when the window does not take the drag (none does before
// WindowShell::takeDrops, which the start calls).
inline bool drop(QWidget *window, const QStringList &items)
{
    QList<QUrl> urls;
    for (const QString &item : items)
        urls.append(item.isEmpty() ? QUrl(QStringLiteral("https://example.org/page")) : QUrl::fromLocalFile(item));
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(window, &enter);
    // A drag the window does not take is never dropped on it.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.ignore();
    QApplication::sendEvent(window, &dropped);
    return dropped.isAccepted();
}

} // namespace IntakeDrive
