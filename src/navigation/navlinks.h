#pragma once

#include <QString>


class NavigationController;

// What the navigation asks of the editor's tags, each named after the
// operation it runs.
namespace NavLinks {

// EditorPort::SubDeleteTAG: asks, then removes the tag from every record.
void deleteTag(NavigationController &m, const QString &name);
// EditorPort::SubDBTagRename: the tag renamed in every record.
void renameTag(NavigationController &m, const QString &newName, const QString &oldName);

} // namespace NavLinks
