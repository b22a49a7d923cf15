/*
 * Tests the NotApplied notes kept as a file in a given folder. note() adds lines naming an archive
 * by its base name, take() returns them and removes the file, and linesOf() turns any bytes into
 * bounded, printable lines. The cases cover order across archives, long words and deep paths,
 * notes from two threads, and random input.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "archive/notapplied.h"

namespace {

TEST(NotApplied, WhatIsNotedIsToldOnceByTheArchivesName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_TRUE(NotApplied::take(folder.path()).isEmpty()) << "nothing noted";
    ASSERT_TRUE(NotApplied::note(folder.path(), QStringLiteral("/home/u/DB/Maison.kartovexdb"),
                                 {QStringLiteral("des étiquettes"), QStringLiteral("des catégories")}));
    ASSERT_TRUE(NotApplied::note(folder.path(), QStringLiteral("/home/u/DB/Bureau 2024.kartovexdb"),
                                 {QStringLiteral("des dossiers")}));
    // Each item gets the archive's file name, without folder or extension, in brackets, and notes
    // keep their order across calls.
    EXPECT_EQ(NotApplied::take(folder.path()),
              QStringList({"des étiquettes (Maison)", "des catégories (Maison)", "des dossiers (Bureau 2024)"}));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("NotApplied.txt"))));
    EXPECT_TRUE(NotApplied::take(folder.path()).isEmpty()) << "told once";
    EXPECT_FALSE(NotApplied::note(QString(), QStringLiteral("a"), {QStringLiteral("b")}));
    // message() puts the language's heading first and each line after a carriage return and a
    // dash.
    EXPECT_EQ(NotApplied::message({QStringLiteral("des dossiers (Maison)")}, QStringLiteral("fr")),
              Languages::text(NotApplied::Cons_NotAppliedLastTime, QStringLiteral("fr"))
                  + QStringLiteral("\r– des dossiers (Maison)"));
}

// A command's words, which name tags or archives, and an archive deep in
// folders are told whole.
TEST(NotApplied, LongWordsAndDeepArchivesAreToldWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString words = QString(480, QLatin1Char('w'));
    const QString deep = QStringLiteral("/home/u/") + QString(300, QLatin1Char('d')) + QStringLiteral("/Maison.kartovexdb");
    ASSERT_TRUE(NotApplied::note(folder.path(), deep, {words}));
    EXPECT_EQ(NotApplied::take(folder.path()), QStringList{words + QStringLiteral(" (Maison)")});
}

// Notes from the window's thread and from a worker's land whole.
TEST(NotApplied, NotesFromTwoThreadsAreBothKept)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::thread other([&folder] {
        for (int i = 0; i < 5; ++i)
            NotApplied::note(folder.path(), QStringLiteral("/a/B.kartovexdb"), {QStringLiteral("worker")});
    });
    for (int i = 0; i < 5; ++i)
        NotApplied::note(folder.path(), QStringLiteral("/a/B.kartovexdb"), {QStringLiteral("window")});
    other.join();
    const QStringList lines = NotApplied::take(folder.path());
    EXPECT_EQ(lines.count(QStringLiteral("worker (B)")), 5);
    EXPECT_EQ(lines.count(QStringLiteral("window (B)")), 5);
}

// The file is read back as outside input: whatever it holds gives at most
// 20 lines of at most a few hundred characters, without control characters.
TEST(NotApplied, AnyFileReadsAsAFewPlainLines)
{
    const struct
    {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"\n\n\t\n", {}},
        {"des dossiers", {"des dossiers"}},
        {"a\x01\x1b[2Jb\t/x/Y.kartovexdb\r\n", {"a[2Jb (Y)"}},
        {"\xff\xfe\tq\n", {"\uFFFD\uFFFD (q)"}},
        {"x\t/a/b/\n", {"x"}},
    };
    // Traced cases: control bytes are dropped, so the escape goes while its [2J stays. A tab
    // splits the words from a path whose base name is added in brackets. A trailing CR LF is
    // stripped. Bytes that are not UTF-8 become U+FFFD. A path ending in a slash adds nothing.
    // Blank lines and an empty file give no line.
    for (const auto &c : cases)
        EXPECT_EQ(NotApplied::linesOf(c.text), c.lines) << c.text.toStdString();

    // A fixed seed makes the 200 random files the same on every run.
    std::mt19937 random(20240601);
    for (int round = 0; round < 200; ++round) {
        QByteArray text(int(random() % 80000), Qt::Uninitialized);
        // About one byte in four is a line break, tab or carriage return, so the files hold many
        // short lines as well as long ones.
        for (char &byte : text)
            byte = char(random() % 4 == 0 ? "\n\t\r"[random() % 3] : random() % 256);
        const QStringList lines = NotApplied::linesOf(text);
        ASSERT_LE(lines.size(), 20);
        for (const QString &line : lines) {
            EXPECT_LE(line.size(), 703);
            EXPECT_FALSE(line.isEmpty());
            for (const QChar c : line)
                EXPECT_NE(c.category(), QChar::Other_Control) << round;
        }
    }
}

} // namespace
