#include "navigation/navlinks.h"

#include "kit/languages.h"
#include "mainwindow/main.h"

#include <QApplication>

namespace NavLinks {

namespace {
std::function<void()> &beepHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void reloadDocumentList(Main &m) { m.SubListTotalItems(); }

void readPreview(Main &) {}

void deleteTag(Main &, const QString &) {}

void renameTag(Main &, const QString &, const QString &) {}

QString searchText(Main &) { return {}; }

void addTagToForm(Main &, const QString &) {}

QString companyCaption(Main &) { return Languages::Cons_Company(); }

QString referenceCaption(Main &) { return Languages::Cons_Reference(); }

QString categoryCaption(Main &) { return Languages::Cons_Category(); }

void beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

void setBeep(std::function<void()> beep) { beepHook() = std::move(beep); }

} // namespace NavLinks
