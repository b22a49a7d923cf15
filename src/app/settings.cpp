/*
 * Converts SettingsValues to and from the plist-like text of the settings file without an XML
 * parser. text() writes the 36 keys in keys() order, each with an integer, true/false or escaped
 * string element. entries() splits a file on "<key>", matches names ignoring case and turns each
 * value into text. apply() converts and limits one entry into the values, and read() runs it over
 * all entries in file order. The values are expected to hold defaults first, from beforeReading()
 * and startReading(). placedFrame() then decides where the stored frame opens, and writeFile()
 * replaces the file through QSaveFile.
 */
#include "app/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/fileops.h"

namespace Settings {

namespace {

// Enumerators follow the order of keys(), so an Entry's index selects its case in apply(), and
// text() must emit values in this same order; kKeyCount equals the number of keys and is checked
// by the assertion in text().
enum Key {
    kMainFrame, kMainSepV, kMainMax, kIconAndText, kDisplayMode, kSliderSizeM1, kSliderSizeM2,
    kDelFilesInScanFolder, kInverseSortDirection, kInverseSortDirectionScan, kSelectFirstFile,
    kShowPreview, kAutoResizingPreview, kPreviewSize, kRadioTotalItems, kDoubleClickOption,
    kExportFormat, kDefaultSort, kDefaultSortScan, kFirstDayOfWeek, kUseSystemShare, kMailClient,
    kDisplaySearchList, kUseDefaultDBPath, kSearchAll, kDataAnalysis, kPreviewOption, kDBPath,
    kLastOpenDB, kDBSyncPath, kScanAppPath, kScanPath, kCurrency, kAutoFitToPrint,
    kLastIndexUpdate, kDontDisplayMSG, kKeyCount
};

// A value written as it stands that holds "</string>" or "<key>" (a folder
// named so, an export pattern) would be read back cut there, its rest taken
// for a key of its own; escaped, every value reads back whole.
QString escaped(const QString &text)
{
    // '&' must be replaced first; doing it after '<' would turn the new "&lt;" into "&amp;lt;".
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

// "&amp;" last, so "&amp;lt;" becomes "&lt;" and not "<". Files written
// before values were escaped hold no entities and read unchanged.
QString unescaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

// The number at the start of a text as a double: sign, digits, one point.
double leadingDouble(const QString &text)
{
    // Takes an optional sign, then digits and at most one '.', and stops at anything else:
    // "-4.9kg" stops at end 4 and gives -4.9; "+." has no digits and gives 0.
    int end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    bool point = false;
    bool digits = false;
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        // Only ASCII digits count, because isDigit alone also accepts digits of other scripts.
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    return text.left(end).toDouble();
}

int truncatedInt(double value)
{
    // NaN and infinities give 0; finite values beyond the int range saturate, so 3e10 gives
    // INT_MAX, while -2.7 is cut toward zero to -2.
    if (!std::isfinite(value))
        return 0;
    const double cut = std::trunc(value);
    if (cut >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (cut <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(cut);
}

// Text between the first `open` and the next `close` after it; up to the
// end when there is no `close`.
QString between(const QString &text, const QString &open, const QString &close)
{
    // If `open` were absent, indexOf would give -1 and start would be open.size() - 1; every
    // caller checks contains(open) first.
    const int start = text.indexOf(open) + open.size();
    const int end = text.indexOf(close, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

int inRangeOr(int value, int low, int high, int fallback)
{
    // An out-of-range value takes the fallback, not the nearest bound: inRangeOr(7, 0, 5, 1) gives
    // 1.
    return value < low || value > high ? fallback : value;
}

void addCurrencies(QStringList &list, const QString &joined)
{
    // New codes are appended after those already listed, in file order; parts that are not exactly
    // three characters, such as the empty part of ",," or " EUR", are skipped.
    for (const QString &code : joined.split(QLatin1Char(','))) {
        if (code.size() != 3)
            continue;
        const bool listed = std::any_of(list.cbegin(), list.cend(), [&](const QString &row) {
            return row.compare(code, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            list.append(code);
    }
}

void addLine(QString &out, const QString &line)
{
    out += line;
    out += QLatin1Char('\n');
}

} // namespace

const QStringList &keys()
{
    // Must stay in the order of the Key enum and of the calls in text(); as a function-local
    // static, the list is built once on first use.
    static const QStringList names = {
        QStringLiteral("MainFrame"), QStringLiteral("MainSepV"), QStringLiteral("MainMax"),
        QStringLiteral("IconAndText"), QStringLiteral("DisplayMode"), QStringLiteral("SliderSizeM1"),
        QStringLiteral("SliderSizeM2"), QStringLiteral("DelFilesInScanFolder"),
        QStringLiteral("InverseSortDirection"), QStringLiteral("InverseSortDirectionScan"),
        QStringLiteral("SelectFirstFile"), QStringLiteral("ShowPreview"),
        QStringLiteral("AutoResizingPreview"), QStringLiteral("PreviewSize"),
        QStringLiteral("RadioTotalItems"), QStringLiteral("DoubleClickOption"),
        QStringLiteral("ExportFormat"), QStringLiteral("DefaultSort"), QStringLiteral("DefaultSortScan"),
        QStringLiteral("FirstDayOfWeek"), QStringLiteral("UseSystemShare"), QStringLiteral("MailClient"),
        QStringLiteral("DisplaySearchList"), QStringLiteral("UseDefaultDBPath"),
        QStringLiteral("SearchAll"), QStringLiteral("DataAnalysis"), QStringLiteral("PreviewOption"),
        QStringLiteral("DBPath"), QStringLiteral("LastOpenDB"), QStringLiteral("DBSyncPath"),
        QStringLiteral("ScanAppPath"), QStringLiteral("ScanPath"), QStringLiteral("Currency"),
        QStringLiteral("AutoFitToPrint"), QStringLiteral("LastIndexUpdate"),
        QStringLiteral("DontDisplayMSG"),
    };
    return names;
}

SettingsValues beforeReading()
{
    SettingsValues v;
    v.MainFrame = QRect(0, 0, MinWindowWidth, MinWindowHeight);
    // Clears element 0 too, whose member default is true.
    v.PreviewOption.fill(false);
    return v;
}

void startReading(SettingsValues &v, const QRect &frame)
{
    // A default-constructed SettingsValues supplies each member's initial value, so the copies
    // below follow the struct's defaults without restating them.
    const SettingsValues defaults;
    v.MainFrame = frame;
    // True when the frame is narrower than 1096 or lower than 680.
    v.MainMax = defaultMaximised(frame);
    v.MainSepV = defaults.MainSepV;
    // Only element 0 is set; elements 1 to 4 keep what v holds, which is false after
    // beforeReading().
    v.PreviewOption[0] = true;
    v.IconAndText = defaults.IconAndText;
    v.ExportFormat = defaults.ExportFormat;
    v.AutoFitToPrint = defaults.AutoFitToPrint;
    v.RadioTotalItems = defaults.RadioTotalItems;
    v.DefaultSort = defaults.DefaultSort;
    v.DefaultSortScan = defaults.DefaultSortScan;
    v.DoubleClickOption = defaults.DoubleClickOption;
    v.DelFilesInScanFolder = defaults.DelFilesInScanFolder;
    v.InverseSortDirection = defaults.InverseSortDirection;
    v.InverseSortDirectionScan = defaults.InverseSortDirectionScan;
    v.SelectFirstFile = defaults.SelectFirstFile;
    v.FirstDayOfWeek = defaults.FirstDayOfWeek;
    v.UseSystemShare = defaults.UseSystemShare;
    v.MailClient = defaults.MailClient;
    v.DataAnalysis = defaults.DataAnalysis;
    v.DisplayMode = defaults.DisplayMode;
    v.PreviewSize = defaults.PreviewSize;
}

QString checkText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool checkBool(const QString &text)
{
    // Only exactly "1" or "true" in any case counts as true; entries() turns <true/> and <false/>
    // into these words.
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int leadingNumber(const QString &text)
{
    return truncatedInt(leadingDouble(text));
}

QString text(const SettingsValues &v, const QString &executable, const QString &fullVersion)
{
    QString name = executable;
    // Cuts the name at the first ".exe", so "app.exe" gives "app", and anything after it is
    // dropped too.
    const int exe = name.indexOf(QLatin1String(".exe"));
    if (exe >= 0)
        name.truncate(exe);

    QString out;
    addLine(out, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    addLine(out, QStringLiteral("<!--Brovik Software configuration file-->"));
    addLine(out, QStringLiteral("<!--") + name + QStringLiteral(" version ") + fullVersion + QStringLiteral("-->"));
    addLine(out, QStringLiteral("<plist version=\"1.0\">"));
    addLine(out, QStringLiteral("<dict>"));

    const QStringList &names = keys();
    // key advances with each written element, so the nth emitting call below is paired with
    // keys()[n]; the calls must stay in Key order.
    int key = 0;
    auto keyLine = [&] { addLine(out, QStringLiteral("  <key>") + names[key++] + QStringLiteral("</key>")); };
    auto integer = [&](int value) {
        keyLine();
        addLine(out, QStringLiteral("  <integer>") + QString::number(value) + QStringLiteral("</integer>"));
    };
    auto boolean = [&](bool value) {
        keyLine();
        addLine(out, value ? QStringLiteral("  <true/>") : QStringLiteral("  <false/>"));
    };
    auto string = [&](const QString &value) {
        keyLine();
        addLine(out, QStringLiteral("  <string>") + escaped(value) + QStringLiteral("</string>"));
    };

    // The frame is stored as four integers separated by single spaces, e.g. "10 20 1200 800",
    // which apply() splits on single spaces.
    string(QStringLiteral("%1 %2 %3 %4").arg(v.MainFrame.x()).arg(v.MainFrame.y())
               .arg(v.MainFrame.width()).arg(v.MainFrame.height()));
    integer(v.MainSepV);
    boolean(v.MainMax);
    boolean(v.IconAndText);
    integer(v.DisplayMode);
    integer(v.SliderSizeM1);
    integer(v.SliderSizeM2);
    boolean(v.DelFilesInScanFolder);
    boolean(v.InverseSortDirection);
    boolean(v.InverseSortDirectionScan);
    boolean(v.SelectFirstFile);
    boolean(v.ShowPreview);
    boolean(v.AutoResizingPreview);
    integer(v.PreviewSize);
    integer(v.RadioTotalItems);
    integer(v.DoubleClickOption);
    string(v.ExportFormat);
    integer(v.DefaultSort);
    integer(v.DefaultSortScan);
    integer(v.FirstDayOfWeek);
    boolean(v.UseSystemShare);
    integer(v.MailClient);
    boolean(v.DisplaySearchList);
    boolean(v.UseDefaultDBPath);
    boolean(v.SearchAll);
    boolean(v.DataAnalysis);
    // The five flags are joined by commas, e.g. "true,false,false,false,false".
    QStringList flags;
    for (bool flag : v.PreviewOption)
        flags << checkText(flag);
    string(flags.join(QLatin1Char(',')));
    string(v.DBPath);
    string(v.LastOpenDB);
    string(v.DBSyncPath);
    string(v.ScanAppPath);
    string(v.ScanPath);
    // Codes that are not exactly three characters are dropped, matching what addCurrencies accepts
    // on reading.
    QStringList codes;
    for (const QString &code : v.Currency) {
        if (code.size() == 3)
            codes << code;
    }
    string(codes.join(QLatin1Char(',')));
    boolean(v.AutoFitToPrint);
    string(v.LastIndexUpdate);
    boolean(v.DontDisplayMSG);
    // Q_ASSERT checks only in debug builds that all 36 keys were written.
    Q_ASSERT(key == kKeyCount);

    addLine(out, QStringLiteral("</dict>"));
    addLine(out, QStringLiteral("</plist>"));
    return out;
}

QList<Entry> entries(const QString &fileText)
{
    QList<Entry> result;
    // Part 0 is the header before the first key; each later part holds one key name and what
    // follows it up to the next "<key>".
    const QStringList parts = fileText.split(QStringLiteral("<key>"));
    const QStringList &names = keys();
    for (int i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        const int keyEnd = part.indexOf(QLatin1String("</key>"));
        // A key without "</key>" takes the whole part as its name, which then matches only if the
        // part is exactly a key name.
        const QString key = keyEnd < 0 ? part : part.left(keyEnd);
        const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString &name) {
            return name.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (found == names.cend())
            continue;
        // Duplicate keys each produce an entry.
        const int index = static_cast<int>(found - names.cbegin());
        // Each element test that matches replaces what an earlier one found.
        QString value;
        if (part.contains(QLatin1String("<integer>")))
            value = QString::number(leadingDouble(between(part, QStringLiteral("<integer>"), QStringLiteral("</integer>"))), 'g', 17);
        if (part.contains(QLatin1String("<double>")))
            value = QString::number(leadingDouble(between(part, QStringLiteral("<double>"), QStringLiteral("</double>"))), 'g', 17);
        if (part.contains(QLatin1String("<true/>")))
            value = QStringLiteral("true");
        if (part.contains(QLatin1String("<false/>")))
            value = QStringLiteral("false");
        // <string> is tested last, so a part with both a number element and a string element
        // yields the string.
        if (part.contains(QLatin1String("<string>")))
            value = unescaped(between(part, QStringLiteral("<string>"), QStringLiteral("</string>")));
        // A known key with no recognised element still yields an entry with an empty value, which
        // apply() reads as 0 and false.
        result.append({index, value});
    }
    return result;
}

void apply(SettingsValues &v, const Entry &entry)
{
    const QString &t = entry.value;
    // Every case uses one of three readings of the same text: t itself, its leading number n, or
    // its boolean b.
    const int n = leadingNumber(t);
    const bool b = checkBool(t);
    switch (entry.key) {
    case kMainFrame: {
        const QStringList f = t.split(QLatin1Char(' '));
        // Missing fields read 0, and width and height are raised to at least 1096 and 680: "10 20
        // 800" gives QRect(10, 20, 1096, 680).
        auto field = [&](int i) { return i < f.size() ? leadingNumber(f[i]) : 0; };
        v.MainFrame = QRect(field(0), field(1), std::max(field(2), MinWindowWidth),
                            std::max(field(3), MinWindowHeight));
        break;
    }
    // The divider can only be dragged between 180 and 426.
    case kMainSepV: v.MainSepV = inRangeOr(n, 180, 426, 260); break;
    case kMainMax: v.MainMax = b; break;
    case kIconAndText: v.IconAndText = b; break;
    // Clamped to the nearest bound, unlike inRangeOr: 5 gives 2.
    case kDisplayMode: v.DisplayMode = std::clamp(n, 0, 2); break;
    // Clamped to 128..512: 1000 gives 512, 0 gives 128.
    case kSliderSizeM1: v.SliderSizeM1 = std::min(std::max(n, 128), 512); break;
    case kSliderSizeM2: v.SliderSizeM2 = std::min(std::max(n, 212), 536); break;
    case kDelFilesInScanFolder: v.DelFilesInScanFolder = b; break;
    case kInverseSortDirection: v.InverseSortDirection = b; break;
    case kInverseSortDirectionScan: v.InverseSortDirectionScan = b; break;
    case kSelectFirstFile: v.SelectFirstFile = b; break;
    case kShowPreview: v.ShowPreview = b; break;
    case kAutoResizingPreview: v.AutoResizingPreview = b; break;
    // Stored as read, negative values included.
    case kPreviewSize: v.PreviewSize = n; break;
    case kRadioTotalItems: v.RadioTotalItems = inRangeOr(n, 0, 1, 0); break;
    case kDoubleClickOption: v.DoubleClickOption = inRangeOr(n, 0, 2, 0); break;
    case kExportFormat: v.ExportFormat = t; break;
    case kDefaultSort: v.DefaultSort = inRangeOr(n, 0, 5, 1); break;
    case kDefaultSortScan: v.DefaultSortScan = inRangeOr(n, 0, 1, 0); break;
    case kFirstDayOfWeek: v.FirstDayOfWeek = inRangeOr(n, 0, 1, 1); break;
    case kUseSystemShare: v.UseSystemShare = b; break;
    // Above 2 falls back to 0, but below -1 clamps to -1: 5 gives 0, -7 gives -1.
    case kMailClient: v.MailClient = n > 2 ? 0 : (n < -1 ? -1 : n); break;
    case kDisplaySearchList: v.DisplaySearchList = b; break;
    case kUseDefaultDBPath: v.UseDefaultDBPath = b; break;
    case kSearchAll: v.SearchAll = b; break;
    case kDataAnalysis: v.DataAnalysis = b; break;
    case kPreviewOption: {
        const QStringList f = t.split(QLatin1Char(','));
        // Exactly five flags are set; missing ones become false and extra ones are ignored: "true"
        // gives true,false,false,false,false.
        for (int i = 0; i < 5; ++i)
            v.PreviewOption[i] = i < f.size() && checkBool(f[i]);
        break;
    }
    // An empty path keeps the current value instead of clearing it.
    case kDBPath: if (!t.isEmpty()) v.DBPath = t; break;
    // Only a file of the archive folder may be named: "../x" gives "x".
    case kLastOpenDB: {
        const QString name = FileOps::safeBaseName(t);
        if (!name.isEmpty())
            v.LastOpenDB = name;
        break;
    }
    case kDBSyncPath: if (!t.isEmpty()) v.DBSyncPath = t; break;
    case kScanAppPath: if (!t.isEmpty()) v.ScanAppPath = t; break;
    case kScanPath: if (!t.isEmpty()) v.ScanPath = t; break;
    // Adds to the list already held rather than replacing it.
    case kCurrency: addCurrencies(v.Currency, t); break;
    case kAutoFitToPrint: v.AutoFitToPrint = b; break;
    // Taken as text without checks; unlike the paths, an empty value clears it.
    case kLastIndexUpdate: v.LastIndexUpdate = t; break;
    case kDontDisplayMSG: v.DontDisplayMSG = b; break;
    default: break;
    }
}

void read(SettingsValues &values, const QString &fileText)
{
    // Entries apply in file order, so for a key listed twice the later value wins, except
    // Currency, whose codes accumulate.
    for (const Entry &entry : entries(fileText))
        apply(values, entry);
}

QRect defaultFrame(const QRect &a)
{
    // For QRect(0, 0, 1920, 1080): width 1820, height 980, left (1920 - 1820) / 2 = 50, top 50.
    const int width = a.width() - a.x() - 100;
    const int height = a.height() - a.y() - 100;
    const int left = (a.width() - width) / 2 + a.x();
    const int top = (a.height() - height) / 2 + a.y();
    return QRect(left, top, width, height);
}

bool defaultMaximised(const QRect &frame)
{
    return frame.width() < MinWindowWidth || frame.height() < MinWindowHeight;
}

bool frameFits(const QRect &frame, const QList<QRect> &availableAreas)
{
    return std::any_of(availableAreas.cbegin(), availableAreas.cend(), [&](const QRect &a) {
        // Only the top-left must lie in the area and the size must not exceed the area's; the
        // frame may still reach past the area's right or bottom edge.
        return a.contains(frame.topLeft()) && frame.width() <= a.width() && frame.height() <= a.height();
    });
}

QRect placedFrame(const QRect &stored, const QRect &fallback, const QPoint &current,
                  const QList<QRect> &availableAreas)
{
    // A 1200x800 frame at 100, 100 on a 1920x1080 area is returned as stored.
    if (frameFits(stored, availableAreas))
        return stored;
    const bool onScreen = std::any_of(availableAreas.cbegin(), availableAreas.cend(),
                                      [&](const QRect &a) { return a.contains(stored.topLeft()); });
    if (!onScreen)
        return fallback;
    // The stored size is kept even when it is larger than the screen it starts on.
    return QRect(current, stored.size());
}

QString defaultScannerApp()
{
    // simple-scan is tried first, so it wins when both are installed.
    for (const char *program : {"simple-scan", "xsane"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void migrateLegacyArchive(const QString &appPath, const QString &dbPath)
{
    // Both folders are needed; an existing target is left as it is and nothing moves.
    if (appPath.isEmpty() || dbPath.isEmpty())
        return;
    const QString target = QDir(dbPath).filePath(QStringLiteral("KartovexDB.kartovexdb"));
    if (QFileInfo::exists(target))
        return;
    const QString legacy = QDir(appPath).filePath(QStringLiteral("KartovexDB"));
    // isFile, so a folder with the legacy name is not moved.
    if (!QFileInfo(legacy).isFile())
        return;
    // The early version's previous archive goes only once the archive itself
    // has moved: while the move fails, it is still the user's last copy.
    if (FileOps::move(legacy, target) != FileOps::NoError)
        return;
    const QString old = QDir(appPath).filePath(QStringLiteral("KartovexDB.old"));
    if (QFileInfo::exists(old))
        FileOps::remove(old);
}

Result<void> writeFile(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and only replaces `path` on commit().
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) is seen here and not lost
    // in a flush that reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return Error{file.errorString()};
    }
    const QByteArray bytes = text.toUtf8();
    qint64 written = 0;
    // Partial writes are continued until every byte is written; a return of 0 or less stops the
    // loop.
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const Error error{file.errorString()};
            // cancelWriting discards the temporary file, so the existing file stays as it was.
            file.cancelWriting();
            return error;
        }
        written += n;
    }
    // commit() puts the temporary file in place of `path`; if it fails, the old file also remains.
    if (!file.commit())
        return Error{file.errorString()};
    return {};
}

} // namespace Settings
