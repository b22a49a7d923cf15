#include "editor/savequestions.h"

#include "kit/languages.h"

namespace SaveQuestions {

QString changedTitle()
{
    return Languages::text(QStringLiteral("Main.Cons_ChangedElsewhere"), QStringLiteral("Modifié ailleurs"));
}

QString changedFormText()
{
    return Languages::text(
        QStringLiteral("Main.Cons_ChangedElsewhereForm"),
        QStringLiteral("Ce document a été modifié ailleurs depuis l'ouverture de ce formulaire : par une autre "
                       "copie du programme ouverte sur la même base de données (un autre compte ou un autre "
                       "ordinateur). Rien n'a été enregistré.\r\rOui : enregistrer vos modifications à la place des "
                       "siennes.\rNon : recharger le document tel qu'il est enregistré maintenant (vos modifications "
                       "sont abandonnées).\rAnnuler : revenir au formulaire."));
}

QString changedBatchText(qsizetype count)
{
    return Languages::fillFirst(
        Languages::text(QStringLiteral("Main.Cons_ChangedElsewhereBatch"),
                        QStringLiteral("Depuis leur affichage, une autre copie du programme ouverte sur la même base de "
                                       "données (un autre compte ou un autre ordinateur) a modifié ou supprimé $$ des "
                                       "documents choisis. Ceux-ci n'ont pas été changés.\r\rOui : les changer quand "
                                       "même.\rNon : les laisser et afficher ce qu'ils sont maintenant.")),
        u"$$", QString::number(count));
}

} // namespace SaveQuestions
