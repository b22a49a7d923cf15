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
constexpr qsizetype kMaxField = 200;

std::mutex g_mutex;

// A field as it may be shown: no control characters, no tab, at most
// kMaxField characters.
QString shown(const QString &field)
{
    QString text;
    for (const QChar c : field.left(kMaxField)) {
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
        lines += (shown(change) + u'\t' + shown(archive) + u'\n').toUtf8();
    const std::lock_guard lock(g_mutex);
    QFile file(QDir(folder).filePath(kFile));
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(lines) == lines.size();
}

QStringList linesOf(const QByteArray &text)
{
    QStringList lines;
    for (const QByteArray &line : text.left(kMaxBytes).split('\n')) {
        if (lines.size() >= kMaxLines)
            break;
        const QString decoded = QString::fromUtf8(line);
        const qsizetype tab = decoded.indexOf(u'\t');
        const QString change = shown(tab < 0 ? decoded : decoded.left(tab));
        if (change.isEmpty())
            continue;
        const QString archive = tab < 0 ? QString() : shown(QFileInfo(decoded.mid(tab + 1).trimmed()).completeBaseName());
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
    for (const QString &line : lines)
        text += QStringLiteral("\r– ") + line;
    return text;
}

} // namespace NotApplied
