#pragma once

#include <QPoint>
#include <QVector>

#include <functional>

#include "kit/menumodel.h"

class QMenu;
class QWidget;

// Turns a menu model (kit/menumodel.h) into a QMenu and shows it.
namespace MenuBuilder {

// Adds the entries to `menu`, submenus as child menus. Each action carries
// its entry's tag as data; triggering it passes its entry to `chosen`.
void fill(QMenu &menu, const QVector<MenuModel::Entry> &entries,
          const std::function<void(const MenuModel::Entry &)> &chosen = {});

// Shows the entries as a pop-up menu at a screen point and waits for the
// choice: the chosen entry, or an entry without a tag when the menu closed
// without one.
MenuModel::Entry popUp(const QVector<MenuModel::Entry> &entries, const QPoint &globalPos, QWidget *parent = nullptr);

} // namespace MenuBuilder
