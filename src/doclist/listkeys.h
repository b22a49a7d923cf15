#pragma once

#include <QString>

#include <array>
#include <optional>

// The small decisions around the document list: what a key does, which File
// menu items and toolbar buttons the selection enables, which view button
// shows selected.
namespace ListKeys {

enum class KeyAction {
    Nothing,          // Escape, and keys the list leaves alone
    FocusNavigation,  // left or right arrow: the navigation list takes the focus
    Delete,           // Backspace or Delete: to the trash, or for good from it
    ShowDocument,     // space on one selected row: the document view
    TypeToSearch,     // a printable key goes to the search field
};

struct Key
{
    KeyAction action = KeyAction::Nothing;
    bool handled = false;
};

// Keys as one-character texts: 27 Escape, 28/29 left/right, 8 Backspace,
// 127 Delete, 32 space; any text that sorts after the space is typed.
//   "\x1b" -> Nothing, handled   "a" -> TypeToSearch, handled
//   " " with 2 selected -> Nothing, not handled
Key decide(const QString &key, qint64 selCount);

// File menu items for the list's state.
struct MenuStates
{
    bool display = false, edit = false, print = false, remove = false, typeDoc = false;
    bool operator==(const MenuStates &) const = default;
};
MenuStates menuStates(qint64 listIndex, qint64 selCount);

// The record buttons after a selection change.
struct Buttons
{
    bool viewDoc = false, edit = false, del = false, print = false, share = false;
    bool operator==(const Buttons &) const = default;
};
Buttons selectionButtons(qint64 listIndex, qint64 selCount, bool currentInTrash);

// The selected look of the view buttons list, rows, grid and document for
// place 0..3; -1 none; any other place changes nothing.
std::optional<std::array<bool, 4>> viewButtons(int place);

} // namespace ListKeys

// The header menu of the document list, built anew for every contextual
// click on headings 1 to 5: rename, a separator, then the four hide entries
// naming the current captions, checked while their column is hidden.
namespace HeaderMenu {

struct Entry
{
    QString text; // "-" for the separator
    QString tag;  // "Rename", "Hide3", "Hide5", "Hide7", "Hide8"; "" for the separator
    bool checked = false;
};

// hidden: the flags of columns 3, 5, 7 and 8, in that order.
std::array<Entry, 6> entries(const std::array<bool, 4> &hidden, const QString &categoryCaption,
                             const QString &date2Caption);

// The column a "HideN" tag stands for; -1 for any other tag.
int hiddenColumn(const QString &tag);

} // namespace HeaderMenu
