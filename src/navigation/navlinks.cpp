#include "navigation/navlinks.h"

#include "editor/bvtags.h"
#include "mainwindow/main.h"

namespace NavLinks {

void deleteTag(Main &m, const QString &name) { m.SubDeleteTAG(name); }

void renameTag(Main &m, const QString &newName, const QString &oldName) { m.SubDBTagRename(newName, oldName); }

void addTagToForm(Main &m, const QString &name) { m.BVTags1->AddTag(name); }

} // namespace NavLinks
