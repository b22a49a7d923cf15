/*
 * Tests the Settings code that turns a SettingsValues record into plist-style XML text, reads such
 * text back, places the main window on screens and moves files on disk. Reader cases build input
 * with wrap, pass it through Settings::read on a copy of a starting record via readText, and
 * compare one field at a time, so any key the text leaves out must keep the starting value. File
 * tests each work inside their own QTemporaryDir and check results through writeBytes and
 * readBytes. The write-failure test lowers the process file-size limit and restores it before its
 * expectations run.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include "app/settings.h"
#include "unusualsettings.h"

namespace {

// Frames the given key/value entries with the XML header and the plist and dict tags, without the
// comment lines Settings::text adds, so each case supplies only its entries and can run keys and
// values together on one line.
QString wrap(const QString &entries)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n")
           + entries + QStringLiteral("</dict>\n</plist>\n");
}

// Takes start by value so the caller's preset is never changed; Settings::read overwrites only
// what the text sets, and every other field keeps start's value, which is what the "ignored" and
// "kept" cases rely on.
SettingsValues readText(const QString &text, SettingsValues start = {})
{
    Settings::read(start, text);
    return start;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE returns from the enclosing function on failure, which gtest allows only in a
    // void function, hence writeBytes returns nothing and the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, so a test expecting content fails on the
    // comparison rather than crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SettingsFile, WritesTheExactText)
{
    SettingsValues v;
    v.MainFrame = QRect(50, 87, 1820, 930);
    v.MailClient = -1;
    // The ampersand and angle brackets must come out as entities in the written string element, as
    // the expected text shows.
    v.ExportFormat = QStringLiteral("A&B<C>");
    v.LastOpenDB = QStringLiteral("KartovexDB.kartovexdb");
    // Only the three-letter codes survive writing: "-" and "Autres" are dropped, so the list is
    // written as "CHF,EUR".
    v.Currency = {QStringLiteral("CHF"), QStringLiteral("-"), QStringLiteral("Autres"), QStringLiteral("EUR")};
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!--Brovik Software configuration file-->\n"
        "<!--kartovex version 4.6.0 (160)-->\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "  <key>MainFrame</key>\n  <string>50 87 1820 930</string>\n"
        "  <key>MainSepV</key>\n  <integer>260</integer>\n"
        "  <key>MainMax</key>\n  <false/>\n"
        "  <key>IconAndText</key>\n  <false/>\n"
        "  <key>DisplayMode</key>\n  <integer>0</integer>\n"
        "  <key>SliderSizeM1</key>\n  <integer>128</integer>\n"
        "  <key>SliderSizeM2</key>\n  <integer>256</integer>\n"
        "  <key>DelFilesInScanFolder</key>\n  <true/>\n"
        "  <key>InverseSortDirection</key>\n  <true/>\n"
        "  <key>InverseSortDirectionScan</key>\n  <false/>\n"
        "  <key>SelectFirstFile</key>\n  <true/>\n"
        "  <key>ShowPreview</key>\n  <true/>\n"
        "  <key>AutoResizingPreview</key>\n  <true/>\n"
        "  <key>PreviewSize</key>\n  <integer>0</integer>\n"
        "  <key>RadioTotalItems</key>\n  <integer>0</integer>\n"
        "  <key>DoubleClickOption</key>\n  <integer>0</integer>\n"
        "  <key>ExportFormat</key>\n  <string>A&amp;B&lt;C&gt;</string>\n"
        "  <key>DefaultSort</key>\n  <integer>1</integer>\n"
        "  <key>DefaultSortScan</key>\n  <integer>0</integer>\n"
        "  <key>FirstDayOfWeek</key>\n  <integer>1</integer>\n"
        "  <key>UseSystemShare</key>\n  <true/>\n"
        "  <key>MailClient</key>\n  <integer>-1</integer>\n"
        "  <key>DisplaySearchList</key>\n  <false/>\n"
        "  <key>UseDefaultDBPath</key>\n  <false/>\n"
        "  <key>SearchAll</key>\n  <false/>\n"
        "  <key>DataAnalysis</key>\n  <true/>\n"
        "  <key>PreviewOption</key>\n  <string>true,false,false,false,false</string>\n"
        "  <key>DBPath</key>\n  <string></string>\n"
        "  <key>LastOpenDB</key>\n  <string>KartovexDB.kartovexdb</string>\n"
        "  <key>DBSyncPath</key>\n  <string></string>\n"
        "  <key>ScanAppPath</key>\n  <string></string>\n"
        "  <key>ScanPath</key>\n  <string></string>\n"
        "  <key>Currency</key>\n  <string>CHF,EUR</string>\n"
        "  <key>AutoFitToPrint</key>\n  <true/>\n"
        "  <key>LastIndexUpdate</key>\n  <string></string>\n"
        "  <key>DontDisplayMSG</key>\n  <false/>\n"
        "</dict>\n"
        "</plist>\n");
    // The program name "kartovex.exe" appears in the header comment as "kartovex", and every key
    // comes out in a fixed order with two-space indentation.
    EXPECT_EQ(Settings::text(v, QStringLiteral("kartovex.exe"), QStringLiteral("4.6.0 (160)")), expected);
}

TEST(SettingsFile, EveryKeySurvivesARoundTrip)
{
    // The record from unusualValues is written and read back, so a key that the writer or the
    // reader handles wrongly shows up as a difference.
    const SettingsValues written = unusualValues();
    const QString text = Settings::text(written, QStringLiteral("kartovex"), QStringLiteral("4.6.0 (160)"));
    const SettingsValues read = readText(text);
    // Compares the whole record first; the per-field checks below only make a failure easier to
    // locate.
    EXPECT_TRUE(read == written);
    // Field by field, so a failure names the key.
    EXPECT_EQ(read.MainFrame, written.MainFrame);
    EXPECT_EQ(read.ExportFormat, written.ExportFormat);
    EXPECT_EQ(read.LastOpenDB, written.LastOpenDB);
    EXPECT_EQ(read.DBPath, written.DBPath);
    EXPECT_EQ(read.Currency, written.Currency);
    EXPECT_EQ(read.PreviewOption, written.PreviewOption);
    // 36 is the number of keys in the exact text above, so a key written twice or left out changes
    // this count.
    EXPECT_EQ(Settings::entries(text).size(), 36);
}

// One reader case: the entries go inside the dict, field pulls the value under test out as a
// QVariant so a single loop can compare ints, bools, strings and rects, and name labels a failure.
struct OddInput
{
    const char *name;
    QString entries;
    std::function<QVariant(const SettingsValues &)> field;
    QVariant expected;
};

// A plain function because two cases check MainFrame.
QVariant frameOf(const SettingsValues &v) { return v.MainFrame; }

TEST(SettingsReader, OddInputs)
{
    // The preset holds non-empty paths and dates so the cases can tell an empty string that was
    // skipped from one that was stored.
    SettingsValues preset;
    preset.DBPath = QStringLiteral("/kept/db");
    preset.LastOpenDB = QStringLiteral("Kept.kartovexdb");
    preset.DBSyncPath = QStringLiteral("/kept/sync");
    preset.LastIndexUpdate = QStringLiteral("2020-01-01");

    const auto displayMode = [](const SettingsValues &v) { return QVariant(v.DisplayMode); };
    const auto mailClient = [](const SettingsValues &v) { return QVariant(v.MailClient); };
    const auto defaultSort = [](const SettingsValues &v) { return QVariant(v.DefaultSort); };
    const auto exportFormat = [](const SettingsValues &v) { return QVariant(v.ExportFormat); };
    const auto iconAndText = [](const SettingsValues &v) { return QVariant(v.IconAndText); };
    // Joins the list with commas so a whole list compares as one string, e.g. {CHF, EUR, USD}
    // becomes "CHF,EUR,USD".
    const auto currency = [](const SettingsValues &v) { return QVariant(v.Currency.join(QLatin1Char(','))); };
    const auto lastOpen = [](const SettingsValues &v) { return QVariant(v.LastOpenDB); };
    const auto mainSepV = [](const SettingsValues &v) { return QVariant(v.MainSepV); };
    // Turns the five flags into digits, e.g. {true, true, false, false, false} gives "11000".
    const auto previewOption = [](const SettingsValues &v) {
        QString flags;
        for (bool f : v.PreviewOption)
            flags += f ? QLatin1Char('1') : QLatin1Char('0');
        return QVariant(flags);
    };

    // Out-of-range numbers are either clamped (DisplayMode 7 gives 2, SliderSizeM1 1000 gives 512)
    // or replaced by a fixed value (MailClient 5 gives 0, DefaultSort 9 gives the default 1),
    // depending on the key. A double is cut to its integer part (1.9 gives 1). A MainFrame smaller
    // than 1096 by 680 keeps its position and is raised to that size. In the Currency cases a code
    // already present in another letter case is skipped, and entities are decoded once, so
    // "&amp;amp;" reads as "&amp;".
    const std::vector<OddInput> cases = {
        {"DisplayMode above 2", "<key>DisplayMode</key><integer>7</integer>", displayMode, 2},
        {"DisplayMode below 0", "<key>DisplayMode</key><integer>-3</integer>", displayMode, 0},
        {"DisplayMode as a double", "<key>DisplayMode</key><double>1.9</double>", displayMode, 1},
        {"MailClient above 2", "<key>MailClient</key><integer>5</integer>", mailClient, 0},
        {"MailClient below -1", "<key>MailClient</key><integer>-4</integer>", mailClient, -1},
        {"SliderSizeM1 too high", "<key>SliderSizeM1</key><integer>1000</integer>",
         [](const SettingsValues &v) { return QVariant(v.SliderSizeM1); }, 512},
        {"SliderSizeM1 too low", "<key>SliderSizeM1</key><integer>10</integer>",
         [](const SettingsValues &v) { return QVariant(v.SliderSizeM1); }, 128},
        {"SliderSizeM2 too low", "<key>SliderSizeM2</key><integer>100</integer>",
         [](const SettingsValues &v) { return QVariant(v.SliderSizeM2); }, 212},
        {"MainFrame size raised to the minimum", "<key>MainFrame</key><string>10 20 300 200</string>",
         frameOf, QRect(10, 20, 1096, 680)},
        {"MainFrame with two fields", "<key>MainFrame</key><string>5 6</string>", frameOf,
         QRect(5, 6, 1096, 680)},
        {"Boolean with a leading blank", "<key>IconAndText</key><string> true</string>", iconAndText, false},
        {"Boolean as integer 1", "<key>IconAndText</key><integer>1</integer>", iconAndText, true},
        {"Boolean in capitals", "<key>IconAndText</key><string>TRUE</string>", iconAndText, true},
        {"Integer key holding <true/>", "<key>DefaultSort</key><true/>", defaultSort, 0},
        {"Empty integer element", "<key>DefaultSort</key><integer></integer>", defaultSort, 0},
        {"Last duplicate wins",
         "<key>DefaultSort</key><integer>2</integer><key>DefaultSort</key><integer>3</integer>", defaultSort, 3},
        {"Keys ignore letter case", "<key>defaultsort</key><integer>4</integer>", defaultSort, 4},
        {"Unknown key ignored", "<key>Nonsense</key><integer>4</integer>", defaultSort, 1},
        {"Currency twice adds both lists",
         "<key>Currency</key><string>CHF,EUR</string><key>Currency</key><string>eur,USD</string>", currency,
         QStringLiteral("CHF,EUR,USD")},
        {"Currency keeps only three-letter codes", "<key>Currency</key><string>CHF,,EURO,usd</string>",
         currency, QStringLiteral("CHF,usd")},
        {"Text cut at </string>", "<key>ExportFormat</key><string>a</string>b</string>", exportFormat,
         QStringLiteral("a")},
        {"Text cut at <key>, the rest ignored", "<key>ExportFormat</key><string>pre<key>post</string>",
         exportFormat, QStringLiteral("pre")},
        {"Escaped text read back", "<key>ExportFormat</key><string>&lt;key&gt; &amp;amp;</string>",
         exportFormat, QStringLiteral("<key> &amp;")},
        {"Unescaped old text reads the same", "<key>ExportFormat</key><string>R&D > 2</string>", exportFormat,
         QStringLiteral("R&D > 2")},
        {"Empty ExportFormat kept", "<key>ExportFormat</key><string></string>", exportFormat, QString()},
        {"Empty LastIndexUpdate kept", "<key>LastIndexUpdate</key><string></string>",
         [](const SettingsValues &v) { return QVariant(v.LastIndexUpdate); }, QString()},
        {"Empty DBPath ignored", "<key>DBPath</key><string></string>",
         [](const SettingsValues &v) { return QVariant(v.DBPath); }, QStringLiteral("/kept/db")},
        {"Empty LastOpenDB ignored", "<key>LastOpenDB</key><string></string>", lastOpen,
         QStringLiteral("Kept.kartovexdb")},
        {"Empty DBSyncPath ignored", "<key>DBSyncPath</key><string></string>",
         [](const SettingsValues &v) { return QVariant(v.DBSyncPath); }, QStringLiteral("/kept/sync")},
        {"LastOpenDB reduced to a base name", "<key>LastOpenDB</key><string>../../etc/x.kartovexdb</string>",
         lastOpen, QStringLiteral("x.kartovexdb")},
        {"LastOpenDB of only dots ignored", "<key>LastOpenDB</key><string>..</string>", lastOpen,
         QStringLiteral("Kept.kartovexdb")},
        {"PreviewOption of two fields", "<key>PreviewOption</key><string>true,true</string>", previewOption,
         QStringLiteral("11000")},
        {"DefaultSort out of range", "<key>DefaultSort</key><integer>9</integer>", defaultSort, 1},
        {"DefaultSortScan out of range", "<key>DefaultSortScan</key><integer>2</integer>",
         [](const SettingsValues &v) { return QVariant(v.DefaultSortScan); }, 0},
        {"DoubleClickOption out of range", "<key>DoubleClickOption</key><integer>3</integer>",
         [](const SettingsValues &v) { return QVariant(v.DoubleClickOption); }, 0},
        {"RadioTotalItems out of range", "<key>RadioTotalItems</key><integer>-1</integer>",
         [](const SettingsValues &v) { return QVariant(v.RadioTotalItems); }, 0},
        {"FirstDayOfWeek out of range", "<key>FirstDayOfWeek</key><integer>5</integer>",
         [](const SettingsValues &v) { return QVariant(v.FirstDayOfWeek); }, 1},
        {"FirstDayOfWeek Sunday", "<key>FirstDayOfWeek</key><integer>0</integer>",
         [](const SettingsValues &v) { return QVariant(v.FirstDayOfWeek); }, 0},
        {"MainSepV beyond the divider's reach", "<key>MainSepV</key><integer>5000</integer>", mainSepV, 260},
        {"MainSepV within reach", "<key>MainSepV</key><integer>300</integer>", mainSepV, 300},
    };
    // Every case reads from the same unchanged preset, so the cases do not affect one another, and
    // the case name is streamed into any failure message.
    for (const OddInput &c : cases) {
        const SettingsValues v = readText(wrap(c.entries), preset);
        EXPECT_EQ(c.field(v), c.expected) << c.name;
    }
}

TEST(SettingsReader, AFreshWindowStartsTheReadingWithTheDefaults)
{
    // The record used before reading has all five preview flags false, unlike a
    // default-constructed record, whose first flag is true as the exact-text test shows.
    SettingsValues v = Settings::beforeReading();
    EXPECT_EQ(v.MainFrame, QRect(0, 0, 1096, 680));
    EXPECT_EQ(v.PreviewOption, (std::array<bool, 5>{}));
    const QRect frame(50, 87, 1820, 930);
    // startReading turns the pre-reading record into defaults plus the given frame, so the result
    // must equal a default record with only MainFrame changed.
    Settings::startReading(v, frame);
    SettingsValues expected;
    expected.MainFrame = frame;
    EXPECT_EQ(v, expected);
}

TEST(SettingsReader, TheStartOfAReadingKeepsWhatHasNoDefaultStep)
{
    // Starts from a record that differs from the defaults, so each field that startReading resets
    // can be told apart from one it keeps.
    const SettingsValues held = unusualValues();
    SettingsValues v = held;
    // Too small for the window: it opens zoomed.
    const QRect frame = Settings::defaultFrame(QRect(0, 0, 1100, 900));
    Settings::startReading(v, frame);

    SettingsValues expected;
    expected.MainFrame = frame;
    // The frame comes from a 1100 by 900 screen, which DefaultFrameAndItsZoom shows to be a
    // maximised frame, so MainMax is set.
    expected.MainMax = true;
    // The fields copied from held are those startReading leaves alone; every other field must be
    // back at its default.
    expected.SliderSizeM1 = held.SliderSizeM1;
    expected.SliderSizeM2 = held.SliderSizeM2;
    expected.ShowPreview = held.ShowPreview;
    expected.AutoResizingPreview = held.AutoResizingPreview;
    expected.DisplaySearchList = held.DisplaySearchList;
    expected.UseDefaultDBPath = held.UseDefaultDBPath;
    expected.SearchAll = held.SearchAll;
    expected.PreviewOption = {true, true, false, true, true};
    expected.DBPath = held.DBPath;
    expected.LastOpenDB = held.LastOpenDB;
    expected.DBSyncPath = held.DBSyncPath;
    expected.ScanAppPath = held.ScanAppPath;
    expected.ScanPath = held.ScanPath;
    expected.Currency = held.Currency;
    expected.LastIndexUpdate = held.LastIndexUpdate;
    expected.DontDisplayMSG = held.DontDisplayMSG;
    EXPECT_EQ(v, expected);
}

TEST(SettingsReader, LeadingNumber)
{
    // Reads an optional sign and the leading digits and stops at the first other character, e.g.
    // "-4.9" gives -4 and "1.2.3" gives 1; no digits at all gives 0, and a value beyond int range
    // saturates at 2147483647.
    const std::vector<std::pair<QString, int>> cases = {
        {"12", 12}, {"-4.9", -4}, {"7px", 7}, {"", 0}, {"true", 0}, {"+3", 3}, {"1.2.3", 1}, {"-", 0},
        {"99999999999", 2147483647},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Settings::leadingNumber(text), expected) << text.toStdString();
}

TEST(SettingsReader, CheckConversion)
{
    // checkText writes the lowercase words that checkBool accepts, so a written boolean reads back
    // unchanged.
    EXPECT_EQ(Settings::checkText(true), "true");
    EXPECT_EQ(Settings::checkText(false), "false");
    for (const char *yes : {"1", "true", "TRUE", "True"})
        EXPECT_TRUE(Settings::checkBool(QString::fromLatin1(yes))) << yes;
    // checkBool does no trimming and knows only "1" and "true" in any letter case; anything else,
    // including "yes" and "2", is false.
    for (const char *no : {"", " true", "true ", "yes", "0", "2", "false"})
        EXPECT_FALSE(Settings::checkBool(QString::fromLatin1(no))) << no;
}

TEST(SettingsScreen, DefaultFrameAndItsZoom)
{
    // For the available area (0, 25, 1920, 1055) the frame is 1820 = 1920 - 2 * 50 wide at x 50,
    // and 930 = 1055 - 125 high at y 87 = 25 + 62.
    const QRect frame = Settings::defaultFrame(QRect(0, 25, 1920, 1055));
    EXPECT_EQ(frame, QRect(50, 87, 1820, 930));
    EXPECT_FALSE(Settings::defaultMaximised(frame));
    // A screen 1100 wide, or one only 700 high, yields a frame that defaultMaximised reports as
    // zoomed.
    EXPECT_TRUE(Settings::defaultMaximised(Settings::defaultFrame(QRect(0, 0, 1100, 900))));
    EXPECT_TRUE(Settings::defaultMaximised(Settings::defaultFrame(QRect(0, 0, 1300, 700))));
}

TEST(SettingsScreen, WhereTheWindowOpens)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QRect fallback(50, 50, 1820, 980);
    const QPoint current(7, 8);
    struct Case
    {
        const char *name;
        QRect stored;
        QRect expected;
    };
    // A stored frame is kept when it fits a screen; one whose top-left lies off every screen falls
    // back to the given frame; one on a screen but larger than any keeps its size and moves to the
    // current position (7, 8).
    const std::vector<Case> cases = {
        {"fits the first screen", QRect(100, 100, 1200, 800), QRect(100, 100, 1200, 800)},
        {"fits the second screen", QRect(2000, 10, 1100, 900), QRect(2000, 10, 1100, 900)},
        {"top-left beyond every screen", QRect(5000, 10, 1200, 800), fallback},
        {"top-left above every screen", QRect(100, -300, 1200, 800), fallback},
        {"on a screen but larger than any", QRect(100, 100, 2500, 800), QRect(7, 8, 2500, 800)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Settings::placedFrame(c.stored, fallback, current, screens), c.expected) << c.name;
}

TEST(SettingsFiles, LegacyArchiveMovesIntoTheArchiveFolder)
{
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("Kartovex"));
    const QString db = root.filePath(QStringLiteral("Kartovex/DB"));
    ASSERT_TRUE(QDir().mkpath(db));
    writeBytes(app + QStringLiteral("/KartovexDB"), "legacy archive");
    writeBytes(app + QStringLiteral("/KartovexDB.old"), "older");

    // Moves app/KartovexDB into the archive folder as KartovexDB.kartovexdb, and the old copy next
    // to it is deleted as well.
    Settings::migrateLegacyArchive(app, db);
    EXPECT_EQ(readBytes(db + QStringLiteral("/KartovexDB.kartovexdb")), "legacy archive");
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("/KartovexDB")));
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("/KartovexDB.old")));
}

TEST(SettingsFiles, LegacyArchiveStaysWhenTheArchiveExists)
{
    QTemporaryDir root;
    const QString app = root.path();
    const QString db = root.filePath(QStringLiteral("DB"));
    ASSERT_TRUE(QDir().mkpath(db));
    writeBytes(db + QStringLiteral("/KartovexDB.kartovexdb"), "current");
    writeBytes(app + QStringLiteral("/KartovexDB"), "legacy");
    writeBytes(app + QStringLiteral("/KartovexDB.old"), "older");

    // Because an archive already exists in the folder, nothing is moved, overwritten or deleted.
    Settings::migrateLegacyArchive(app, db);
    EXPECT_EQ(readBytes(db + QStringLiteral("/KartovexDB.kartovexdb")), "current");
    EXPECT_EQ(readBytes(app + QStringLiteral("/KartovexDB")), "legacy");
    EXPECT_TRUE(QFile::exists(app + QStringLiteral("/KartovexDB.old")));
}

// A move that fails (the archive folder is missing) keeps the early
// version's previous archive: nothing moved, nothing is deleted.
TEST(SettingsFiles, LegacyArchiveAndItsOldFileStayWhenTheMoveFails)
{
    QTemporaryDir root;
    const QString app = root.path();
    // The DB folder is never created, so the move into it cannot succeed.
    const QString db = root.filePath(QStringLiteral("missing/DB"));
    writeBytes(app + QStringLiteral("/KartovexDB"), "legacy");
    writeBytes(app + QStringLiteral("/KartovexDB.old"), "older");

    Settings::migrateLegacyArchive(app, db);
    EXPECT_EQ(readBytes(app + QStringLiteral("/KartovexDB")), "legacy");
    EXPECT_EQ(readBytes(app + QStringLiteral("/KartovexDB.old")), "older");
}

TEST(SettingsFiles, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("Configurations.plist"));
    // The first write must succeed so there is an old file for the failed write to leave alone.
    ASSERT_TRUE(Settings::writeFile(path, QStringLiteral("old text")).ok());

    // A file-size limit makes the write of the longer text fail half-way,
    // as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes writing past the limit return an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // 64 bytes lets the write start but stops it long before the 4096 characters are written.
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const Result<void> written = Settings::writeFile(path, QString(4096, QLatin1Char('x')));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.error().text.isEmpty());
    EXPECT_EQ(readBytes(path), "old text");
    // Only the original file may remain, so a failed write must leave no partial or temporary file
    // in the folder.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{QStringLiteral("Configurations.plist")});
}

} // namespace
