#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "archive/worker.h"
#include "common/testwait.h"

// The magnifier's menu as the tests see it and answer it.
namespace SearchMenu {

// One item of a shown menu: its text, state and tag, and for the header its
// submenu's items.
struct Item
{
    QString text;
    bool enabled = true;
    bool checked = false;
    QString tag;
    QStringList submenu;
    QStringList submenuTags;
};

inline QVector<Item> itemsOf(const QMenu *menu)
{
    QVector<Item> items;
    for (QAction *a : menu->actions()) {
        Item item{a->isSeparator() ? QStringLiteral("-") : a->text(), a->isEnabled(), a->isChecked(),
                  a->data().toString(), {}, {}};
        if (a->menu()) {
            for (QAction *sub : a->menu()->actions()) {
                item.submenu << sub->text();
                item.submenuTags << sub->data().toString();
            }
        }
        items << item;
    }
    return items;
}

// Lets events run until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()> &condition, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QTest::qWait(10);
    return condition();
}

inline void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// The pop-up menu shown, once its search of the other archive files (if
// any) has ended; null before.
inline QMenu *searchedMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return nullptr;
    const auto *search = menu->findChild<Worker *>();
    return !search || !search->busy() ? menu : nullptr;
}

// Notes the next pop-up menu once its search has ended and chooses the
// entry whose tag (and, for a file, caption) is given, as the keyboard
// does; an empty tag dismisses it. `meanwhile` runs while the menu is
// shown, before the choice.
inline void chooseFromNextMenu(QVector<Item> *seen, const QString &tag, const QString &caption = {},
                        const std::function<void()> &meanwhile = {})
{
    TestWait::when(qApp, [] { return searchedMenu() != nullptr; }, [=] {
        QMenu *menu = searchedMenu();
        ASSERT_NE(menu, nullptr);
        *seen = itemsOf(menu);
        if (meanwhile)
            meanwhile();
        for (QAction *a : menu->actions()) {
            if (!tag.isEmpty() && a->data().toString() == tag) {
                menu->setActiveAction(a);
                pressKey(menu, Qt::Key_Return);
                return;
            }
            if (!a->menu() || !a->isEnabled())
                continue;
            for (QAction *sub : a->menu()->actions()) {
                if (!tag.isEmpty() && sub->data().toString() == tag && sub->text() == caption) {
                    menu->setActiveAction(a);
                    pressKey(menu, Qt::Key_Right);   // opens the submenu
                    a->menu()->setActiveAction(sub);
                    pressKey(a->menu(), Qt::Key_Return);
                    return;
                }
            }
        }
        menu->close();
    });
}

} // namespace SearchMenu
