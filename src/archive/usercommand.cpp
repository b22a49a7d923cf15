/*
 * Builds the words that name a user's command over records when it was cut short. Each factory
 * sets the kind, the record count and the names carried. text() picks the sentence for the kind
 * and passes each name through shownName, so the name is on one line, bounded and quoted. It then
 * puts the record count before the other details. Commands whose records are counted by the run
 * share an atomic counter that starts at -1. text() reads that counter at the moment it is called.
 */
#include "archive/usercommand.h"

namespace {

// Shown length of one name, the "…" included, in UTF-16 units.
constexpr qsizetype kNameChars = 40;
// How many names a list shows before counting the rest.
constexpr qsizetype kNamesShown = 3;

// The placeholders of `text` filled in one pass, so that a name holding
// "$$" or "%%" stays as it is:
//   fill("$$ : %%", "a %%", "b") -> "a %% : b"
QString fill(const QString &text, const QString &first, const QString &second = {})
{
    QString filled;
    // Each marker is two units, so ++at skips its second unit. A lone "$" or "%" is copied as it
    // stands.
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QStringView rest = QStringView(text).mid(at);
        if (rest.startsWith(u"$$")) {
            filled += first;
            ++at;
        } else if (rest.startsWith(u"%%")) {
            filled += second;
            ++at;
        } else {
            filled += text.at(at);
        }
    }
    return filled;
}

// A name as the words show it: one line of plain text, bounded. A control
// character (a line break) parts words; a format one (a change of writing
// direction) goes.
QString shownName(const QString &name, const QString &lang)
{
    QString text;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            text += u' ';
        else if (c.category() != QChar::Other_Format)
            text += c;
    }
    // simplified collapses the spaces left by control characters and trims both ends.
    text = text.simplified();
    if (text.size() > kNameChars) {
        // Never half of a character written in two units.
        const qsizetype keep = text.at(kNameChars - 2).isHighSurrogate() ? kNameChars - 2 : kNameChars - 1;
        text = text.left(keep) + QChar(0x2026);
    }
    return fill(Languages::text(UserCommand::Cons_Name, lang), text);
}

QString shownNames(const QStringList &names, const QString &lang)
{
    QStringList shown;
    for (const QString &name : names.mid(0, kNamesShown))
        shown << shownName(name, lang);
    const QString list = shown.join(QStringLiteral(", "));
    // For example, 5 names show the first three and give more = 2, so the result is "« a », « b »,
    // « c » et 2 autres".
    const qsizetype more = names.size() - kNamesShown;
    if (more <= 0)
        return list;
    if (more == 1)
        return fill(Languages::text(UserCommand::Cons_OneMoreName, lang), list);
    return fill(Languages::text(UserCommand::Cons_MoreNames, lang), list, QString::number(more));
}

QString recordsText(qint64 records, const QString &lang)
{
    // The singular wording is used only for exactly one record. Zero takes the plural template.
    if (records == 1)
        return Languages::text(UserCommand::Cons_OneRecord, lang);
    return fill(Languages::text(UserCommand::Cons_Records, lang), QString::number(records));
}

} // namespace

UserCommand UserCommand::setTags(qint64 records, const QStringList &added, const QStringList &removed)
{
    UserCommand command(Kind::Tags, records);
    command.m_added = added;
    command.m_removed = removed;
    return command;
}

UserCommand UserCommand::renameTag(const QString &from, const QString &to)
{
    UserCommand command(Kind::RenameTag, -1);
    // Held by shared_ptr, so copies of the command read the same counter the run writes. It stays
    // -1 until the run has counted.
    command.m_found = std::make_shared<std::atomic<qint64>>(-1);
    command.m_name = from;
    command.m_other = to;
    return command;
}

UserCommand UserCommand::deleteTag(const QString &name)
{
    UserCommand command(Kind::DeleteTag, -1);
    command.m_found = std::make_shared<std::atomic<qint64>>(-1);
    command.m_name = name;
    return command;
}

UserCommand UserCommand::setCategory(qint64 records, const QString &name)
{
    UserCommand command(Kind::Category, records);
    command.m_name = name;
    return command;
}

UserCommand UserCommand::toFolder(qint64 records, const QString &folder)
{
    UserCommand command(Kind::Folder, records);
    command.m_name = folder;
    return command;
}

UserCommand UserCommand::toTrash(qint64 records) { return UserCommand(Kind::ToTrash, records); }

UserCommand UserCommand::fromTrash(qint64 records) { return UserCommand(Kind::FromTrash, records); }

UserCommand UserCommand::deleteForGood(qint64 records) { return UserCommand(Kind::DeleteForGood, records); }

UserCommand UserCommand::emptyTrash()
{
    UserCommand command(Kind::EmptyTrash, -1);
    command.m_found = std::make_shared<std::atomic<qint64>>(-1);
    return command;
}

UserCommand UserCommand::copyTo(qint64 records, const QString &archive)
{
    UserCommand command(Kind::CopyTo, records);
    command.m_name = archive;
    return command;
}

UserCommand UserCommand::sync(qint64 records, const QString &from, const QString &to)
{
    UserCommand command(Kind::Sync, records);
    command.m_name = from;
    command.m_other = to;
    return command;
}

QString UserCommand::text(const QString &lang) const
{
    const auto text = [&lang](const Languages::Text &entry) { return Languages::text(entry, lang); };
    // The caption and the quoted name are joined by one space.
    const auto named = [&](const Languages::Text &caption) { return text(caption) + u' ' + shownName(m_name, lang); };
    QString command;
    QStringList details;
    switch (m_kind) {
    case Kind::Tags:
        command = text(Languages::Cons_TagsSelection);
        if (!m_added.isEmpty())
            details << fill(text(Cons_AddTags), shownNames(m_added, lang));
        if (!m_removed.isEmpty())
            details << fill(text(Cons_RemoveTags), shownNames(m_removed, lang));
        break;
    case Kind::RenameTag:
        command = fill(text(Cons_RenameTag), shownName(m_name, lang), shownName(m_other, lang));
        break;
    case Kind::DeleteTag:
        command = fill(text(Cons_DeleteTag), shownName(m_name, lang));
        break;
    case Kind::Category:
        // An empty name selects the wording for removing the category.
        command = m_name.isEmpty() ? text(Languages::Cons_DelCategory) : named(Languages::Cons_Category);
        break;
    case Kind::Folder:
        command = named(Languages::Cons_MoveToFolder);
        break;
    case Kind::ToTrash:
        command = text(Cons_ToTrash);
        break;
    case Kind::FromTrash:
        command = text(Languages::Cons_RecoverTrash);
        break;
    case Kind::DeleteForGood:
        command = text(Languages::Cons_DelFromTrash);
        break;
    case Kind::EmptyTrash:
        command = text(Languages::Cons_EmptyTrash);
        break;
    case Kind::CopyTo:
        command = named(Languages::Cons_CopyTo);
        break;
    case Kind::Sync:
        command = fill(text(Cons_Sync), shownName(m_name, lang), shownName(m_other, lang));
        break;
    }
    // A counter, when present, takes the place of m_records. A count of -1 leaves the count out,
    // as in emptyTrash before the run counts: "Vider la corbeille".
    const qint64 records = m_found ? m_found->load() : m_records;
    if (records >= 0)
        details.prepend(recordsText(records, lang));
    if (details.isEmpty())
        return command;
    // The record count leads the details, and all details are joined by ", " after the command.
    return fill(text(Cons_Details), command, details.join(QStringLiteral(", ")));
}
