/*
 * Exercises the file operations of FileOps against a fresh temporary folder: copy, move, remove,
 * folder making, whole and piecewise writes, reads, trash, name cleaning and the writability
 * probe. A fixture gives each test its own folder, with helpers that write, read and list it. Most
 * tests check the returned code and then list the folder, to prove that a failure changed nothing
 * and left no stray file. Permission tests run under WithoutRootRights, so they also hold when the
 * suite runs as root.
 */
#include "platform/fileops.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// Each test gets its own QTemporaryDir, deleted with its contents when the fixture ends; every
// name passed to the helpers is relative to it.
class FileOpsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // An ASSERT in this void helper ends only the helper, not the test; the file is flushed and
    // closed when the QFile goes out of scope.
    void write(const QString &name, const QByteArray &data)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // The "<missing>" marker keeps a missing file apart from an empty one when compared.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Hidden entries are listed so that a leftover dotted temporary file would show; sorting by
    // name makes comparisons with literal lists stable.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
};

TEST_F(FileOpsTest, CopyReportsMissingSourceAndDestinationFolder)
{
    write(QStringLiteral("a.pdf"), "A");
    EXPECT_EQ(FileOps::copy(path(QStringLiteral("none.pdf")), path(QStringLiteral("b.pdf"))), FileOps::NotFound);
    EXPECT_EQ(FileOps::copy(path(QStringLiteral("a.pdf")), path(QStringLiteral("no/b.pdf"))),
              FileOps::DestinationMissing);
    EXPECT_EQ(FileOps::copy(path(QStringLiteral("a.pdf")), QString()), FileOps::InvalidName);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("a.pdf")}));
}

TEST_F(FileOpsTest, CopyReplacesOnlyWhenAskedAndNeverEmptiesItsSource)
{
    write(QStringLiteral("a.pdf"), "new bytes");
    write(QStringLiteral("b.pdf"), "old");
    // Without the replace flag an existing destination gives the plain errno EEXIST, and the old
    // bytes stay.
    EXPECT_EQ(FileOps::copy(path(QStringLiteral("a.pdf")), path(QStringLiteral("b.pdf"))), EEXIST);
    EXPECT_EQ(read(QStringLiteral("b.pdf")), QByteArray("old"));

    EXPECT_EQ(FileOps::copy(path(QStringLiteral("a.pdf")), path(QStringLiteral("b.pdf")), true), FileOps::NoError);
    EXPECT_EQ(read(QStringLiteral("b.pdf")), QByteArray("new bytes"));

    // A copy onto itself would truncate the file first.
    EXPECT_NE(FileOps::copy(path(QStringLiteral("a.pdf")), path(QStringLiteral("./a.pdf")), true), FileOps::NoError);
    // "./a.pdf" names the source by another path; the refused copy must leave its bytes intact.
    EXPECT_EQ(read(QStringLiteral("a.pdf")), QByteArray("new bytes"));

    EXPECT_EQ(FileOps::copy(path(QStringLiteral("a.pdf")), path(QStringLiteral("c.pdf"))), FileOps::NoError);
    EXPECT_EQ(read(QStringLiteral("c.pdf")), QByteArray("new bytes"));
    // No temporary file is left behind.
    EXPECT_EQ(entries(), QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}));
}

TEST_F(FileOpsTest, MoveRenamesAndRefusesToOverwrite)
{
    write(QStringLiteral("a.pdf"), "A");
    write(QStringLiteral("b.pdf"), "B");
    EXPECT_EQ(FileOps::move(path(QStringLiteral("none")), path(QStringLiteral("x"))), FileOps::NotFound);
    EXPECT_EQ(FileOps::move(path(QStringLiteral("a.pdf")), path(QStringLiteral("no/a.pdf"))), FileOps::DestinationMissing);
    // A refused move keeps both files: b.pdf still holds "B".
    EXPECT_EQ(FileOps::move(path(QStringLiteral("a.pdf")), path(QStringLiteral("b.pdf"))), EEXIST);
    EXPECT_EQ(read(QStringLiteral("b.pdf")), QByteArray("B"));
    EXPECT_EQ(FileOps::move(path(QStringLiteral("a.pdf")), path(QStringLiteral("c.pdf"))), FileOps::NoError);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}));
    EXPECT_EQ(read(QStringLiteral("c.pdf")), QByteArray("A"));
}

TEST_F(FileOpsTest, RemoveAndMakeFolderReportTheirCodes)
{
    write(QStringLiteral("a.pdf"), "A");
    EXPECT_EQ(FileOps::remove(path(QStringLiteral("none"))), FileOps::NotFound);
    EXPECT_EQ(FileOps::remove(path(QStringLiteral("a.pdf"))), FileOps::NoError);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.pdf"))));

    EXPECT_EQ(FileOps::makeFolder(path(QStringLiteral("no/sub"))), FileOps::DestinationMissing);
    EXPECT_EQ(FileOps::makeFolder(path(QStringLiteral("sub"))), FileOps::NoError);
    // Making a folder that already exists succeeds; only a file in the way gives EEXIST.
    EXPECT_EQ(FileOps::makeFolder(path(QStringLiteral("sub"))), FileOps::NoError);
    write(QStringLiteral("file"), "F");
    EXPECT_EQ(FileOps::makeFolder(path(QStringLiteral("file"))), EEXIST);

    write(QStringLiteral("sub/inner"), "I");
    // A folder with contents is not removed; the errno ENOTEMPTY comes back as is.
    EXPECT_EQ(FileOps::remove(path(QStringLiteral("sub"))), ENOTEMPTY);
    EXPECT_EQ(FileOps::remove(path(QStringLiteral("sub/inner"))), FileOps::NoError);
    EXPECT_EQ(FileOps::remove(path(QStringLiteral("sub"))), FileOps::NoError);
}

TEST_F(FileOpsTest, WriteAndReadWholeFiles)
{
    // The length 17 is given so the bytes after the zero count; a C string would stop at it.
    const QByteArray data("bytes\0with a zero", 17);
    EXPECT_EQ(FileOps::writeFile(path(QStringLiteral("no/f.bin")), data), FileOps::DestinationMissing);
    EXPECT_EQ(FileOps::writeFile(path(QStringLiteral("f.bin")), data), FileOps::NoError);
    // A second write replaces the file, so the read below gets 34 bytes, not 51.
    EXPECT_EQ(FileOps::writeFile(path(QStringLiteral("f.bin")), data + data), FileOps::NoError);

    QByteArray back("untouched");
    EXPECT_EQ(FileOps::readFile(path(QStringLiteral("none")), &back), FileOps::NotFound);
    // A failed read leaves the caller's buffer as it was.
    EXPECT_EQ(back, QByteArray("untouched"));
    EXPECT_EQ(FileOps::readFile(path(QStringLiteral("f.bin")), &back), FileOps::NoError);
    EXPECT_EQ(back, data + data);
    EXPECT_EQ(FileOps::readFile(dir.path(), &back), EISDIR);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("f.bin")}));
}

// A file of the caches is written as a whole file is, without waiting for
// the disk: it takes its name whole, replaces the file before it, and
// leaves no temporary file beside it.
TEST_F(FileOpsTest, ScratchFilesAreWrittenWhole)
{
    const QByteArray data("page\0bytes", 10);
    EXPECT_EQ(FileOps::writeScratchFile(path(QStringLiteral("no/f.pdf")), data), FileOps::DestinationMissing);
    // A folder as target is refused with EISDIR, not replaced.
    EXPECT_EQ(FileOps::writeScratchFile(dir.path(), data), EISDIR);
    EXPECT_EQ(FileOps::writeScratchFile(path(QStringLiteral("f.pdf")), data + data), FileOps::NoError);
    EXPECT_EQ(FileOps::writeScratchFile(path(QStringLiteral("f.pdf")), data), FileOps::NoError);
    QByteArray back;
    EXPECT_EQ(FileOps::readFile(path(QStringLiteral("f.pdf")), &back), FileOps::NoError);
    EXPECT_EQ(back, data);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("f.pdf")}));
}

// A file whose bytes come in pieces takes its name only once every piece
// came: a fill that gives up midway, durable or scratch, leaves the file
// before it as it was and nothing beside it.
TEST_F(FileOpsTest, AFileWrittenInPiecesTakesItsNameWholeOrNotAtAll)
{
    // The empty piece must be accepted like any other; the last one is much bigger than the rest.
    const QList<QByteArray> pieces = {QByteArray("first "), QByteArray(), QByteArray("second\0", 7), QByteArray(70000, 'x')};
    // fill(upTo) writes pieces 0 to upTo-1 and gives up at piece upTo: fill(3) stops before the
    // big piece, fill(0) writes nothing, and fill(-1) matches no index, so all four are written.
    // Giving up is reported as the code of ECANCELED.
    const auto fill = [&](qsizetype upTo) {
        return [&pieces, upTo](const FileOps::Write &write) {
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i == upTo)
                    return false;
                if (!write(pieces[i].constData(), pieces[i].size()))
                    return false;
            }
            return true;
        };
    };
    const QByteArray all = pieces.join();
    using WriteIn = int (*)(const QString &, const FileOps::Pieces &);
    // Both writers share one signature, so the durable and the scratch path run through the same
    // checks.
    const WriteIn writers[] = {FileOps::writeFile, FileOps::writeScratchFile};
    for (const WriteIn writeIn : writers) {
        // Reset each turn, since the turn before left the full contents in page.pdf.
        write(QStringLiteral("page.pdf"), "old");
        EXPECT_EQ(writeIn(path(QStringLiteral("page.pdf")), fill(3)), FileOps::codeFromErrno(ECANCELED));
        EXPECT_EQ(read(QStringLiteral("page.pdf")), QByteArray("old"));
        EXPECT_EQ(writeIn(path(QStringLiteral("page.pdf")), fill(-1)), FileOps::NoError);
        EXPECT_EQ(read(QStringLiteral("page.pdf")), all);
        EXPECT_EQ(writeIn(path(QStringLiteral("new.pdf")), fill(0)), FileOps::codeFromErrno(ECANCELED));
        // A cancelled write to a new name leaves no new.pdf and no temporary file.
        EXPECT_EQ(entries(), QStringList({QStringLiteral("page.pdf")}));
    }
}

// Root passes every permission check. While this lives, the calling thread
// reaches files as "nobody" (its file system identity), which drops root's
// overriding rights; for anyone else it changes nothing.
class WithoutRootRights
{
public:
    // Only root is changed; setfsuid returns the identity before the call, kept for the
    // destructor. The change is for the calling thread alone.
    WithoutRootRights()
    {
        if (::geteuid() != 0)
            return;
        m_was = ::setfsuid(65534);
        m_changed = true;
    }
    ~WithoutRootRights()
    {
        if (m_changed)
            ::setfsuid(m_was);
    }
    WithoutRootRights(const WithoutRootRights &) = delete;
    WithoutRootRights &operator=(const WithoutRootRights &) = delete;

    // The identity now in force for file access.
    static uid_t current() { return uid_t(::setfsuid(uid_t(-1))); }

private:
    // The file system identity before the change, put back by the destructor.
    int m_was = 0;
    bool m_changed = false;
};

// Every change below is checked as denied and as leaving nothing behind in the read-only folder.
TEST_F(FileOpsTest, ReadOnlyFolderDeniesAccess)
{
    write(QStringLiteral("a.pdf"), "A");
    ASSERT_EQ(FileOps::makeFolder(path(QStringLiteral("ro"))), FileOps::NoError);
    const auto everyone = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                          | QFile::ExeOther;
    // The test folder and the source open to every user, the folder read-only.
    QFile::setPermissions(dir.path(), everyone | QFile::WriteOwner);
    // The source is readable by others, so a failing copy can only be due to the folder.
    QFile::setPermissions(path(QStringLiteral("a.pdf")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile::setPermissions(path(QStringLiteral("ro")), everyone);
    {
        const WithoutRootRights asUser;
        // Proves the identity really changed; for a user that is not root, current() is that
        // user's own nonzero id.
        ASSERT_NE(WithoutRootRights::current(), 0u);
        EXPECT_EQ(FileOps::copy(path(QStringLiteral("a.pdf")), path(QStringLiteral("ro/a.pdf"))), FileOps::AccessDenied);
        EXPECT_EQ(FileOps::writeFile(path(QStringLiteral("ro/b")), "B"), FileOps::AccessDenied);
        EXPECT_EQ(FileOps::writeScratchFile(path(QStringLiteral("ro/b")), "B"), FileOps::AccessDenied);
        EXPECT_EQ(FileOps::makeFolder(path(QStringLiteral("ro/sub"))), FileOps::AccessDenied);
        EXPECT_FALSE(FileOps::isFolderWritable(path(QStringLiteral("ro"))));
        // The denied calls must add nothing to the test folder either.
        EXPECT_EQ(entries(), QStringList({QStringLiteral("a.pdf"), QStringLiteral("ro")}));
    }
    // Looked at after rights are restored, so the listing itself is not denied.
    EXPECT_TRUE(QDir(path(QStringLiteral("ro"))).isEmpty()) << "nothing was left in the read-only folder";
    // Write access is given back so the temporary folder can be deleted.
    QFile::setPermissions(path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(FileOpsCodes, MapErrnoToThePlatformCodes)
{
    // Grouped errnos map to the codes 101 to 105; one with no mapping, such as ENOSPC, passes
    // through unchanged, and 0 stays 0.
    const struct { int error; int code; } cases[] = {
        {0, 0}, {ENOENT, 101}, {EACCES, 102}, {EPERM, 102}, {EROFS, 102}, {ENOMEM, 103},
        {EBUSY, 104}, {ETXTBSY, 104}, {EINVAL, 105}, {ENAMETOOLONG, 105}, {ENOSPC, ENOSPC},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOps::codeFromErrno(c.error), c.code) << c.error;
}

TEST_F(FileOpsTest, MoveToTrashTakesTheFileAway)
{
    // The Trash lives under the data folder of HOME; keep it in the sandbox.
    const QByteArray home = qgetenv("HOME");
    // HOME is restored right after the calls, before any assertion could end the test early.
    qputenv("HOME", QFile::encodeName(dir.path()));
    write(QStringLiteral("a.pdf"), "A");
    EXPECT_EQ(FileOps::moveToTrash(path(QStringLiteral("none.pdf"))), FileOps::NotFound);
    EXPECT_EQ(FileOps::moveToTrash(path(QStringLiteral("a.pdf"))), FileOps::NoError);
    qputenv("HOME", home);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.pdf"))));
    QStringList trashed;
    // Searched through every subfolder, hidden entries included, since the trash's place under
    // HOME is not fixed here.
    QDirIterator it(dir.path(), {QStringLiteral("a.pdf")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        trashed << it.next();
    ASSERT_EQ(trashed.size(), 1);
    // Exactly one copy exists, and it sits in a Trash/files folder.
    EXPECT_TRUE(trashed.first().contains(QStringLiteral("/Trash/files/")));
}

TEST(SafeBaseName, KeepsOnlyASafeLastComponent)
{
    // Only the last component is kept, and "", "." and ".." are refused; "..pdf" is an ordinary
    // name and stays.
    const struct { const char *name; const char *base; } cases[] = {
        {"../x", "x"}, {"a/b.pdf", "b.pdf"}, {"/etc/passwd", "passwd"}, {"b.pdf", "b.pdf"},
        {"", ""}, {".", ""}, {"..", ""}, {"a/..", ""}, {"/", ""}, {"..pdf", "..pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOps::safeBaseName(QString::fromUtf8(c.name)), QString::fromUtf8(c.base)) << c.name;
}

TEST(JoinInside, StaysInsideTheFolder)
{
    QString out = QStringLiteral("unchanged");
    // A climbing name is cut to its last component and joined inside the folder, so the result
    // stays under /tmp/kv.
    EXPECT_TRUE(FileOps::joinInside(QStringLiteral("/tmp/kv"), QStringLiteral("../../etc/passwd"), &out));
    EXPECT_EQ(out, QStringLiteral("/tmp/kv/passwd"));
    // A trailing slash on the folder is not doubled in the result.
    EXPECT_TRUE(FileOps::joinInside(QStringLiteral("/tmp/kv/"), QStringLiteral("a b.pdf"), &out));
    EXPECT_EQ(out, QStringLiteral("/tmp/kv/a b.pdf"));
    // Reset first, so the check at the end proves the failures left out untouched.
    out = QStringLiteral("unchanged");
    for (const char *name : {"", ".", "..", "x/.."})
        EXPECT_FALSE(FileOps::joinInside(QStringLiteral("/tmp/kv"), QString::fromUtf8(name), &out)) << name;
    EXPECT_FALSE(FileOps::joinInside(QString(), QStringLiteral("a"), &out));
    EXPECT_EQ(out, QStringLiteral("unchanged"));
}

TEST_F(FileOpsTest, WritabilityIsProbedWithARealFile)
{
    // The probe writes a real file and removes it: the folder is empty afterwards.
    EXPECT_TRUE(FileOps::isFolderWritable(dir.path()));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(FileOps::isFolderWritable(path(QStringLiteral("missing"))));
    write(QStringLiteral("f"), "F");
    // A plain file is not taken for a writable folder.
    EXPECT_FALSE(FileOps::isFolderWritable(path(QStringLiteral("f"))));
}

} // namespace
