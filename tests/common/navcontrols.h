#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "common/navclicks.h"
#include "common/popupmenus.h"
#include "common/testwait.h"

// The navigation list as the user drives it in tests: the clicks of
// common/navclicks.h (clickShown fails the test on a row not shown), its
// in-place editor and its menus.
namespace NavControls {

// A click on row `row`, which must be shown.
template <class Window>
void clickShown(Window &m, int row, bool contextual = false)
{
    EXPECT_TRUE(click(m, row, contextual)) << "row " << row << " is not shown";
}

// Row `row`'s caption typed in its in-place editor and confirmed with
// Return; the list's end of the edit runs before this returns.
template <class Window>
void rename(Window &m, int row, const QString &caption)
{
    QTreeWidget *tree = m.controls().ListDB;
    navList(m).editCaption(row);
    QLineEdit *editor = nullptr;
    const bool opened = TestWait::until([&] {
        editor = tree->viewport()->findChild<QLineEdit *>();
        return editor != nullptr;
    }, 10000);
    ASSERT_TRUE(opened) << "no editor on row " << row;
    editor->setText(caption);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // The list hands the edit on from the event loop, once the editor closed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Row `row`'s menu (a contextual click) with its entry `tag` chosen; a
// folder's menu waits for its count. Returns once the entry has been
// carried out.
template <class Window>
void menuChoice(Window &m, int row, const QString &tag)
{
    PopupMenus::choose([&m, row] { clickShown(m, row, true); }, tag);
}

} // namespace NavControls
