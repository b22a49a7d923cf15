#pragma once

#include <QString>

#include "doclist/labelsstore.h"

// Settings of each archive that shape the document list: the user's own
// captions of five fields and the hidden columns. Both live in the archive's
// Config table, so every archive opens with its own (labelsstore.h reads and
// stores them).
namespace Labels {

// "#LabelCompany", "#LabelReference", "#LabelCategory", "#LabelDate", "#LabelDate2".
QString configName(Field field);

// The built-in captions of the interface language (empty: the current one):
// "Fournisseur", "Libellé", "Catégorie", "Date", "Date 2".
Captions builtIn(const QString &lang = {});

} // namespace Labels

// The text of the Config row "#HideColumn".
namespace HiddenColumns {

// {false, false, true, false} -> "false,false,true,false"
QString compose(const Flags &hidden);
// A field hides its column when it is "1" or "true" in any letter case;
// any other text, a blank around "true" and a missing field show it; fields
// after the fourth are ignored.
//   "TRUE,1,yes" -> {true, true, false, false}
Flags parse(const QString &value);

} // namespace HiddenColumns
