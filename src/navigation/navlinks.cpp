/*
 * Forwards the navigation's tag deletion and renaming to the editor port in the controller's
 * ports, passing the names through unchanged.
 */
#include "navigation/navlinks.h"

#include "navigation/navigationcontroller.h"
#include "editor/editorport.h"

namespace NavLinks {

void deleteTag(NavigationController &m, const QString &name) { m.ports.editor->SubDeleteTAG(name); }

void renameTag(NavigationController &m, const QString &newName, const QString &oldName) { m.ports.editor->SubDBTagRename(newName, oldName); }

} // namespace NavLinks
