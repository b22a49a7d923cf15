#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

#include "common/testwait.h"
#include "doclist/bvinfolist.h"
#include "doclist/bvlistbox.h"
#include "doclist/bvrename.h"
#include "kit/retinacanvas.h"
#include "kit/windowcontrols.h"

// The document list's controls as the user drives them, in the window or the
// tests' stand-in for it. A click on the list makes the list raise its
// events (a heading pressed, the selection changed, a header menu asked);
// these raise them as the list does, with the rows the test set up.
namespace ListControls {

// The sums per currency that the pop-over shows while the pointer rests on
// the currency icon beside the totals line: the selection's when rows are
// selected, else the list's ("CODE|amount" lines, ListTotals::infoLines).
template <class Window>
QString shownSums(Window &m)
{
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(m.controls().PopupCurrencyInfo, &enter);
    const QString lines = m.controls().BVInfoList1->myInfo;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m.controls().PopupCurrencyInfo, &leave);
    return lines;
}

// A tick of the batch loader's timer.
template <class Window>
void tick(Window &m)
{
    QMetaObject::invokeMethod(m.controls().TimerUpdateSearch, "timeout", Qt::DirectConnection);
}

// The heading `column` clicked: the list sorts by it.
template <class Window>
void clickHeading(Window &m, qint64 column, bool descending)
{
    emit m.controls().BVListItems->HeaderPressed(column, descending);
}

// The list's selection changed.
template <class Window>
void selectionChanged(Window &m)
{
    emit m.controls().BVListItems->Change();
}

// The key `code` typed `text` pressed in the list; true when the list used it.
template <class Window>
bool keyInList(Window &m, Qt::Key code, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(m.controls().BVListItems->focusProxy(), &press);
    return press.isAccepted();
}

// The header menu of the heading `column`, asked at (100, 15) of the list,
// with its entry `tag` chosen.
template <class Window>
void headerMenu(Window &m, qint64 column, const QString &tag)
{
    TestWait::when(qApp, [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, [tag] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        const QList<QAction *> actions = menu->actions();
        const auto chosen =
            std::find_if(actions.begin(), actions.end(), [&tag](QAction *a) { return a->data().toString() == tag; });
        if (chosen == actions.end()) {
            ADD_FAILURE() << "the header menu has no entry " << tag.toStdString();
            menu->close();
            return;
        }
        // Chosen with the keyboard, as the menu takes a choice.
        menu->setActiveAction(*chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    emit m.controls().BVListItems->HeaderMenu(column, 100, 15);
}

// The heading `column` renamed through its header menu: `caption` typed in
// the rename pop-over and confirmed with Return.
template <class Window>
void renameHeading(Window &m, qint64 column, const QString &caption)
{
    auto *popover = qobject_cast<BVRename *>(static_cast<QWidget *>(m.controls().BVRename1));
    ASSERT_NE(popover, nullptr);
    TestWait::when(popover, [popover] { return !popover->isHidden(); }, [popover, caption] {
        popover->FieldName->setText(caption);
        QTest::keyClick(popover->FieldName, Qt::Key_Return);
    });
    headerMenu(m, column, QStringLiteral("Rename"));
}

} // namespace ListControls
