#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <utility>

#include "kit/windowcontrols.h"

namespace ViewerDrive {

// The page shown and the record's page count as the user reads them on the
// preview panel's label ("Document 2/3"); {0, 0} before a record's pages
// were counted.
template <class Window>
std::pair<qint64, qint64> shownPages(Window &m)
{
    const QString text = m.controls().TextPage->text();
    const QString pages = text.mid(text.lastIndexOf(u' ') + 1);
    const qsizetype slash = pages.indexOf(u'/');
    if (slash < 0)
        return {0, 0};
    return {pages.left(slash).toLongLong(), pages.mid(slash + 1).toLongLong()};
}

// The document page's title bar as the window paints it (its buttons
// aside), at the size the window lays it out.
template <class Window>
QImage titleBar(Window &m)
{
    QWidget *bar = m.controls().CanvasFondView;
    bar->grab();
    QImage picture(bar->size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    bar->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    return picture;
}

} // namespace ViewerDrive
