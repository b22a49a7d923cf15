/*
 * Appends to and reads back a small text file of changes that were not written, one line per
 * change. note() builds every line from the change and the archive path, joined by a tab, and
 * appends all of them in one write under a mutex. take() reads at most 64 KB under the same mutex,
 * removes the file and passes the bytes to linesOf(). linesOf() keeps up to 20 non-empty changes,
 * each followed by the archive's base name in brackets. message() puts those lines under the
 * translated heading.
 */
#include "archive/notapplied.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace NotApplied {

namespace {

const QString kFile = QStringLiteral("NotApplied.txt");
constexpr qint64 kMaxBytes = 64 * 1024;
constexpr qsizetype kMaxLines = 20;
// A change is a command's words, which name its tags or its archives.
constexpr qsizetype kMaxChange = 500;
// The archive's name as told; the file keeps its whole path, whose last
// part is the name.
constexpr qsizetype kMaxArchive = 200;
constexpr qsizetype kMaxPath = 4096;

std::mutex g_mutex;

// A field as it may be shown: no control characters, no tab, at most
// `most` characters.
QString shown(const QString &field, qsizetype most)
{
    QString text;
    for (const QChar c : field.left(most)) {
        // Tab and newline are control characters, so a field can never split its own line. The cut
        // comes first, so the result may be shorter than `most`.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            text += c;
    }
    return text.trimmed();
}

} // namespace

bool note(const QString &folder, const QString &archive, const QStringList &changes)
{
    if (folder.isEmpty() || changes.isEmpty())
        return false;
    QByteArray lines;
    for (const QString &change : changes)
        lines += (shown(change, kMaxChange) + u'\t' + shown(archive, kMaxPath) + u'\n').toUtf8();
    // The shared lock keeps a note from landing between take's read and its removal of the file.
    const std::lock_guard lock(g_mutex);
    QFile file(QDir(folder).filePath(kFile));
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(lines) == lines.size();
}

QStringList linesOf(const QByteArray &text)
{
    QStringList lines;
    // kMaxLines counts only kept lines, because empty changes are skipped.
    for (const QByteArray &line : text.left(kMaxBytes).split('\n')) {
        if (lines.size() >= kMaxLines)
            break;
        const QString decoded = QString::fromUtf8(line);
        const qsizetype tab = decoded.indexOf(u'\t');
        const QString change = shown(tab < 0 ? decoded : decoded.left(tab), kMaxChange);
        if (change.isEmpty())
            continue;
        // "/a/Maison.kartovexdb" gives completeBaseName "Maison".
        const QString archive =
            tab < 0 ? QString() : shown(QFileInfo(decoded.mid(tab + 1).trimmed()).completeBaseName(), kMaxArchive);
        lines.append(archive.isEmpty() ? change : change + QStringLiteral(" (") + archive + u')');
    }
    return lines;
}

QStringList take(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const std::lock_guard lock(g_mutex);
    QFile file(QDir(folder).filePath(kFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.read(kMaxBytes);
    file.close();
    file.remove();
    return linesOf(text);
}

QString message(const QStringList &lines, const QString &lang)
{
    QString text = Languages::text(Cons_NotAppliedLastTime, lang);
    // Each change starts a new line with a dash.
    for (const QString &line : lines)
        text += QStringLiteral("\r– ") + line;
    return text;
}

} // namespace NotApplied
