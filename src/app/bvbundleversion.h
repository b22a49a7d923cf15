#pragma once

#include <QString>

// The application's record of its own version, read once from the bundled
// ":/Info.plist" text. The text is cut at "<key>", not parsed as XML:
//   CFBundleVersion "4.6.0.3.160" or "4.6.0.160" -> ShortVersion "4.6.0",
//     NonRelease "160", FullVersion "4.6.0 (160)", LightVersion "4.6";
//   any other field count -> NonRelease is the whole value and
//     CFBundleShortVersionString fills ShortVersion if nothing did;
//   only CFBundleVersion "4.6.1" -> ShortVersion "4.6", FullVersion "4.6.1";
//   nothing at all -> all empty, LightVersion ".".
class BVBundleVersion
{
public:
    // Reads ":/Info.plist"; a missing resource leaves the texts empty.
    BVBundleVersion();

    // Builds the record from the text of a property list.
    static BVBundleVersion fromText(const QString &plistText);
    // Builds the record from a file; a missing file counts as no text.
    static BVBundleVersion fromFile(const QString &path);

    QString ShortVersion;
    QString FullVersion;
    QString NonRelease;
    QString LightVersion;

private:
    struct FromText {};
    BVBundleVersion(FromText, const QString &plistText);
    void parse(const QString &plistText);
};
