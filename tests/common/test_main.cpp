#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "platform/childprogram.h"

#ifdef __SANITIZE_ADDRESS__
// The sanitizer build: any report ends the test program, so its test fails.
// Qt keeps some of its memory to the end on purpose: leaks are not looked for.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
extern "C" const char *__ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
#endif

// Every test program owns one QApplication (offscreen under ctest) and never
// touches the user's real data folders.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR));
    // Texts default to French; tests that need another locale pass it explicitly.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
