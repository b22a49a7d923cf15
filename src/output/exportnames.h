#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Names of exported files: the base name of each naming option, the tokens
// of the user's own pattern, the serial part and the example the export
// window shows under the pattern. Pure functions.
namespace ExportNames {

// The five naming options of the export window, in their order.
enum NameOption { ByCompany = 0, ByReference = 1, ByStoredName = 2, ByFolderName = 3, ByPattern = 4 };

// A text made safe inside a file name: every double quote, "/", "\" and ":"
// becomes "_"; nothing else changes.
//   "A/B:C" -> "A_B_C"   "a\"b\\c" -> "a_b_c"   "a|b*c?" -> "a|b*c?"
QString subFileName(const QString &text);

// The longest name of one file or folder, in bytes of UTF-8 (Linux's NAME_MAX).
constexpr int MaxNameBytes = 255;

// The name of a folder made for the export: subFileName, and "", "." and
// ".." become "_", so the folder always lies inside the chosen one; as in
// fileName, it is never hidden and fits maxBytes.
//   "Factures" -> "Factures"   "../x" -> "_._x"   ".." -> "_"   "" -> "_"
QString folderName(const QString &name, int maxBytes = MaxNameBytes);

// The name of an exported file: the base name, then the serial part and the
// extension, which always stay whole. A base name too long for maxBytes of
// UTF-8 is cut after its last whole character that fits (an accent is never
// parted from its letter); a name that would begin with "." (hidden) begins
// with "_" instead.
//   ("Garage", "_00001", ".pdf") -> "Garage_00001.pdf"
//   (".", "_00002", ".pdf") -> "__00002.pdf"   ("..", "_00002", ".pdf") -> "_._00002.pdf"
//   (300 x "é", "_00001", ".pdf") -> 122 x "é" + "_00001.pdf" (254 bytes)
QString fileName(const QString &base, const QString &serial, const QString &extension,
                 int maxBytes = MaxNameBytes);

// The stored file name of a page as a name part: "Export" when it is blank,
// else subFileName of it, untrimmed, its extension kept.
//   "facture.pdf" -> "facture.pdf"   "  " -> "Export"   "a/b.pdf" -> "a_b.pdf"
QString storedName(const QString &fileName);

// What the tokens of a pattern stand for. Tokens are found in capitals only,
// the way the window's caption shows them.
struct PatternValues
{
    QString company;      // #SU
    QString reference;    // #RF
    QString file;         // #FN
    QString folder;       // #FO
    std::optional<QDate> date; // #DD #MM #YYYY #YY; none: the tokens lose their "#"
};

// Every token replaced at each occurrence, in the order #SU #RF #FN #FO #DD
// #MM #YYYY #YY, each on the result of the one before (so "#YYYY" is never
// read as "#YY" + "YY"). Values go in as they are.
//   "#YYYY#MM#DD-#YY" on 5 March 2023 -> "20230305-23"
//   "#YYY" on 5 March 2023 -> "23Y"
//   "#YYYY#MM#DD-#YY" without a date -> "YYYYMMDD-YY"
QString expandPattern(const QString &pattern, const PatternValues &values);

// What a record and one of its pages give the naming.
struct PageValues
{
    QString folderCode;      // Item.Typ
    QString company;         // Item.Name
    QString reference;       // Item.Info
    std::optional<QDate> date; // Item.ItemDate as stored; none when it is no date
    QString storedFileName;  // Scan.FileName
};

// The base name of a page under an option; `folderText` is the display name
// of the record's folder (the window's folder name for its code).
//   ByCompany, company "A/B" -> "A_B"       ByCompany, company "" -> ""
//   ByStoredName, "facture.pdf" -> "facture.pdf"
//   ByFolderName, folder "Factures" -> "Factures"
//   ByPattern "myExport-#SU-#RF-" -> "myExport-Garage-F12-"
QString baseName(NameOption option, const PageValues &page, const QString &folderText, const QString &pattern);

// The serial part after the base name: "_" and at least five digits, or the
// digits alone under the pattern option.
//   (1, false) -> "_00001"   (1, true) -> "00001"   (123456, false) -> "_123456"
QString serialPart(qint64 number, bool pattern);

// The example the window shows for a pattern, and whether it may be exported.
struct Example
{
    QString text;
    bool exportable = false;
};
// The pattern expanded with the captions and today's date, between "(" and
// "00001.pdf)"; a blank expansion gives "(_00001.pdf)" and is not exportable.
//   "#FO-#FN" with the French words -> "(Dossier-Fichier00001.pdf)"
Example example(const QString &pattern, const QString &companyCaption, const QString &referenceCaption,
                const QString &fileWord, const QString &folderWord, const QDate &today);

} // namespace ExportNames
