#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include "intake/intakelist.h"
#include "kit/canvas.h"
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

// The count the import badge beside the list shows in its red pill, read
// off the badge as the window draws it: 0 when it shows none, -1 when it
// shows no count up to `most`.
template <class Window>
int badgeCount(Window &m, int most = 99)
{
    QWidget *badge = m.controls().CanvasPicImport;
    const auto blank = [badge] {
        QImage image(badge->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        return image;
    };
    QImage shown = blank();
    badge->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int count = 0; count <= most; ++count) {
        QImage drawn = blank();
        QPainter painter(&drawn);
        IntakeList::paintImportBadge(painter, m.editor().DocColor(), count);
        painter.end();
        if (drawn == shown)
            return count;
    }
    return -1;
}

// The count the badge shows for `ticked` ticked rows: from two on.
inline int badgeCountFor(int ticked) { return ticked >= 2 ? ticked : 0; }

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
