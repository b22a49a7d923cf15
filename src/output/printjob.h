#pragma once

#include <QString>
#include <QStringList>

// Printing through the system's print command: the stored page setup
// ("PrintSetup.plist" in the application folder) and the arguments of `lp`.
namespace PrintJob {

QString printerKey();     // "com.apple.print.PageFormat.FormattingPrinter"
QString paperKey();       // "PMPPDPaperCodeName"
QString orientationKey(); // "com.apple.print.PageFormat.PMOrientation": "1" portrait, "2" landscape
QString scalingKey();     // "com.apple.print.PageFormat.PMScaling": a factor, "1" for 100 %

// The value of a key in a page-setup text: the first line that, trimmed,
// is "<key>" + key + "</key>" (letter case ignored) and is directly
// followed by a value line, a line that trimmed begins with "<string>",
// "<integer>" or "<real>". The value is what lies between that line's first
// and second ">", cut before a "</" and trimmed; entities stay as written.
//   "<key>K</key>\n<string>Office_Laser</string>"    -> "Office_Laser"
//   "  <KEY>k</KEY>\r\n\t<integer> 2 </integer>\r\n" -> "2"
//   "<key>K</key>\n<dict>\n...<key>K</key>\n<string>B</string>" -> "B"
//   "<key>K</key>\n<string/>"  -> ""   (no value line)
//   "<key>K</key>\n\n<string>A</string>" -> ""   "...<key>K</key>" (last line) -> ""
QString SubReadXMLKey(const QString &text, const QString &key);

// The four values printing uses, each "" when the text has none.
struct PageSetup
{
    QString printer;
    QString paper;
    QString orientation;
    QString scaling;
};
PageSetup readPageSetup(const QString &text);

// The text the page-setup dialog stores: a property list in XML whose four
// keys each stand on a key line directly followed by a value line, values
// written as they are (SubReadXMLKey gives them back unchanged).
QString pageSetupText(const PageSetup &setup);

// The page-setup file of an application folder ("" when there is none).
QString setupFilePath(const QString &appFolder);
// Its whole text; "" when it does not exist or cannot be read.
QString readSetupFile(const QString &path);

// A printer's name as the window shows it: every "_" a blank.
//   "Office_Laser" -> "Office Laser"
QString printerCaption(const QString &printer);

// The scale in percent for `-o scaling`, rounded to a whole number; "" when
// the value is "1" exactly, or reads as no positive number.
//   "1" -> ""   "1.0" -> "100"   "0.9" -> "90"   "1.25" -> "125"   "" -> ""   "x" -> ""
QString scalePercent(const QString &scaling);
// A scale in percent as the page setup stores it: 100 -> "1", 90 -> "0.9", 125 -> "1.25".
QString scalingFactor(int percent);

// The options of every `lp` command of a run, one option per element, in
// this order: printer ("-d", name as stored, underscores kept; left out when
// empty), paper ("-o", "media=" + name; left out when empty), orientation
// ("-o", "orientation-requested=3" for "1", "=4" for "2"; none for any other
// value), scale ("-o", "scaling=" + percent, see scalePercent), fitting
// ("-o", "fitplot" when asked).
//   {"Office_Laser", "A4", "2", "1"}, fit -> -d Office_Laser -o media=A4
//                                          -o orientation-requested=4 -o fitplot
QStringList lpOptions(const PageSetup &setup, bool fit);
// The arguments of one `lp` command: the options, then the copy's path as
// one argument, whatever blanks, quotes or "$" it holds.
QStringList lpArguments(const QStringList &options, const QString &path);

} // namespace PrintJob
