#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "kit/languages.h"

// A command the user gave over records, as the user is told of it when a
// close or a quit cut it short (ArchiveSession::takeUnsaved, NotApplied):
// the command as the window names it, its number of records and the names
// it carries. Made where the command is given; text() is the one place its
// words are made, in the interface language:
//   setTags(3, {"urgent"}, {"2023"}) -> "Sélection des tags : 3 fiches, ajouter « urgent », retirer « 2023 »"
//   setCategory(2, "Auto")           -> "Catégorie « Auto » : 2 fiches"
//   setCategory(2, "")               -> "Supprimer la catégorie : 2 fiches"
//   toFolder(1, "Factures")          -> "Déplacer les éléments sélectionnés dans « Factures » : 1 fiche"
//   emptyTrash(), 100001 found       -> "Vider la corbeille : 100001 fiches"
//   emptyTrash(), none found yet     -> "Vider la corbeille"
//   deleteTag("auto"), 3 found       -> "Supprimer le tag « auto » : 3 fiches"
//   sync(40, "Maison", "Bureau")     -> "Synchroniser « Maison » vers « Bureau » : 40 fiches"
// Names come from an archive or the user: shown as plain text on one line
// (a control character becomes a space, a format one goes), each cut at 40
// characters ("…" marks the cut), a list naming three and counting the
// others ("« a », « b », « c » et 2 autres"). The words stay within 500
// characters, which NotApplied keeps whole.
class UserCommand
{
public:
    static UserCommand setTags(qint64 records, const QStringList &added, const QStringList &removed);
    // Their records are those the run finds carrying the tag (found()).
    static UserCommand renameTag(const QString &from, const QString &to);
    static UserCommand deleteTag(const QString &name);
    // An empty name: the category removed.
    static UserCommand setCategory(qint64 records, const QString &name);
    static UserCommand toFolder(qint64 records, const QString &folder);
    static UserCommand toTrash(qint64 records);
    static UserCommand fromTrash(qint64 records);
    static UserCommand deleteForGood(qint64 records);
    // Its records are those the run finds in the trash (found()).
    static UserCommand emptyTrash();
    static UserCommand copyTo(qint64 records, const QString &archive);
    static UserCommand sync(qint64 records, const QString &from, const QString &to);

    // Where a run that finds its records as it goes counts them, from its
    // own thread; its words name them once it has. Null for a command given
    // on known records.
    std::atomic<qint64> *found() const { return m_found.get(); }

    QString text(const QString &lang = {}) const;

    // The words of the lines above, for the checks of the translation tables.
    static constexpr Languages::Text Cons_Details{u"Main.Cons_CutDetails", u"$$ : %%"};
    static constexpr Languages::Text Cons_Records{u"Main.Cons_CutRecords", u"$$ fiches"};
    static constexpr Languages::Text Cons_OneRecord{u"Main.Cons_CutOneRecord", u"1 fiche"};
    static constexpr Languages::Text Cons_Name{u"Main.Cons_CutName", u"« $$ »"};
    static constexpr Languages::Text Cons_MoreNames{u"Main.Cons_CutMoreNames", u"$$ et %% autres"};
    static constexpr Languages::Text Cons_OneMoreName{u"Main.Cons_CutOneMoreName", u"$$ et 1 autre"};
    static constexpr Languages::Text Cons_AddTags{u"Main.Cons_CutAddTags", u"ajouter $$"};
    static constexpr Languages::Text Cons_RemoveTags{u"Main.Cons_CutRemoveTags", u"retirer $$"};
    static constexpr Languages::Text Cons_RenameTag{u"Main.Cons_CutRenameTag", u"Renommer le tag $$ en %%"};
    static constexpr Languages::Text Cons_DeleteTag{u"Main.Cons_CutDeleteTag", u"Supprimer le tag $$"};
    static constexpr Languages::Text Cons_ToTrash{u"Main.Cons_CutToTrash", u"Supprimer (dans la corbeille)"};
    static constexpr Languages::Text Cons_Sync{u"Main.Cons_CutSync", u"Synchroniser $$ vers %%"};
    static constexpr Languages::Text Texts[] = {Cons_Details, Cons_Records, Cons_OneRecord, Cons_Name,
        Cons_MoreNames, Cons_OneMoreName, Cons_AddTags, Cons_RemoveTags, Cons_RenameTag, Cons_DeleteTag, Cons_ToTrash, Cons_Sync};

private:
    enum class Kind { Tags, RenameTag, DeleteTag, Category, Folder, ToTrash, FromTrash, DeleteForGood, EmptyTrash,
                      CopyTo, Sync };
    UserCommand(Kind kind, qint64 records) : m_kind(kind), m_records(records) {}

    Kind m_kind;
    // -1: not known (a run that finds its records counts them in m_found).
    qint64 m_records;
    QStringList m_added;
    QStringList m_removed;
    QString m_name;
    QString m_other;
    std::shared_ptr<std::atomic<qint64>> m_found;
};
