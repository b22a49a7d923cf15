#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QKeyEvent>

#include <functional>

#include <gtest/gtest.h>

#include "common/testwait.h"

// A pop-up menu the program shows (MenuBuilder's, whose entries carry
// their tags) answered as the user answers it.
namespace PopupMenus {

// The entry tagged `tag` of the next pop-up menu chosen (submenus
// included), as the user picks it; the menu closes. `*done` turns true then.
inline void chooseNext(const QString &tag, bool *done = nullptr)
{
    TestWait::when(qApp, [] { return QApplication::activePopupWidget() != nullptr; }, [tag, done] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        std::function<QAction *(QMenu *)> find = [&](QMenu *m) -> QAction * {
            for (QAction *a : m->actions()) {
                if (a->menu()) {
                    if (QAction *found = find(a->menu()))
                        return found;
                } else if (a->data().toString() == tag) {
                    return a;
                }
            }
            return nullptr;
        };
        QAction *chosen = find(menu);
        if (!chosen) {
            ADD_FAILURE() << "the menu has no entry " << tag.toStdString();
            menu->close();
        } else if (menu->actions().contains(chosen)) {
            // With the keyboard, as the menu takes a choice of its own rows.
            menu->setActiveAction(chosen);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        } else {
            // A submenu's entry.
            chosen->trigger();
            menu->close();
        }
        if (done)
            *done = true;
    });
}

// `open` shows a menu (a click on a button, on a row), whose entry `tag` is
// chosen; returns once the entry has been carried out.
inline void choose(const std::function<void()> &open, const QString &tag)
{
    bool chosen = false;
    chooseNext(tag, &chosen);
    open();
    EXPECT_TRUE(TestWait::until([&chosen] { return chosen && !QApplication::activePopupWidget(); }))
        << "no menu came for " << tag.toStdString();
    QCoreApplication::processEvents();
}

} // namespace PopupMenus
