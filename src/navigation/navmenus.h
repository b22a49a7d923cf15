#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// The pop-up menus of the navigation list and of the folder window, built as
// data and shown by popUp. An entry's tag is an action key, optionally
// followed by "|" and a number ("HSV|56", "VAL|2"); an entry whose text is
// "-" is a separator; an entry with a submenu carries no tag.
namespace NavMenus {

struct Entry
{
    QString text;
    QString tag;
    bool checked = false;
    bool enabled = true;
    QImage icon;
    QVector<Entry> submenu;
};

// "HSV|56" -> key "HSV", value 56; "Rename" -> key "Rename", value 0.
QString tagKey(const QString &tag);
qint64 tagValue(const QString &tag);

// The 30 colours with their swatches, tagged "HSV|" and the code; an entry is
// checked when `isChecked` says so for its code.
QVector<Entry> colorEntries(const std::function<bool(int code)> &isChecked);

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
QVector<Entry> folderMenu(const FolderState &folder);
// Rename is offered while the tag's row counts records.
QVector<Entry> tagMenu(bool rowHasCount);
QVector<Entry> trashMenu(bool rowHasCount);
QVector<Entry> newFolderMenu();

// Shows the menu at a screen point; the chosen entry's tag, "" when none.
QString popUp(const QVector<Entry> &entries, const QPoint &globalPos);

} // namespace NavMenus
