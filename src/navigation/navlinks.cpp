#include "navigation/navlinks.h"

#include <QApplication>

namespace NavLinks {

namespace {
std::function<void()> &beepHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void deleteTag(Main &, const QString &) {}

void renameTag(Main &, const QString &, const QString &) {}

void addTagToForm(Main &, const QString &) {}

void beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

void setBeep(std::function<void()> beep) { beepHook() = std::move(beep); }

} // namespace NavLinks
