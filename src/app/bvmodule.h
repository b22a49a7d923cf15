#pragma once

#include <QByteArray>
#include <QImage>
#include <QLocale>
#include <QString>

// Process-wide flags and the small helpers many subsystems share. Its
// drawing helpers (DrawRetina, DrawRetinaPic, IsZoomed) need the interface
// toolkit and are in kit/bvmodule_draw.h.
namespace BVModule {

// Title-bar backgrounds for the light and dark appearance, set at start-up.
inline QImage picTitleBkg;
inline QImage picTitleBkgDark;

// The one folding of text for search; both sides of every comparison go
// through it exactly once. Steps, in this order:
//   1. lower-case everything;
//   2. replace, pair after pair: ae>a oe>o ue>u æ>a œ>o à>a â>a å>a ä>a ç>c
//      é>e è>e ê>e ë>e î>i ï>i ì>i ñ>n ö>o ô>o õ>o ü>u û>u ù>u ÿ>y;
//   3. drop every apostrophe and single quote: ' ’ ‘ ‚ ‛ ʼ;
//   4. make every double quote and guillemet a plain one: “ ” „ ‟ « » ‹ › > ";
//   5. make every dash and the minus sign a hyphen: ‐ ‑ ‒ – — ― − > -;
//   6. drop every combining diaeresis U+0308.
// No trimming, no normal form. The order matters and folding is not
// idempotent, so fold each text once:
//   "Müller", "Mueller" -> "muller"    "Noël" -> "noel"   "Noel" -> "nol"
//   "ÀÉ" -> "ae"   "AE" -> "a"   "queue" -> "quu"   "São" -> "são"
//   "l'été" -> "lete"   "l’avion" -> "lavion"   "''" -> ""
//   "«Prix» – 12" -> "\"prix\" - 12"
// The result never holds U+0027; "%" and "_" pass unchanged. Archives made
// before steps 3 (beyond ') to 5 keep those marks in their stored texts; see
// SearchMatch for the comparison with them.
QString SubStringReplace(const QString &text);

// Names the file type of a stored page from its first bytes (callers pass
// the first 25). The first letter group found anywhere, ignoring case, in
// this order decides: "png" image/png, "gif" image/gif, "tif" image/tiff,
// "pic" image/pict, "pdf" application/pdf, "bm" image/x-bmp. A TIFF header
// ("II*\0" / "MM\0*") without any of them is image/tiff; everything else,
// the empty text included, is image/jpeg.
QString SubFileType(const QByteArray &firstBytes);

// The separator of the short date format (Forms::shortDateFormat): 12
// December of the year 12 is formatted and its first character that is
// neither a digit (of any script) nor a direction mark returned ("12.12.12"
// -> ".", "12/12/0012" -> "/", "0012-12-12" -> "-", C -> "/"); empty when
// all are digits.
QString GetDateSep(const QLocale &locale = QLocale());

// Deletes a file. An empty path does nothing; a file that cannot be deleted
// stays and nothing is reported. The path is used as it is: never a shell.
void SHdelete(const QString &path);

} // namespace BVModule
