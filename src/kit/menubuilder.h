#pragma once

#include <QPoint>
#include <QVector>

#include <functional>

#include "kit/dialogowner.h"
#include "kit/menumodel.h"

class QMenu;

// Turns a menu model (kit/menumodel.h) into a QMenu and shows it.
namespace MenuBuilder {

// What a chosen entry is handed to.
using Chosen = std::function<void(const MenuModel::Entry &)>;

// Adds the entries to `menu`, submenus as child menus. Each action carries
// its entry's tag as data; triggering it passes its entry to `chosen`.
void fill(QMenu &menu, const QVector<MenuModel::Entry> &entries, const Chosen &chosen = {});

// The entries of the submenu `name` of `menu` (an entry's `name`), for one
// whose entries come once `menu` was shown: they fill it and its header is
// enabled; none take the header away. `chosen` as for fill().
void fillLater(QMenu &menu, const QString &name, const QVector<MenuModel::Entry> &entries, const Chosen &chosen);

// Shows the entries as a pop-up menu over `owner`'s window at a screen
// point and waits for the choice: the chosen entry, or an entry without a
// tag when the menu closed without one. `shown`, when given, runs with the menu and its `chosen`
// once they are made, before the menu shows: what fills a submenu later
// (fillLater) is connected there, and goes with the menu.
MenuModel::Entry popUp(const QVector<MenuModel::Entry> &entries, const QPoint &globalPos, const DialogOwner &owner = {},
                       const std::function<void(QMenu &menu, const Chosen &chosen)> &shown = {});

} // namespace MenuBuilder
