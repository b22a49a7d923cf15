#pragma once

#include "kit/languages.h"

// The record form's messages: its save refused or failed, its record's
// fields and pages that could not be loaded.
namespace FormTexts {

inline constexpr Languages::Text Cons_RecordGone{u"Main.Cons_RecordGone",
    u"Ce document n'existe plus dans la base de données : il a été supprimé entre-temps. Vos modifications n'ont "
    u"pas été enregistrées ; elles restent dans le formulaire."};
inline constexpr Languages::Text Cons_ArchiveUnreachable{u"Main.Cons_ArchiveUnreachable",
    u"La base de données est introuvable : son dossier a été déplacé ou renommé, ou son disque n'est plus "
    u"branché. Rien n'a été enregistré ; vos modifications restent dans le formulaire. Remettez le dossier en "
    u"place, puis enregistrez de nouveau."};
inline constexpr Languages::Text Cons_Saving{u"Main.Cons_Saving", u"Enregistrement…"};
inline constexpr Languages::Text Cons_UnreadAmount{u"Main.Cons_UnreadAmount",
    u"$$ : le montant « ## » se lit de plus d'une façon, ou ne se lit pas comme un nombre. Écrivez-le par "
    u"exemple %%."};
inline constexpr Languages::Text Cons_UnreadDate{u"Main.Cons_UnreadDate",
    u"$$ : la date « ## » ne peut pas être lue. Écrivez-la par exemple %%."};
inline constexpr Languages::Text Cons_UnreadTitle{u"Main.Cons_UnreadTitle", u"Ce document n'a pas été enregistré."};
inline constexpr Languages::Text Cons_FieldTooLongTitle{u"Main.Cons_FieldTooLongTitle",
    u"Texte trop long pour être modifié"};
// The pages of a record opened for editing could not all be read from the
// archive or written to the caches folder.
inline constexpr Languages::Text Cons_PagesNotListed{u"Main.Cons_PagesNotListed",
    u"Les pages de ce document n'ont pas pu être préparées pour le formulaire : il n'est pas ouvert pour "
    u"modification, et rien n'a été changé."};
inline constexpr Languages::Text Cons_FieldTooLong{u"Main.Cons_FieldTooLong",
    u"$$ : ce texte a plus de ## caractères, plus que le formulaire ne peut en modifier. Seul son début est "
    u"affiché ; il ne peut pas être modifié ici, et il reste entier à l'enregistrement."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_RecordGone, Cons_ArchiveUnreachable, Cons_Saving,
    Cons_UnreadAmount, Cons_UnreadDate, Cons_UnreadTitle, Cons_FieldTooLongTitle, Cons_PagesNotListed,
    Cons_FieldTooLong};

} // namespace FormTexts
