#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// A pop-up menu as data, built by a folder's logic without widgets and
// shown by MenuBuilder (kit/menubuilder.h). A chosen action is known by its
// tag: a command key, optionally followed by "|" and a value
// ("Print", "DocTyp|IN", "HSV|56").
namespace MenuModel {

struct Entry
{
    enum class Kind { Action, Separator, Submenu };

    Kind kind = Kind::Action;
    QString text;            // the caption, shown as it stands: "&" marks no shortcut
    QString tag;             // of an action; "" for separators and submenu headers
    QString target;          // what the command works on beyond its tag (a "CopyTo" archive's path)
    bool enabled = true;
    bool checked = false;
    QImage icon;             // shown at its size; null: none
    QVector<Entry> submenu;  // of a submenu header, possibly none
    QString name;            // of a submenu whose entries may come while it is shown (MenuBuilder::fillLater)

    bool isSeparator() const { return kind == Kind::Separator; }
};

Entry action(const QString &text, const QString &tag, bool checked = false, bool enabled = true);
Entry separator();
Entry submenu(const QString &text, QVector<Entry> entries);

} // namespace MenuModel
