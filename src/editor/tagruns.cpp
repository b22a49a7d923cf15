#include "editor/tagruns.h"

#include "archive/tagdictionary.h"

namespace TagRuns {

QString renamed(const QString &stored, const QString &oldName, const QString &newName)
{
    const QString replacement = newName.trimmed();
    QString result;
    for (const QString &piece : stored.split(Tags::separator())) {
        if (!result.isEmpty())
            result += Tags::separator();
        result += Tags::sameTag(piece, oldName) ? replacement : piece.trimmed();
    }
    return result;
}

QString without(const QString &stored, const QString &name)
{
    QString result;
    for (const QString &piece : stored.split(Tags::separator())) {
        if (Tags::sameTag(piece, name))
            continue;
        if (!result.isEmpty())
            result += Tags::separator();
        result += piece.trimmed();
    }
    return result;
}

bool carries(const QString &stored, const QString &name)
{
    for (const QString &piece : stored.split(Tags::separator())) {
        if (Tags::sameTag(piece, name))
            return true;
    }
    return false;
}


QVector<bool> checkStates(const QStringList &keys, const QStringList &carried)
{
    QVector<bool> states;
    states.reserve(keys.size());
    for (const QString &key : keys) {
        bool held = false;
        for (const QString &name : carried) {
            if (Tags::sameTag(key, name)) {
                held = true;
                break;
            }
        }
        states.append(held);
    }
    return states;
}

QString appliedText(const QStringList &names, const QVector<bool> &checked)
{
    TagDictionary kept;
    for (int i = 0; i < names.size() && i < checked.size(); ++i) {
        if (checked.at(i))
            kept.add(names.at(i));
    }
    return kept.keys().join(Tags::separator());
}

void NamesOnce::add(const QString &stored)
{
    if (m_storedSeen.contains(stored))
        return;
    m_storedSeen.insert(stored);
    for (const QString &name : Tags::names(stored)) {
        if (!m_namesSeen.contains(name)) {
            m_namesSeen.insert(name);
            m_names.append(name);
        }
    }
}

} // namespace TagRuns
