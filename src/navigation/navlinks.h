#pragma once

#include <QString>

#include <functional>

class Main;

// What the navigation asks of other folders of the window. Each step is
// named after the operation it stands for; those whose operation is not
// built yet do what can be done without it, as noted.
namespace NavLinks {

// Main::SubReadItem. Until it lands, only the counts (which it ends with) are refreshed.
void reloadDocumentList(Main &m);
// Main::SubReadPreview: nothing until it lands.
void readPreview(Main &m);
// Main::SubDeleteTAG: nothing until it lands.
void deleteTag(Main &m, const QString &name);
// Main::SubDBTagRename: nothing until it lands.
void renameTag(Main &m, const QString &newName, const QString &oldName);
// BVSearchField1.Text: "" until the search field lands.
QString searchText(Main &m);
// BVTags1.AddTag: nothing until the tag field lands.
void addTagToForm(Main &m, const QString &name);
// Main.Var_Company, Var_Reference, Var_Category: the default captions until they land.
QString companyCaption(Main &m);
QString referenceCaption(Main &m);
QString categoryCaption(Main &m);

// The system beep that refuses a name; tests replace it to count beeps.
void beep();
void setBeep(std::function<void()> beep);

} // namespace NavLinks
