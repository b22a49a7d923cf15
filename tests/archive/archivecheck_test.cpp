/*
 * Tests ArchiveCheck::examine on fixture files of each schema generation, and on foreign,
 * incomplete, truncated, missing and folder paths. Each case checks the verdict, a fragment of the
 * detail text and the usable flag, and that the file's bytes are unchanged by the check. A second
 * test zeroes whole pages in the middle of a large file that still opens, and expects the check to
 * find the damage. The last test checks Backup::causeText wording for file error codes in French
 * and English.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "archive/archivecheck.h"
#include "archive/backup.h"
#include "archivefixtures.h"
#include "archivetesting.h"
#include "common/testsql.h"
#include "platform/fileops.h"

using ArchiveCheck::Verdict;
using ArchiveFixtures::Kind;

namespace {

// Opens the file on a new connection, runs one SQL statement and commits, failing the test with
// the database's error text if either step fails.
void run(const QString &path, const char *sql)
{
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    ASSERT_TRUE(TestSql::exec(db, QString::fromLatin1(sql)) && TestSql::commit(db)) << TestSql::error(db).toStdString();
}

// Turns a verdict into its name so a mismatch prints readable words instead of enum numbers. A
// value outside the switch gives "?".
const char *name(Verdict v)
{
    switch (v) {
    case Verdict::Current: return "Current";
    case Verdict::Older: return "Older";
    case Verdict::Missing: return "Missing";
    case Verdict::Folder: return "Folder";
    case Verdict::Foreign: return "Foreign";
    case Verdict::Damaged: return "Damaged";
    case Verdict::Incomplete: return "Incomplete";
    }
    return "?";
}

} // namespace

TEST(ArchiveCheck, JudgesEveryKindOfFileWithoutWritingToIt)
{
    QTemporaryDir dir;
    const auto at = [&dir](const char *file) { return dir.filePath(QString::fromLatin1(file)); };
    // In each case a fixture is written (none when kind is empty), the change is applied, and then
    // the file is examined.
    const struct
    {
        const char *file;
        std::optional<Kind> kind;
        const char *change; // SQL run on the written file; "cut": cut to half its size
        Verdict verdict;
        const char *detail; // held by the result's detail
    } cases[] = {
        {"current", Kind::V41, nullptr, Verdict::Current, ""},
        {"future", Kind::V50, nullptr, Verdict::Current, ""},
        {"v402", Kind::V402, nullptr, Verdict::Older, ""},
        {"v401", Kind::V401, nullptr, Verdict::Older, ""},
        {"v30", Kind::V30, nullptr, Verdict::Older, ""},
        {"v14", Kind::V14, nullptr, Verdict::Older, ""},
        {"v13", Kind::V13, nullptr, Verdict::Older, ""},
        {"empty", Kind::Empty, nullptr, Verdict::Foreign, ""},
        {"text", Kind::Text, nullptr, Verdict::Foreign, ""},
        {"other tag", Kind::V14, "UPDATE Version SET Item='KartovexDB V 2.0'", Verdict::Foreign, ""},
        {"no column", Kind::V41, "ALTER TABLE Item DROP COLUMN ToDel", Verdict::Incomplete, "Item.ToDel"},
        {"no table", Kind::V41, "DROP TABLE DocIndex", Verdict::Incomplete, "DocIndex"},
        {"old without tags", Kind::V401, "ALTER TABLE Item DROP COLUMN Tags", Verdict::Incomplete, "Item.Tags"},
        {"cut", Kind::V41, "cut", Verdict::Damaged, "malformed"},
        {"missing", std::nullopt, nullptr, Verdict::Missing, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = at(c.file);
        // Cases without a kind write no file, so the path does not exist and the verdict must be
        // Missing.
        if (c.kind)
            ArchiveFixtures::write(*c.kind, path);
        // "cut" is matched by its content, not by pointer. Halving the size truncates the file
        // mid-page, which SQLite reports as malformed.
        if (c.change && QByteArray(c.change) == "cut") {
            QFile file(path);
            ASSERT_TRUE(file.resize(file.size() / 2));
        } else if (c.change) {
            run(path, c.change);
        }
        // The bytes are taken after any change and before examine, so a difference afterwards can
        // only come from examine itself.
        const QByteArray before = ArchiveTesting::bytes(path);
        const ArchiveCheck::Result result = ArchiveCheck::examine(path);
        EXPECT_STREQ(name(result.verdict), name(c.verdict));
        // An empty expected detail is contained in every string, so those cases place no demand on
        // the detail.
        EXPECT_TRUE(result.detail.contains(QString::fromLatin1(c.detail))) << result.detail.toStdString();
        EXPECT_EQ(ArchiveTesting::bytes(path), before);
        // Only Current and Older count as usable, so the future V50 file, judged Current, is
        // usable too.
        EXPECT_EQ(result.usable(), c.verdict == Verdict::Current || c.verdict == Verdict::Older);
    }
    // A directory path gives the Folder verdict.
    EXPECT_EQ(ArchiveCheck::examine(dir.path()).verdict, Verdict::Folder);
}

// Overwritten pages that SQLite reads past at first are found by its check.
TEST(ArchiveCheck, FindsPagesOverwrittenInTheMiddle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zeroed.kartovexdb");
    ArchiveFixtures::write(Kind::V41, path);
    // Two thousand rows of 120 hex characters each (randomblob(60) in hex) grow the file to many
    // pages. Its middle then lies well past the pages an open reads.
    run(path, "CREATE TABLE Filler (Text VarChar)");
    run(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
              "INSERT INTO Filler SELECT hex(randomblob(60)) FROM n");
    qint64 page = 0;
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        // The file's own page size is used so the zeroed range starts on a page boundary and
        // covers whole pages.
        page = TestSql::select(db, "PRAGMA page_size")->integer(0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The offset is half the page count, rounded down, times the page size. With 4096-byte pages
    // and a 301-page file, that is 150 × 4096.
    ASSERT_TRUE(file.seek((file.size() / page / 2) * page));
    file.write(QByteArray(int(2 * page), '\0'));
    file.close();
    {
        TestSql::Connection db(path);
        // The file still opens despite the damage, so only a full integrity check can find it.
        ASSERT_TRUE(TestSql::connect(db)) << "the damage lies past what an opening reads first";
    }
    const ArchiveCheck::Result result = ArchiveCheck::examine(path);
    EXPECT_EQ(result.verdict, Verdict::Damaged);
    EXPECT_TRUE(result.detail.contains("Page")) << result.detail.toStdString();
    // The user message is the localised damaged-archive text, a carriage return, the file name and
    // two carriage returns, and it ends with the check's detail.
    const QString message = ArchiveCheck::reason(result, "zeroed.kartovexdb", "fr");
    EXPECT_TRUE(
        message.startsWith(Languages::text(ArchiveCheck::Cons_ArchiveDamaged, "fr") + "\rzeroed.kartovexdb\r\r"));
    EXPECT_TRUE(message.endsWith(result.detail));
}

// The causes of failed backups and restores in words; the code itself is
// never shown.
TEST(BackupMessages, FileErrorsAreToldByTheirCause)
{
    // ENOSPC and EDQUOT are expected to give the same full-disk text. The FileOps codes are the
    // application's own values, mixed with errno codes in one table.
    const struct
    {
        int code;
        const char *french;
        const char *english;
    } cases[] = {
        {ENOSPC, "Le disque est plein : il n'y a plus assez de place à cet emplacement.",
         "The disk is full: there is not enough space left at this location."},
        {EDQUOT, "Le disque est plein : il n'y a plus assez de place à cet emplacement.",
         "The disk is full: there is not enough space left at this location."},
        {EFBIG, "Le fichier est trop grand pour cet emplacement.", "The file is too large for this location."},
        {FileOps::InUse, "Le fichier est en cours d'utilisation.", "The file is in use."},
        {FileOps::NotFound, "Le fichier est introuvable.", "The file was not found."},
        {FileOps::AccessDenied,
         "Accès refusé : vous n'avez pas les droits nécessaires sur ce fichier ou à cet emplacement.",
         "Access denied: you lack the rights needed on this file or at this location."},
        {FileOps::DestinationMissing, "Le dossier de destination n'existe pas.",
         "The destination folder does not exist."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Backup::causeText(c.code, "fr").toStdString(), c.french) << c.code;
        EXPECT_EQ(Backup::causeText(c.code, "en").toStdString(), c.english) << c.code;
    }
    // Any other system error in the system's words, without its number.
    const QString other = Backup::causeText(EIO, "fr");
    EXPECT_FALSE(other.isEmpty());
    EXPECT_FALSE(other.contains(QString::number(EIO)));
    // Here causeText is called without a language, so that parameter has a default. No error gives
    // an empty text.
    EXPECT_TRUE(Backup::causeText(FileOps::NoError).isEmpty());
}
