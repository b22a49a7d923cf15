#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "common/testwait.h"
#include "kit/dialogowner.h"
#include "kit/runprogress.h"

// The window's quit keys close it through the progress panel, whichever
// window is active: the quit item sits in a menu the menu bar shows
// without owning it, as the main window's menus are shared by its bars.
TEST(RunProgress, TheMenuBarsQuitKeysCloseTheWindowAndCancelTheRun)
{
    const struct
    {
        const char *name;
        QKeyCombination key;
        bool closes;
    } cases[] = {
        {"the quit item's keys", QKeyCombination(Qt::ControlModifier, Qt::Key_Q), true},
        {"another command's keys", QKeyCombination(Qt::ControlModifier, Qt::Key_W), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow window;
        auto *field = new QLineEdit(&window);
        window.setCentralWidget(field);
        QMenu file(QStringLiteral("File"));
        QAction *quit = file.addAction(QStringLiteral("Quit"));
        quit->setMenuRole(QAction::QuitRole);
        quit->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Q));
        window.menuBar()->addMenu(&file);
        window.show();

        auto done = std::make_shared<std::atomic<int>>(0);
        QPointer<RunProgress> panel = new RunProgress(DialogOwner(&window), QStringLiteral("Run"), QStringLiteral("Working"), 3, done);
        bool cancelled = false;
        panel->setCancel([&cancelled, panel] {
            cancelled = true;
            if (panel)
                panel->finish();
        });
        panel->show();

        QApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, c.key.key(), c.key.keyboardModifiers()));
        if (c.closes) {
            EXPECT_TRUE(TestWait::until([&] { return !window.isVisible(); }, 5000));
            EXPECT_TRUE(cancelled);
        } else {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(window.isVisible());
            EXPECT_FALSE(cancelled);
        }
        // Its filter on the application goes; the window takes the panel.
        if (panel)
            panel->finish();
    }
}
