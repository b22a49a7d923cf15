/*
 * Stateless decisions for the document list: a key's action from its one-character text, the menu
 * items and buttons that the current row and the selection count enable, which view button looks
 * selected, and the header menu's entries along with the column each hide tag stands for.
 */
#include "doclist/listkeys.h"

#include "kit/languages.h"

namespace ListKeys {

Key decide(const QString &key, qint64 selCount)
{
    // A text of any other length gets code 0 and falls through to the text comparison below.
    const ushort code = key.size() == 1 ? key.at(0).unicode() : 0;
    if (code == 27)
        return {KeyAction::Nothing, true};
    if (code == 28 || code == 29)
        return {KeyAction::FocusNavigation, false};
    if (code == 8 || code == 127)
        return {KeyAction::Delete, true};
    if (code == 32)
        return selCount == 1 ? Key{KeyAction::ShowDocument, true} : Key{KeyAction::Nothing, false};
    // This compares the whole text, so a longer text that sorts after the space also counts as
    // typed, while an empty text does not.
    if (QString::compare(key, QStringLiteral(" ")) > 0)
        return {KeyAction::TypeToSearch, true};
    return {KeyAction::Nothing, false};
}

MenuStates menuStates(qint64 listIndex, qint64 selCount)
{
    // A listIndex of -1 means no current row: with one row selected but none current, only print,
    // remove and type stay on.
    if (listIndex != -1 && selCount == 1)
        return {true, true, true, true, true};
    if (selCount >= 1)
        return {false, false, true, true, true};
    return {};
}

Buttons selectionButtons(qint64 listIndex, qint64 selCount, bool currentInTrash)
{
    // Edit stays off while the current record is in the trash; with several rows selected, delete,
    // print and share are on but view and edit are not.
    if (listIndex != -1 && selCount == 1)
        return {true, !currentInTrash, true, true, true};
    const bool several = selCount > 1;
    return {false, false, several, several, several};
}

std::optional<std::array<bool, 4>> viewButtons(int place)
{
    if (place == -1)
        return std::array<bool, 4>{};
    if (place < 0 || place > 3)
        return std::nullopt;
    std::array<bool, 4> selected{};
    selected[size_t(place)] = true;
    return selected;
}

} // namespace ListKeys

namespace HeaderMenu {

std::array<Entry, 6> entries(const std::array<bool, 4> &hidden, const QString &categoryCaption,
                             const QString &date2Caption)
{
    auto hide = [](const QString &caption) {
        return Languages::fillFirst(Languages::text(Languages::Cons_HideColumn), u"$$", caption);
    };
    return {Entry{Languages::text(Languages::Cons_RenameField), QStringLiteral("Rename"), false},
            Entry{QStringLiteral("-"), QString(), false},
            Entry{hide(categoryCaption), QStringLiteral("Hide3"), hidden[0]},
            Entry{hide(date2Caption), QStringLiteral("Hide5"), hidden[1]},
            Entry{hide(Languages::text(Languages::Cons_WarrantyEnd)), QStringLiteral("Hide7"), hidden[2]},
            Entry{hide(Languages::text(Languages::Cons_Contracts)), QStringLiteral("Hide8"), hidden[3]}};
}

int hiddenColumn(const QString &tag)
{
    // The comparison ignores case, so "hide5" gives 5; these are the same columns as
    // HiddenColumns::Columns.
    for (const int column : {3, 5, 7, 8}) {
        if (tag.compare(QStringLiteral("Hide%1").arg(column), Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

} // namespace HeaderMenu
