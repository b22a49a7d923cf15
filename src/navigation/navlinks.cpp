#include "navigation/navlinks.h"

#include "editor/bvtags.h"
#include "navigation/navigationcontroller.h"
#include "editor/editorport.h"
#include "kit/windowcontrols.h"

namespace NavLinks {

void deleteTag(NavigationController &m, const QString &name) { m.ports.editor->SubDeleteTAG(name); }

void renameTag(NavigationController &m, const QString &newName, const QString &oldName) { m.ports.editor->SubDBTagRename(newName, oldName); }

void addTagToForm(NavigationController &m, const QString &name) { m.ui.BVTags1->AddTag(name); }

} // namespace NavLinks
