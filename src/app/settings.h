#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

#include "platform/result.h"

// The application-wide settings kept in "Configurations.plist": 36 values in
// the file's fixed order. The members carry the names of the keys; their
// initial values are the defaults that hold when the file or a key is missing
// (MainFrame and MainMax come from the screen, see defaultFrame()).
//
// Each part below is the settings of one folder of the window, which holds
// it and is the only one to change it; the others read it through that
// folder's port (settings()). The app's controller reads the file into a
// SettingsValues and hands each owner its part (settingsRead), and gathers
// the parts back to write it.

// The main window's own (mainwindow): its frame, its divider and sliders,
// its captions and the Help menu's message switch.
struct ShellSettings
{
    QRect MainFrame;                  // left, top, width, height of the window
    int MainSepV = 260;               // sidebar width
    bool MainMax = false;             // the window opens zoomed
    bool IconAndText = false;
    int SliderSizeM1 = 128;           // 128..512
    int SliderSizeM2 = 256;           // 212..536
    bool DontDisplayMSG = false;

    bool operator==(const ShellSettings &other) const = default;
};

// The archive controller's (archive): the folder of the archives, the one
// open and the day of the last maintenance pass.
struct ArchiveSettings
{
    bool UseDefaultDBPath = false;
    QString DBPath;                   // the archive folder the user chose (native path)
    QString LastOpenDB;               // file name of the open archive in the archive folder
    QString LastIndexUpdate;          // "yyyy-MM-dd" of the last maintenance pass; empty: never

    bool operator==(const ArchiveSettings &other) const = default;
};

// The document list's (doclist), held by its controls while the window runs.
struct DocListSettings
{
    int DisplayMode = 0;              // 0 table, 1 rows with previews, 2 grid
    QStringList Currency;             // three-letter codes, the first is the default

    bool operator==(const DocListSettings &other) const = default;
};

// The form's (editor).
struct EditorSettings
{
    bool DataAnalysis = true;

    bool operator==(const EditorSettings &other) const = default;
};

// The preview panel's (viewer).
struct ViewerSettings
{
    bool ShowPreview = true;
    bool AutoResizingPreview = true;
    int PreviewSize = 0;              // raised to 18 when applied
    std::array<bool, 5> PreviewOption{true, false, false, false, false};

    bool operator==(const ViewerSettings &other) const = default;
};

// The search field's (search).
struct SearchSettings
{
    bool SearchAll = false;

    bool operator==(const SearchSettings &other) const = default;
};

// The export and print windows' (output).
struct OutputSettings
{
    QString ExportFormat = QStringLiteral("myExport-#SU-#RF-");
    bool AutoFitToPrint = true;

    bool operator==(const OutputSettings &other) const = default;
};

// The synchronisation window's (sync).
struct SyncSettings
{
    QString DBSyncPath;

    bool operator==(const SyncSettings &other) const = default;
};

// The choices of the preferences window (preferences).
struct PreferencesSettings
{
    bool DelFilesInScanFolder = true;
    bool InverseSortDirection = true;
    bool InverseSortDirectionScan = false;
    bool SelectFirstFile = true;
    int RadioTotalItems = 0;          // 0 all records, 1 matches of the search
    int DoubleClickOption = 0;        // 0 display, 1 edit, 2 open in the default application
    int DefaultSort = 1;              // 0 save date, 1 document date, 2 company, 3 reference,
                                      // 4 category, 5 amount
    int DefaultSortScan = 0;          // 0 file name, 1 file date
    int FirstDayOfWeek = 1;           // 0 Sunday, 1 Monday
    bool UseSystemShare = true;
    int MailClient = 0;               // -1 none, 0..2
    bool DisplaySearchList = false;
    QString ScanAppPath;              // native path of the scanner program; empty: none
    QString ScanPath;                 // native path of the scan folder; empty: none

    bool operator==(const PreferencesSettings &other) const = default;
};

// The whole file.
struct SettingsValues : ShellSettings,
                        ArchiveSettings,
                        DocListSettings,
                        EditorSettings,
                        ViewerSettings,
                        SearchSettings,
                        OutputSettings,
                        SyncSettings,
                        PreferencesSettings
{
    bool operator==(const SettingsValues &other) const = default;
};

namespace Settings {

inline constexpr int MinWindowWidth = 1096;
inline constexpr int MinWindowHeight = 680;
inline constexpr int MaxWindowHeight = 32000;
inline constexpr int MinPreviewHeight = 18;

// What the window's folders hold when they are made, before the file is
// read: the defaults, but the frame is the window's minimum size at 0, 0 and no place
// shows the page picture yet (startReading turns the first one on).
SettingsValues beforeReading();

// The defaults put in place before the file is read: MainFrame becomes
// `defaultFrame` and MainMax says whether that is below the window's minimum
// size; element 0 of PreviewOption is set; MainSepV, DisplayMode,
// PreviewSize, DataAnalysis, IconAndText, ExportFormat, AutoFitToPrint,
// RadioTotalItems, DefaultSort, DefaultSortScan, DoubleClickOption,
// DelFilesInScanFolder, InverseSortDirection, InverseSortDirectionScan,
// SelectFirstFile, FirstDayOfWeek, UseSystemShare and MailClient take their
// defaults. The others keep what the window holds.
void startReading(SettingsValues &values, const QRect &defaultFrame);

// The 36 keys in the order the file holds them.
const QStringList &keys();

// The one conversion between Booleans and their stored text:
//   true -> "true", false -> "false";
//   "1", "true", "TRUE", "True" -> true; "", " true", "yes", "0" -> false.
QString checkText(bool value);
bool checkBool(const QString &text);

// The number at the start of a text (sign, digits, one decimal point), cut
// toward zero: "12" -> 12, "-4.9" -> -4, "7px" -> 7, "" -> 0, "true" -> 0.
int leadingNumber(const QString &text);

// The whole file. Lines end with "\n"; values of string elements have "&",
// "<" and ">" escaped so a path or pattern cannot break the key structure.
// `executable` is the program's file name, `fullVersion` the version text of
// the comment line.
QString text(const SettingsValues &values, const QString &executable, const QString &fullVersion);

// One entry of a read file: the index of its key in keys() and its value
// handled as text (a number as its digits, true/false as words, a string
// unescaped). Entries whose key is unknown are left out.
struct Entry
{
    int key = -1;
    QString value;
};
QList<Entry> entries(const QString &fileText);

// Applies one entry with its conversion and limits, as the file's reader
// does for each entry in file order. `Currency` adds the new codes to the
// list (each three-letter code once, compared ignoring case). Numbers out of
// the range the program can use fall back to the key's default.
void apply(SettingsValues &values, const Entry &entry);

// Reads a whole file text into values that hold the defaults beforehand.
void read(SettingsValues &values, const QString &fileText);

// The default frame for a screen's available area: 100 pixels narrower and
// lower than the area's right and bottom distances from the origin, centred
// in it. The window opens zoomed when that frame is smaller than its minimum.
QRect defaultFrame(const QRect &available);
bool defaultMaximised(const QRect &frame);

// A stored frame fits a screen when its top-left lies inside the screen's
// available area and its size is within it.
bool frameFits(const QRect &frame, const QList<QRect> &availableAreas);
// Where the window opens: the stored frame when it fits a screen; the
// default frame when its top-left lies on no screen (the window would open
// out of reach); otherwise the stored size at the window's current place.
QRect placedFrame(const QRect &stored, const QRect &fallback, const QPoint &current,
                  const QList<QRect> &availableAreas);

// The scanner program used when none is set: the first of "simple-scan" and
// "xsane" found on PATH; empty when neither is installed.
QString defaultScannerApp();

// Moves an archive kept by an early version in the application folder
// ("KartovexDB", without extension) into the archive folder as
// "KartovexDB.kartovexdb" unless that file exists there already; then a
// "KartovexDB.old" of the application folder is deleted. Reports nothing.
void migrateLegacyArchive(const QString &appPath, const QString &dbPath);

// Writes the file atomically: on failure the old file stays and the error
// tells why.
Result<void> writeFile(const QString &path, const QString &text);

} // namespace Settings
