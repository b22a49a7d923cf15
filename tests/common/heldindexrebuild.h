#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/archivebuilder.h"
#include "common/standinprograms.h"
#include "common/testwindow.h"
#include "intake/intakecontroller.h"
#include "intake/pdftextprocess.h"

// A text-index rebuild of the window, started as the user starts one (the
// call the preferences' reindex makes: the archive is marked first) and
// held at its first page until release() or cancel(): what the window
// refuses while a rebuild runs can be tried meanwhile. The text program is
// a stand-in (standinprograms.h) that takes the first page and answers only
// once released, handing it and every later page to the real program. The
// window's archive needs a PDF page (addPdfRecord), or the run would end at
// once. Window tests only (needs the hub).
//   HeldIndexRebuild rebuild(*main);   // the archive is marked, the page taken
//   main->archive().SubDBOpen("second");        // refused: a rebuild runs
//   ASSERT_TRUE(rebuild.release());    // it ends done: the index written, its message shown
class HeldIndexRebuild
{
public:
    explicit HeldIndexRebuild(TestWindow &m) : m_main(m)
    {
        const auto quoted = [](const QString &path) { return "'" + QFile::encodeName(path) + "'"; };
        const QByteArray page = quoted(m_programs.filePath(QStringLiteral("page"))) + ".$$";
        const bool made = m_programs.add(
            QStringLiteral("kartovex-pdftext"),
            "read -r n || exit 0\n"
            "[ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=" + page + " 2>/dev/null\n"
            ": > " + quoted(taken()) + "\n"
            "while [ ! -e " + quoted(gate()) + " ]; do sleep 0.01; done\n"
            "{ printf '%s\\n' \"$n\"; [ \"$n\" -gt 0 ] && cat " + page + "; exec cat; } | exec " + quoted(m_program));
        if (!made || m_program.isEmpty())
            ADD_FAILURE() << "no stand-in, or no kartovex-pdftext to hand the pages to";
        else if (!m.intake().ThreadDocIndex_Start(true))
            ADD_FAILURE() << "the rebuild did not start";
        else if (!QTest::qWaitFor([this] { return QFile::exists(taken()) || !running(); }, 20000)
                 || !QFile::exists(taken()))
            ADD_FAILURE() << "the rebuild never reached a page: the window's archive has no PDF page";
    }
    ~HeldIndexRebuild()
    {
        if (running())
            cancel();
    }
    HeldIndexRebuild(const HeldIndexRebuild &) = delete;
    HeldIndexRebuild &operator=(const HeldIndexRebuild &) = delete;

    // The page is answered and the run goes on to its end, as a run that
    // nothing held: the index is written and the window says so. True once
    // the window sees no rebuild any more.
    bool release()
    {
        QFile opened(gate());
        if (!opened.open(QIODevice::WriteOnly))
            return false;
        return QTest::qWaitFor([this] { return !running(); }, 20000);
    }
    // The window's cancel (Ctrl+.'s): the run ends writing nothing, the
    // archive's mark stays. True once the window sees no rebuild any more.
    bool cancel()
    {
        m_main.intake().ThreadDocIndex_Cancel();
        return QTest::qWaitFor([this] { return !running(); }, 20000);
    }

private:
    bool running() { return m_main.intake().ThreadDocIndex_Running(); }
    // Made by the stand-in once it has read the first page.
    QString taken() const { return m_programs.filePath(QStringLiteral("taken")); }
    // Lets the stand-in answer.
    QString gate() const { return m_programs.filePath(QStringLiteral("gate")); }

    TestWindow &m_main;
    // The built program, found before the stand-in takes its place.
    const QString m_program = PdfTextProcess::program();
    StandInPrograms m_programs;
};

// Adds to the archive file `path` a record with one PDF page (its text row
// stored), for a rebuild to hold at; false when it could not be written.
inline bool addPdfRecord(const QString &path)
{
    ArchiveRecord record;
    record.name = QStringLiteral("Garage Dupont");
    record.pages = {pdfPage(QStringLiteral("Facture entretien"))};
    ArchiveWriter writer(path);
    return writer.add(record) > 0 && writer.commit();
}

// While this lives, the window's rebuilds run as usual but wait at their
// first page until they are cancelled: the text program, a stand-in here
// (standinprograms.h), takes the page and never answers, so a cut, a kill or
// a quit always lands mid-run. Make it before the rebuild starts, on an
// archive with a PDF page; `parentFolder` holds the stand-in.
//   RebuildsHeldAtTheirFirstPage held;
//   main->archive().SubDBOpen("KartovexDB");   // its rebuild stays under way
class RebuildsHeldAtTheirFirstPage
{
public:
    explicit RebuildsHeldAtTheirFirstPage(const QString &parentFolder = QDir::tempPath()) : m_programs(parentFolder)
    {
        m_programs.add(QStringLiteral("kartovex-pdftext"), "read -r n\nexec sleep 600");
    }

private:
    StandInPrograms m_programs;
};
