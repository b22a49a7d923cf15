#pragma once

#include <QString>

#include "kit/languages.h"

// The texts that tell the user that records were changed elsewhere (by
// another copy of the program on the same archive file) since a form, the
// list or the tag window read them, and ask what to do.
namespace SaveQuestions {

QString changedTitle();
// The form's record, or one merged into it: Yes overwrites, No reloads,
// Cancel goes back to the form.
QString changedFormText();
// `count` records of a batch change were left as they were: Yes changes them
// anyway, No leaves them.
QString changedBatchText(qsizetype count);

inline constexpr Languages::Text Cons_ChangedElsewhere{u"Main.Cons_ChangedElsewhere", u"Modifié ailleurs"};
inline constexpr Languages::Text Cons_ChangedElsewhereForm{u"Main.Cons_ChangedElsewhereForm",
    u"Ce document a été modifié ailleurs depuis l'ouverture de ce formulaire : par une autre copie du programme "
    u"ouverte sur la même base de données (un autre compte ou un autre ordinateur). Rien n'a été "
    u"enregistré.\r\rOui : enregistrer vos modifications à la place des siennes.\rNon : recharger le document "
    u"tel qu'il est enregistré maintenant (vos modifications sont abandonnées).\rAnnuler : revenir au "
    u"formulaire."};
inline constexpr Languages::Text Cons_ChangedElsewhereBatch{u"Main.Cons_ChangedElsewhereBatch",
    u"Depuis leur affichage, une autre copie du programme ouverte sur la même base de données (un autre compte "
    u"ou un autre ordinateur) a modifié ou supprimé $$ des documents choisis. Ceux-ci n'ont pas été "
    u"changés.\r\rOui : les changer quand même.\rNon : les laisser et afficher ce qu'ils sont maintenant."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ChangedElsewhere, Cons_ChangedElsewhereForm,
    Cons_ChangedElsewhereBatch};

} // namespace SaveQuestions
