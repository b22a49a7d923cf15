/*
 * Turns a page's type name or leading bytes into a file extension, and picks a free path in a
 * folder for writing a page file. Both extension lookups go through one token table, and the data
 * guess passes its sniffed type back through that table. Choosing a path first deletes any file
 * already there, and only adds numbered suffixes when that file remains.
 */
#include "intake/docnames.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include "app/bvmodule.h"
#include "platform/fileops.h"

namespace {

using Token = std::pair<const char *, const char *>;

QString firstTokenExtension(const QString &text, std::initializer_list<Token> tokens)
{
    // Tokens are tried in list order and the first hit wins, so "image/pict" matches "pic" and
    // gives ".pct".
    for (const auto &[token, extension] : tokens) {
        if (text.contains(QLatin1String(token), Qt::CaseInsensitive))
            return QString::fromLatin1(extension);
    }
    return {};
}

} // namespace

namespace DocNames {

QString extension(const QString &typeName)
{
    return firstTokenExtension(typeName, {{"jpeg", ".jpg"},
                                          {"png", ".png"},
                                          {"gif", ".gif"},
                                          {"tif", ".tif"},
                                          {"pic", ".pct"},
                                          {"pdf", ".pdf"},
                                          {"bmp", ".bmp"}});
}

QString findExtension(const QByteArray &data)
{
    // Through the type sniffing, so a guessed type and its extension always agree.
    return extension(BVModule::SubFileType(data.left(25)));
}

QString pageExtension(const QString &typeName, const QByteArray &data)
{
    const QString byType = extension(typeName);
    // A type name with no known token falls back to guessing from the data.
    return byType.isEmpty() ? findExtension(data) : byType;
}

QString checkFileName(const QString &folder, const QString &name)
{
    const QString base = FileOps::safeBaseName(name);
    if (base.isEmpty())
        return {};
    const QDir dir(folder);
    // True when the path is now free, either because nothing was there or because the delete
    // worked.
    const auto cleared = [](const QString &path) {
        if (QFileInfo::exists(path))
            BVModule::SHdelete(path);
        return !QFileInfo::exists(path);
    };

    const QString target = dir.filePath(base);
    if (cleared(target))
        return target;

    // For "File_7.pdf" (10 characters) the split is at 6, giving stem "File_7_" and tail ".pdf",
    // so the candidates are File_7_1.pdf, File_7_2.pdf and so on. For "abc" the split is at 3, so
    // the candidates are "abc_1" and so on.
    const qsizetype split = base.size() >= 4 ? base.size() - 4 : base.size();
    const QString stem = base.left(split) + u'_';
    const QString tail = base.mid(split);
    // Each candidate is a new name and a folder holds finitely many, so this ends.
    for (qint64 n = 1;; ++n) {
        const QString candidate = dir.filePath(stem + QString::number(n) + tail);
        if (cleared(candidate))
            return candidate;
    }
}

} // namespace DocNames
