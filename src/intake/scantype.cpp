/*
 * Holds the fixed table of accepted document types and derives everything else from it: a path's
 * type from its extension, the acceptance test, the joined type list and the file dialog filter.
 * The order of the table sets the order of All and of the dialog entries.
 */
#include "intake/scantype.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Fills only the four carried fields; every other field keeps its declared default.
FileType make(const char *name, const char *extensions, const char *macType, const char *macCreator)
{
    FileType t;
    t.Name = QString::fromLatin1(name);
    t.Extensions = QString::fromLatin1(extensions);
    t.MacType = QString::fromLatin1(macType);
    t.MacCreator = QString::fromLatin1(macCreator);
    return t;
}

const QList<FileType> &table()
{
    // The table is built once, on the first call, and the returned reference stays valid for the
    // rest of the program.
    static const QList<FileType> t = {
        make("image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw"),
        make("image/png", ".png", "PNGf", "ogle"),
        make("image/tiff", ".jfx;.tif;.tiff", "TIFF", "????"),
        make("image/pict", ".pict;.pic;.pct", "PICT", "ttxt"),
        make("image/gif", ".gif", "GIFf", "prvw"),
        make("image/x-bmp", ".bmp;.dib", "BMPf", "ogle"),
        make("application/pdf", ".pdf", "PDF ", "prvw"),
    };
    return t;
}

QString patterns(const FileType &t)
{
    QStringList out;
    // ".jfif;.jpe" becomes "*.jfif *.jpe".
    for (const QString &ext : t.Extensions.split(u';', Qt::SkipEmptyParts))
        out << u'*' + ext;
    return out.join(u' ');
}

} // namespace

namespace ScanType {

const QList<FileType> &types() { return table(); }

QString All()
{
    QString all;
    for (const FileType &t : table())
        all += t.Name + u';';
    return all;
}

QString typeName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    // The extension keeps its dot and starts at the last one: "a.tar.pdf" gives ".pdf", "x." gives
    // ".", which no type claims, and a name that is just ".pdf" matches.
    const QString ext = name.mid(dot);
    // The first type in table order that lists the extension is the one returned.
    for (const FileType &t : table()) {
        for (const QString &candidate : t.Extensions.split(u';', Qt::SkipEmptyParts)) {
            if (candidate.compare(ext, Qt::CaseInsensitive) == 0)
                return t.Name;
        }
    }
    return {};
}

bool accepts(const QString &path)
{
    // The table is the only registry, so every type name found is one of the seven.
    return !typeName(path).isEmpty();
}

QString dialogFilter()
{
    QStringList all;
    QStringList entries;
    for (const FileType &t : table()) {
        all << patterns(t);
        entries << QStringLiteral("%1 (%2)").arg(t.Name, patterns(t));
    }
    // It is prepended after the loop so that the combined entry comes first.
    entries.prepend(QStringLiteral("Documents (%1)").arg(all.join(u' ')));
    return entries.join(QStringLiteral(";;"));
}

} // namespace ScanType
