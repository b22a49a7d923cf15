#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

#include "kit/menumodel.h"

// The pop-up menus of the navigation list and of the folder window, built as
// data (shown by MenuBuilder). An entry's tag is an action key, optionally
// followed by "|" and a number ("HSV|56", "VAL|2").
namespace NavMenus {

// "HSV|56" -> key "HSV", value 56; "Rename" -> key "Rename", value 0.
QString tagKey(const QString &tag);
qint64 tagValue(const QString &tag);

// The 30 colours with their swatches, tagged "HSV|" and the code; an entry is
// checked when `isChecked` says so for its code.
QVector<MenuModel::Entry> colorEntries(const std::function<bool(int code)> &isChecked);

// What the folder menu shows of a folder: the dictionaries' values for its
// code (nullopt when a dictionary lacks it), the field captions, and for a
// user folder the number of its records outside the trash counted now
// (nullopt when the count failed).
struct FolderState
{
    std::optional<QColor> color;
    std::optional<int> option;
    std::optional<bool> total;
    QString company;
    QString reference;
    QString category;
    bool userFolder = false;
    std::optional<qint64> liveCount;
};
QVector<MenuModel::Entry> folderMenu(const FolderState &folder);
// Rename is offered while the tag's row counts records.
QVector<MenuModel::Entry> tagMenu(bool rowHasCount);
QVector<MenuModel::Entry> trashMenu(bool rowHasCount);
QVector<MenuModel::Entry> newFolderMenu();

} // namespace NavMenus
