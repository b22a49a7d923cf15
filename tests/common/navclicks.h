#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

#include "kit/windowcontrols.h"
#include "navigation/navlist.h"

// The navigation list under the user's mouse, in the window or the tests'
// stand-in for it (the benchmarks' too). Rows are numbered as NavList
// numbers them (a branch's sub-rows after it).
namespace NavControls {

// The rows on the window's tree, as the navigation attached them.
template <class Window>
NavList &navList(Window &m)
{
    return *NavList::attach(m.controls().ListDB);
}

// The tree's item of row `row`; null past the rows.
inline QTreeWidgetItem *itemOf(QTreeWidget *tree, int row)
{
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem *item = tree->topLevelItem(top);
        if (row-- == 0)
            return item;
        for (int c = 0; c < item->childCount(); ++c) {
            if (row-- == 0)
                return item->child(c);
        }
    }
    return nullptr;
}

// The point of the tree's viewport on row `row`'s caption, scrolled into
// view; none past the rows or under a closed branch.
inline std::optional<QPoint> pointOf(QTreeWidget *tree, int row)
{
    QTreeWidgetItem *item = itemOf(tree, row);
    if (!item)
        return std::nullopt;
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    if (rect.isEmpty())
        return std::nullopt;
    return QPoint(rect.left() + rect.width() / 2, rect.center().y());
}

inline void press(QWidget *viewport, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// A click on row `row` (the secondary button: `contextual`); false when
// the row is not shown. A folder's menu comes once the folder's records
// are counted.
template <class Window>
bool click(Window &m, int row, bool contextual = false)
{
    navList(m);
    QTreeWidget *tree = m.controls().ListDB;
    const std::optional<QPoint> at = pointOf(tree, row);
    if (at)
        press(tree->viewport(), QEvent::MouseButtonPress, contextual ? Qt::RightButton : Qt::LeftButton, *at);
    return at.has_value();
}

// A click below the last row, where there is none; the list grows for it
// where its rows fill it.
template <class Window>
void clickBelowTheRows(Window &m)
{
    navList(m);
    QTreeWidget *tree = m.controls().ListDB;
    const auto below = [tree] {
        QTreeWidgetItem *last = nullptr;
        for (int row = 0; QTreeWidgetItem *item = itemOf(tree, row); ++row) {
            if (!tree->visualItemRect(item).isEmpty())
                last = item;
        }
        return last ? tree->visualItemRect(last).bottom() + 4 : 4;
    };
    tree->scrollToTop();
    if (below() >= tree->viewport()->height())
        tree->resize(tree->width(), tree->height() + below() - tree->viewport()->height() + 20);
    press(tree->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, below()));
}

// A double click on row `row`: its first press clicks it. False when the
// row is not shown.
template <class Window>
bool doubleClick(Window &m, int row)
{
    navList(m);
    QTreeWidget *tree = m.controls().ListDB;
    const std::optional<QPoint> at = pointOf(tree, row);
    if (!at)
        return false;
    press(tree->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, *at);
    press(tree->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, *at);
    return true;
}

} // namespace NavControls
