#include "navigation/navlinks.h"

namespace NavLinks {

void deleteTag(Main &, const QString &) {}

void renameTag(Main &, const QString &, const QString &) {}

void addTagToForm(Main &, const QString &) {}

} // namespace NavLinks
