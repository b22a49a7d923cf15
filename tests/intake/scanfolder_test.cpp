/*
 * Tests ScanFolder, which turns the files of a scan folder into IntakeRow entries and makes the
 * sorting, selection, ticking and removal choices for them. A fixture gives each test a fresh
 * temporary folder to fill with files, pipes and links. list returns the accepted regular files of
 * the folder itself. newEntries returns the same files minus those already in a map keyed by
 * native path. unreadableNames reports visible accepted files whose names are not UTF-8. The other
 * static functions take plain values, so case tables check them without touching the disk.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/forms.h"
#include "intake/scanfolder.h"

namespace {

// Each test gets its own QTemporaryDir, which is removed with its contents when the fixture is
// destroyed, so files from one test never show up in another.
class ScanFolderTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // Joins the name with '/', as Qt does, so tests compare rows against QDir::toNativeSeparators
    // of this path.
    QString path(const QString &name) const { return dir.filePath(name); }

    // Creates or truncates the file with a one-byte default content. The ASSERT_TRUE only returns
    // from this helper, so a test continues after a failed open.
    void write(const QString &name, const QByteArray &bytes = "x")
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Sorted so the comparisons do not depend on the order in which list or newEntries return
    // rows.
    static QStringList names(const QVector<IntakeRow> &rows)
    {
        QStringList out;
        for (const IntakeRow &row : rows)
            out << row.name;
        out.sort();
        return out;
    }
};

} // namespace

// Only letter.pdf and photo.jpg are expected. The folder also holds a text file, a hidden pdf, a
// pdf inside a subfolder and a directory named x.pdf. So list does not descend into subfolders,
// skips hidden names and other types, and skips directories even when their name looks accepted.
TEST_F(ScanFolderTest, ListsOnlyTheAcceptedFilesOfTheFolderItself)
{
    write(QStringLiteral("letter.pdf"));
    write(QStringLiteral("photo.jpg"));
    write(QStringLiteral("notes.txt"));
    write(QStringLiteral(".hidden.pdf"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    write(QStringLiteral("sub/inner.pdf"));
    // A directory whose name alone would pass the type check.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x.pdf")));

    const QVector<IntakeRow> rows = ScanFolder::list(dir.path());
    EXPECT_EQ(names(rows), (QStringList{QStringLiteral("letter.pdf"), QStringLiteral("photo.jpg")}));
    for (const IntakeRow &row : rows) {
        EXPECT_EQ(row.source, QStringLiteral("SCAN"));
        EXPECT_EQ(row.path, QDir::toNativeSeparators(path(row.name)));
        // Rows found in the scan folder start unticked.
        EXPECT_FALSE(row.checked);
        // The type is the MIME type that matches the extension of each listed file.
        EXPECT_EQ(row.type, row.name.endsWith(QLatin1String(".pdf")) ? QStringLiteral("application/pdf")
                                                                     : QStringLiteral("image/jpeg"));
    }
}

// The modification time is set explicitly, so the expected fileDate, seconds since 1904 as Forms
// computes them, does not depend on when the test runs.
TEST_F(ScanFolderTest, ResetDatesByModificationInSecondsSince1904)
{
    write(QStringLiteral("a.pdf"));
    const QDateTime modified(QDate(2021, 3, 4), QTime(5, 6, 7));
    QFile file(path(QStringLiteral("a.pdf")));
    // setFileTime needs an open file, and ReadWrite keeps the existing content instead of
    // truncating it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    const QVector<IntakeRow> rows = ScanFolder::list(dir.path());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().fileDate, Forms::secondsSince1904(modified));
}

TEST_F(ScanFolderTest, PollAddsOnlyNewExistingFiles)
{
    write(QStringLiteral("old.pdf"));
    write(QStringLiteral("new.png"));
    // Only the keys of the map matter here: native paths of rows already shown. The value is left
    // empty.
    const QMap<QString, QString> known{{QDir::toNativeSeparators(path(QStringLiteral("old.pdf"))), QString()}};

    // Only new.png is returned as new, while list below still returns both files. newEntries
    // filters by the map and leaves the folder as it is.
    EXPECT_EQ(names(ScanFolder::newEntries(dir.path(), known)), QStringList{QStringLiteral("new.png")});
    EXPECT_EQ(names(ScanFolder::list(dir.path())), (QStringList{QStringLiteral("new.png"), QStringLiteral("old.pdf")}));
}

// Only regular files are listed: a FIFO would block the save, /dev/zero would
// fill the memory, and a link would store a file from anywhere on the disk.
TEST_F(ScanFolderTest, SpecialFilesAndLinksAreNeverListed)
{
    write(QStringLiteral("letter.pdf"));
    // A named pipe with an accepted name but no regular file behind it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("x.pdf"))).constData(), 0600), 0);
    // Four links: to a device, to a system file outside the folder, to a regular file inside the
    // folder, and to nothing. None is listed, not even again.pdf, whose target is itself listed.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.pdf"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), path(QStringLiteral("passwd.pdf"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("letter.pdf")), path(QStringLiteral("again.pdf"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere.pdf")), path(QStringLiteral("gone.pdf"))));

    EXPECT_EQ(names(ScanFolder::list(dir.path())), QStringList{QStringLiteral("letter.pdf")});
    // An empty map shows that newEntries applies the same regular-file filter as list.
    EXPECT_EQ(names(ScanFolder::newEntries(dir.path(), {})), QStringList{QStringLiteral("letter.pdf")});
}

// An empty path and a path that does not exist both give empty results from all three folder
// functions.
TEST_F(ScanFolderTest, AnUnsetOrMissingFolderListsNothing)
{
    EXPECT_TRUE(ScanFolder::list(QString()).isEmpty());
    EXPECT_TRUE(ScanFolder::list(path(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(ScanFolder::newEntries(path(QStringLiteral("missing")), {}).isEmpty());
    EXPECT_TRUE(ScanFolder::unreadableNames(QString()).isEmpty());
    EXPECT_TRUE(ScanFolder::unreadableNames(path(QStringLiteral("missing"))).isEmpty());
}

// Only documents whose name is not UTF-8 are named; hidden files, even of an
// accepted type or with such a name, other types and special files are not.
TEST_F(ScanFolderTest, DocumentsWithUnreadableNamesAreNamedAndHiddenOnesAreNot)
{
    // Visible letter.pdf is the only readable document. The hidden files cover an accepted type,
    // another name, another type and a pipe.
    write(QStringLiteral("letter.pdf"));
    write(QStringLiteral(".facture.pdf"));
    write(QStringLiteral(".directory"));
    write(QStringLiteral(".notes.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral(".pipe.pdf"))).constData(), 0600), 0);
    // "reçu.jpg" written in Latin-1, as an older system would have named it,
    // once plainly and once hidden.
    for (const QByteArray name : {QByteArray("re\xe7u.jpg"), QByteArray(".re\xe7u.jpg")}) {
        // The path is built from bytes and passed to POSIX open, so the single Latin-1 byte
        // reaches the file system unchanged. O_EXCL makes the test fail if the name already
        // exists.
        const QByteArray latin1 = QFile::encodeName(dir.path()) + '/' + name;
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    // The byte that is not valid UTF-8 decodes to the replacement character U+FFFD, encoded here
    // as EF BF BD. Only the visible file is reported.
    EXPECT_EQ(ScanFolder::unreadableNames(dir.path()), QStringList{QString::fromUtf8("re\xef\xbf\xbdu.jpg")});
    // Neither is listed.
    EXPECT_EQ(names(ScanFolder::list(dir.path())), QStringList{QStringLiteral("letter.pdf")});
}

// sortOrder returns the indices of the keys in display order. "Scan.pdf", "scan.pdf", "a.pdf"
// gives {2, 0, 1}: the comparison ignores case, and the two equal names keep their input order.
// Going down, empty dates end last in input order, {1, 2, 0, 3}, not the ascending result
// reversed.
TEST(ScanFolderSort, OrdersByCellTextKeepingTies)
{
    const struct {
        QVector<QString> keys;
        bool descending;
        QVector<int> order;
    } cases[] = {
        {{"b", "A", "c"}, false, {1, 0, 2}},
        {{"b", "A", "c"}, true, {2, 0, 1}},
        // Empty dates (pages of an edited record) first going up, last going down.
        {{"", "3600000000", "3500000000", ""}, false, {0, 3, 2, 1}},
        {{"", "3600000000", "3500000000", ""}, true, {1, 2, 0, 3}},
        {{"Scan.pdf", "scan.pdf", "a.pdf"}, false, {2, 0, 1}},
        {{}, false, {}},
    };
    // Size and direction are streamed to identify a failing case.
    for (const auto &c : cases)
        EXPECT_EQ(ScanFolder::sortOrder(c.keys, c.descending), c.order) << c.keys.size() << c.descending;
    // Column 0 keeps index 0, and column 1 maps to 3.
    EXPECT_EQ(ScanFolder::sortColumn(0), 0);
    EXPECT_EQ(ScanFolder::sortColumn(1), 3);

    // The edited record's pages stay first, in their order; only the others sort.
    const struct {
        QVector<QString> keys;
        // Rows flagged true stay on top in their input order. In the third case rows 1 and 3 come
        // first, then a.pdf (2) and z.pdf (0). An empty vector pins nothing.
        QVector<bool> kept;
        bool descending;
        QVector<int> order;
    } pinned[] = {
        {{"ticket.jpg", "facture.pdf", "garage.png", "b.pdf", "a.pdf"}, {1, 1, 1, 0, 0}, false, {0, 1, 2, 4, 3}},
        {{"ticket.jpg", "facture.pdf", "garage.png", "b.pdf", "a.pdf"}, {1, 1, 1, 0, 0}, true, {0, 1, 2, 3, 4}},
        {{"z.pdf", "ticket.jpg", "a.pdf", "facture.pdf"}, {0, 1, 0, 1}, false, {1, 3, 2, 0}},
        {{"b", "a"}, {}, false, {1, 0}},
    };
    for (const auto &c : pinned)
        EXPECT_EQ(ScanFolder::sortOrder(c.keys, c.kept, c.descending), c.order) << c.keys.size() << c.descending;
}

// -1 means no selection. With selectFirst off nothing is ever selected. A single row is selected
// even with selectFirstFile off. Two rows need selectFirstFile, and zero rows give -1.
TEST(ScanFolderSelection, ResetSelectsTheFirstRowOnlyWhenAllowed)
{
    const struct {
        bool selectFirst, selectFirstFile;
        int rows, expected;
    } cases[] = {
        {true, false, 1, 0}, {true, false, 2, -1}, {true, true, 2, 0},
        {true, true, 0, -1}, {false, true, 3, -1}, {false, false, 1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScanFolder::resetSelection(c.selectFirst, c.selectFirstFile, c.rows), c.expected)
            << c.selectFirst << c.selectFirstFile << c.rows;
}

// An existing selection (0) gives -1, leaving it in place. With nothing selected and the option
// on, the first ticked row wins, else row 0. With the option off, only a lone row is selected.
TEST(ScanFolderSelection, PollSelectsOnlyWhenNothingIsSelected)
{
    const struct {
        bool selectFirstFile;
        int selected;
        QVector<bool> ticks;
        int expected;
    } cases[] = {
        {true, -1, {false, true, true}, 1},   // the first ticked row
        {true, -1, {false, false}, 0},        // else row 0
        {true, 0, {false, false}, -1},        // a selection is never moved
        {false, -1, {false, false}, -1},      // two rows and the option off
        {false, -1, {false}, 0},              // one row
        {true, -1, {}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScanFolder::pollSelection(c.selectFirstFile, c.selected, c.ticks), c.expected)
            << c.selectFirstFile << c.selected << c.ticks.size();
}

// Picking one or two files ticks them; 3 and 10 do not.
TEST(ScanFolderPick, OneOrTwoPickedFilesAreTicked)
{
    EXPECT_TRUE(ScanFolder::pickedChecked(1));
    EXPECT_TRUE(ScanFolder::pickedChecked(2));
    EXPECT_FALSE(ScanFolder::pickedChecked(3));
    EXPECT_FALSE(ScanFolder::pickedChecked(10));
}

// Without toTrash and with the setting off, nothing happens. With the setting on, only an existing
// SCAN file is deleted; other sources and missing files just lose their row. toTrash sends a SCAN
// file to the trash whatever the setting.
TEST(ScanFolderRemoval, OnlyScanFilesLeaveTheDisk)
{
    using R = ScanFolder::Removal;
    const struct {
        const char *source;
        bool toTrash, setting, exists;
        R expected;
    } cases[] = {
        {"SCAN", false, false, true, R::Nothing},    // setting off: the save changes nothing
        {"DRAG", false, false, true, R::Nothing},
        {"SCAN", false, true, true, R::DeleteFile},
        {"DRAG", false, true, true, R::RowOnly},     // picked and dropped files are kept
        {"CACHE", false, true, true, R::RowOnly},
        {"SCAN", false, true, false, R::RowOnly},    // already gone: no message
        {"SCAN", true, false, true, R::TrashFile},   // the menu acts whatever the setting says
        {"DRAG", true, false, true, R::RowOnly},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScanFolder::removal(QString::fromLatin1(c.source), c.toTrash, c.setting, c.exists), c.expected)
            << c.source << c.toTrash << c.setting << c.exists;
}

// The neighbours "-rf" and "x'.pdf" are the pieces the name would split into at blanks and quotes.
// They must survive, and no "pwned" file may appear in the folder or the working directory. The
// whole string is removed as one literal path.
TEST_F(ScanFolderTest, RemovingAHostileNameDeletesExactlyThatFile)
{
    // Quotes, a dollar, a backquote, blanks and a leading dash are only characters of the name.
    const QString hostile = QStringLiteral("-rf \"$HOME\" `touch pwned` 'x'.pdf");
    write(hostile);
    write(QStringLiteral("-rf"));
    write(QStringLiteral("x'.pdf"));
    ASSERT_EQ(ScanFolder::removeFile(path(hostile), false), 0);
    EXPECT_FALSE(QFile::exists(path(hostile)));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("-rf"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("x'.pdf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}
