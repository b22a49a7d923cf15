/*
 * Factory helpers that set only the fields each entry kind uses, leaving the rest at their
 * defaults: enabled, unchecked, no icon, no name, and no tag for separators and submenus.
 */
#include "kit/menumodel.h"

namespace MenuModel {

Entry action(const QString &text, const QString &tag, bool checked, bool enabled)
{
    Entry e;
    e.text = text;
    e.tag = tag;
    e.checked = checked;
    e.enabled = enabled;
    return e;
}

Entry separator()
{
    Entry e;
    e.kind = Entry::Kind::Separator;
    return e;
}

Entry submenu(const QString &text, QVector<Entry> entries)
{
    Entry e;
    e.kind = Entry::Kind::Submenu;
    e.text = text;
    e.submenu = std::move(entries);
    return e;
}

} // namespace MenuModel
