/*
 * Tests for DocNames: a file extension chosen from a type name, one guessed from a file's first
 * bytes, and checkFileName, which gives a path inside a folder. When a name is taken,
 * checkFileName deletes the file there or, if the name cannot be freed, counts a suffix.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "intake/docnames.h"

// The table expects case to be ignored and a type outside it to give an empty string.
TEST(DocNamesTest, ExtensionForTypeNameTable)
{
    const struct { const char *type, *ext; } cases[] = {
        {"image/jpeg", ".jpg"},  {"image/png", ".png"},       {"IMAGE/PNG", ".png"},
        {"image/gif", ".gif"},   {"image/tiff", ".tif"},      {"image/pict", ".pct"},
        {"image/x-bmp", ".bmp"}, {"application/pdf", ".pdf"}, {"jpeg-png", ".jpg"},
        {"image/jpg", ""},       {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocNames::extension(QString::fromLatin1(c.type)), QString::fromLatin1(c.ext)) << c.type;
}

// The table expects ".jpg" whenever no known start is found, including for empty input.
TEST(DocNamesTest, ExtensionFromFirstBytesTable)
{
    const struct { QByteArray data; const char *ext; } cases[] = {
        {"%PDF-1.4\n%\xe2\xe3", ".pdf"},
        {"GIF89a\x01\x00", ".gif"},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ".png"},
        {"BM6\x0c\0\0", ".bmp"},
        {QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11), ".jpg"},
        {QByteArray("II*\0\x08\0\0\0", 8), ".tif"},
        {"xx pdf yy png", ".png"},
        // Only the first 25 bytes count.
        {QByteArray(25, 'x') + "%PDF", ".jpg"},
        {"", ".jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocNames::findExtension(c.data), QString::fromLatin1(c.ext)) << c.data.toHex().toStdString();
}

TEST(DocNamesTest, CheckFileNameClearsOrCountsInsideItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    // Makes an empty file; the result is whether it could be opened for writing.
    const auto touch = [&](const QString &name) {
        QFile f(d.filePath(name));
        return f.open(QIODevice::WriteOnly);
    };
    // A non-empty folder under a file's name cannot be deleted, even by root.
    const auto block = [&](const QString &name) {
        return d.mkpath(name) && QFile(d.filePath(name + QStringLiteral("/keep"))).open(QIODevice::WriteOnly);
    };

    // A free name comes back joined to the folder's path.
    EXPECT_EQ(DocNames::checkFileName(d.path(), QStringLiteral("File_1.pdf")), d.filePath(QStringLiteral("File_1.pdf")));

    ASSERT_TRUE(touch(QStringLiteral("old.jpg")));
    // A plain file under the name is deleted, so the name itself comes back.
    EXPECT_EQ(DocNames::checkFileName(d.path(), QStringLiteral("old.jpg")), d.filePath(QStringLiteral("old.jpg")));
    EXPECT_FALSE(QFileInfo::exists(d.filePath(QStringLiteral("old.jpg"))));

    ASSERT_TRUE(block(QStringLiteral("File_7.pdf")));
    // A name that cannot be freed gets "_1" before its extension.
    EXPECT_EQ(DocNames::checkFileName(d.path(), QStringLiteral("File_7.pdf")), d.filePath(QStringLiteral("File_7_1.pdf")));

    ASSERT_TRUE(block(QStringLiteral("ScanView.html")));
    EXPECT_EQ(DocNames::checkFileName(d.path(), QStringLiteral("ScanView.html")),
              d.filePath(QStringLiteral("ScanView._1html")));

    // All nine candidates taken: counting goes on instead of handing back a taken name.
    ASSERT_TRUE(block(QStringLiteral("scan.pdf")));
    for (int n = 1; n <= 9; ++n)
        ASSERT_TRUE(block(QStringLiteral("scan_%1.pdf").arg(n)));
    // Counting goes past the nine blocked candidates to "_10".
    EXPECT_EQ(DocNames::checkFileName(d.path(), QStringLiteral("scan.pdf")), d.filePath(QStringLiteral("scan_10.pdf")));

    // A name from an archive never leads out of the folder.
    ASSERT_TRUE(d.mkpath(QStringLiteral("inner")));
    const QString inner = d.filePath(QStringLiteral("inner"));
    ASSERT_TRUE(touch(QStringLiteral("victim.pdf")));
    // The name is cut to its last part, so it lands in "inner" and the file of the same name one
    // folder up is kept.
    EXPECT_EQ(DocNames::checkFileName(inner, QStringLiteral("../victim.pdf")), inner + QStringLiteral("/victim.pdf"));
    EXPECT_TRUE(QFileInfo::exists(d.filePath(QStringLiteral("victim.pdf"))));
    // Names with no usable file name part give an empty path.
    EXPECT_EQ(DocNames::checkFileName(inner, QStringLiteral("..")), QString());
    EXPECT_EQ(DocNames::checkFileName(inner, QString()), QString());

    ASSERT_TRUE(block(QStringLiteral("ab")));
    // Without an extension, the counter goes at the end of the name.
    EXPECT_EQ(DocNames::checkFileName(d.path(), QStringLiteral("ab")), d.filePath(QStringLiteral("ab_1")));
}
