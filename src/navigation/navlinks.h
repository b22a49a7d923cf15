#pragma once

#include <QString>


class Main;

// What the navigation asks of other folders of the window whose part is
// not built yet, each named after the operation it stands for.
namespace NavLinks {

// Main::SubDeleteTAG: nothing until it lands.
void deleteTag(Main &m, const QString &name);
// Main::SubDBTagRename: nothing until it lands.
void renameTag(Main &m, const QString &newName, const QString &oldName);
// BVTags1.AddTag: nothing until the tag field lands.
void addTagToForm(Main &m, const QString &name);

} // namespace NavLinks
