#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "archive/usercommand.h"

namespace {

// Each command is told as the window names it, with its records and the
// names it carries.
TEST(UserCommand, EachCommandIsToldAsGivenWithItsRecords)
{
    const struct
    {
        const char *name;
        UserCommand command;
        QString words;
    } cases[] = {
        {"tags", UserCommand::setTags(3, {"urgent", "à voir"}, {"2023"}),
         "Sélection des tags : 3 fiches, ajouter « urgent », « à voir », retirer « 2023 »"},
        {"tags only added", UserCommand::setTags(1, {"urgent"}, {}), "Sélection des tags : 1 fiche, ajouter « urgent »"},
        {"tag renamed", UserCommand::renameTag("auto", "voiture"), "Renommer le tag « auto » en « voiture »"},
        {"tag removed", UserCommand::deleteTag("auto"), "Supprimer le tag « auto »"},
        {"category", UserCommand::setCategory(2, "Maison d'été"), "Catégorie « Maison d'été » : 2 fiches"},
        {"category removed", UserCommand::setCategory(2, ""), "Supprimer la catégorie : 2 fiches"},
        {"folder", UserCommand::toFolder(100001, "Factures"),
         "Déplacer les éléments sélectionnés dans « Factures » : 100001 fiches"},
        {"to trash", UserCommand::toTrash(5), "Supprimer (dans la corbeille) : 5 fiches"},
        {"restored", UserCommand::fromTrash(5), "Rétablir : 5 fiches"},
        {"deleted for good", UserCommand::deleteForGood(1), "Supprimer définitivement : 1 fiche"},
        {"trash emptied, none found yet", UserCommand::emptyTrash(), "Vider la corbeille"},
        {"copy", UserCommand::copyTo(12, "Bureau"), "Ajouter les éléments sélectionnés dans « Bureau » : 12 fiches"},
        {"sync", UserCommand::sync(40, "Maison", "Bureau"), "Synchroniser « Maison » vers « Bureau » : 40 fiches"},
        {"sync, source not counted", UserCommand::sync(-1, "Maison", "Bureau"), "Synchroniser « Maison » vers « Bureau »"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.command.text(QStringLiteral("fr")), c.words) << c.name;

    EXPECT_EQ(UserCommand::toTrash(5).text(QStringLiteral("en")), "Delete (to the trash): 5 records");
}

// Emptying the trash counts what its run finds: the words name the records
// once it has, in every copy of the command.
TEST(UserCommand, TheTrashIsCountedByItsRun)
{
    const UserCommand given = UserCommand::emptyTrash();
    const UserCommand kept = given;
    ASSERT_NE(given.found(), nullptr);
    *given.found() = 100001;
    EXPECT_EQ(kept.text(QStringLiteral("fr")), "Vider la corbeille : 100001 fiches");
    EXPECT_EQ(UserCommand::toTrash(2).found(), nullptr);

    // So do a tag's rename and removal, which find the records carrying it.
    const UserCommand removal = UserCommand::deleteTag("auto");
    ASSERT_NE(removal.found(), nullptr);
    *removal.found() = 3;
    EXPECT_EQ(removal.text(QStringLiteral("fr")), "Supprimer le tag « auto » : 3 fiches");
    const UserCommand rename = UserCommand::renameTag("auto", "voiture");
    ASSERT_NE(rename.found(), nullptr);
    *rename.found() = 1;
    EXPECT_EQ(rename.text(QStringLiteral("fr")), "Renommer le tag « auto » en « voiture » : 1 fiche");
}

// Names come from the archive: they stay plain text on one line, bounded,
// and a placeholder in a name is not filled.
TEST(UserCommand, NamesFromAnArchiveStayPlainAndShort)
{
    const QString long50 = QString(50, QLatin1Char('x'));
    const QString cut = QString(39, QLatin1Char('x')) + QChar(0x2026);
    // An emoji across the cut keeps both of its halves or neither.
    const QString emoji = QString(38, QLatin1Char('y')) + QString::fromUtf8("😀") + QStringLiteral("zz");
    const struct
    {
        const char *name;
        UserCommand command;
        QString words;
    } cases[] = {
        {"line breaks and controls", UserCommand::setCategory(2, "Au\rto\n\t\x1b[2J\u202Eou"),
         "Catégorie « Au to [2Jou » : 2 fiches"},
        {"placeholders", UserCommand::sync(4, "$$ %%", "%% $$"), "Synchroniser « $$ %% » vers « %% $$ » : 4 fiches"},
        {"placeholders in tags", UserCommand::setTags(2, {"%%"}, {"$$"}),
         "Sélection des tags : 2 fiches, ajouter « %% », retirer « $$ »"},
        {"long", UserCommand::copyTo(1, long50), "Ajouter les éléments sélectionnés dans « " + cut + " » : 1 fiche"},
        {"surrogates", UserCommand::deleteTag(emoji),
         "Supprimer le tag « " + QString(38, QLatin1Char('y')) + QChar(0x2026) + " »"},
        {"many", UserCommand::setTags(9, {"a", "b", "c", "d", "e"}, {"f", "g", "h", "i"}),
         "Sélection des tags : 9 fiches, ajouter « a », « b », « c » et 2 autres, retirer « f », « g », « h » et 1 autre"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.command.text(QStringLiteral("fr")).toStdString(), c.words.toStdString()) << c.name;

    // The longest words a command can have stay within what the next start reads back.
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QString(300, QChar(0x00E9));
    for (const QString &lang : {QStringLiteral("fr"), QStringLiteral("en")})
        EXPECT_LE(UserCommand::setTags(9999999999, names, names).text(lang).size(), 500) << lang.toStdString();
}

} // namespace
