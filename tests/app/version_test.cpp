/*
 * Checks how BVBundleVersion derives its four texts (short, non-release, full and light version)
 * from property-list text, from a file path and from its default constructor. The plist helper
 * turns key/value pairs into that text. The table cases then cover the ways the CFBundleVersion
 * and CFBundleShortVersionString keys can appear, and the values these should give.
 */
#include "app/bvbundleversion.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A property list holding the given key/value pairs as string elements.
QString plist(const QStringList &keysAndValues)
{
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n");
    // Stepping by two with i + 1 < size drops a trailing key with no value: three entries give
    // only the first pair.
    for (qsizetype i = 0; i + 1 < keysAndValues.size(); i += 2)
        text += QStringLiteral("\t<key>%1</key>\n\t<string>%2</string>\n").arg(keysAndValues[i], keysAndValues[i + 1]);
    return text + QStringLiteral("</dict>\n</plist>\n");
}

struct VersionCase
{
    const char *name;
    QString text;
    const char *shortVersion;
    const char *nonRelease;
    const char *fullVersion;
    const char *lightVersion;
};

TEST(BVBundleVersion, ReadsTheVersionKeysInFileOrder)
{
    const QString bundle = QStringLiteral("CFBundleVersion");
    const QString shortKey = QStringLiteral("CFBundleShortVersionString");
    // Traced on "4.6.0.3.160": the first three fields give "4.6.0", the last gives "160", full is
    // "4.6.0 (160)" and light keeps two fields, "4.6". In these cases a dotted CFBundleVersion
    // sets the short version whether the short key comes before or after it.
    const VersionCase cases[] = {
        {"five fields", plist({bundle, "4.6.0.3.160"}), "4.6.0", "160", "4.6.0 (160)", "4.6"},
        {"four fields", plist({bundle, "4.6.0.160"}), "4.6.0", "160", "4.6.0 (160)", "4.6"},
        {"build then short", plist({bundle, "160", shortKey, "4.6.0"}), "4.6.0", "160", "4.6.0 (160)", "4.6"},
        {"short then build", plist({shortKey, "4.6.0", bundle, "160"}), "4.6.0", "160", "4.6.0 (160)", "4.6"},
        {"bundle version wins", plist({shortKey, "4.6.0", bundle, "4.7.1.3.161"}), "4.7.1", "161", "4.7.1 (161)", "4.7"},
        {"only short", plist({shortKey, "4.6.0"}), "4.6.0", "", "4.6.0 ()", "4.6"},
        {"three fields", plist({bundle, "4.6.1"}), "4.6", "4.6.1", "4.6.1", "4.6"},
        {"white space", plist({bundle, " 4.6.0.3.160 \n", shortKey, "  4.9.9 "}), "4.6.0", "160", "4.6.0 (160)", "4.6"},
        {"no text", QString(), "", "", "", "."},
        // A key whose value is no string has an empty value.
        {"boolean value", QStringLiteral("<key>CFBundleVersion</key><true/><key>CFBundleShortVersionString</key><string>4.6.0</string>"),
         "4.6.0", "", "4.6.0 ()", "4.6"},
    };
    for (const VersionCase &c : cases) {
        const BVBundleVersion version = BVBundleVersion::fromText(c.text);
        EXPECT_EQ(version.ShortVersion, QLatin1String(c.shortVersion)) << c.name;
        EXPECT_EQ(version.NonRelease, QLatin1String(c.nonRelease)) << c.name;
        EXPECT_EQ(version.FullVersion, QLatin1String(c.fullVersion)) << c.name;
        EXPECT_EQ(version.LightVersion, QLatin1String(c.lightVersion)) << c.name;
    }
}

TEST(BVBundleVersion, ReadsTheBundledInfoPlist)
{
    // The default constructor reads the bundled Info.plist, so these expectations follow that
    // file's contents.
    const BVBundleVersion version;
    EXPECT_EQ(version.FullVersion, QStringLiteral("4.6.0 (160)"));
    EXPECT_EQ(version.LightVersion, QStringLiteral("4.6"));
}

TEST(BVBundleVersion, AMissingFileLeavesTheTextsEmpty)
{
    const BVBundleVersion version = BVBundleVersion::fromFile(QStringLiteral("/nonexistent/Info.plist"));
    EXPECT_TRUE(version.ShortVersion.isEmpty());
    EXPECT_TRUE(version.FullVersion.isEmpty());
    // As with empty text, the light version is two empty fields joined by a dot.
    EXPECT_EQ(version.LightVersion, QStringLiteral("."));
}

} // namespace
