#include "kit/languages.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QRegularExpression>

#include <map>

// Every text of the module: name without "Cons_" and its French default,
// exactly as the interface shows it (typographic apostrophes, ellipses,
// carriage returns, and the wording kept as it always was).
#define KARTOVEX_LANGUAGES_TEXTS(X) \
    X(About, "À propos de Brovik Kartovex") \
    X(Action, "Action") \
    X(ActualMonth, "Mois en cours") \
    X(ActualYear, "Année en cours") \
    X(AddFolder, "Ajouter un nouveau dossier") \
    X(AddFolderText, "Entrez le nom de votre nouveau dossier et attribuez un thème de couleur à celui-ci.") \
    X(AddIn, "Ajouter dans") \
    X(AddInvoice, "Ajouter une facture") \
    X(AddScanFile, "Ajouter un fichier numérisé") \
    X(AddToDB, "Ajouter") \
    X(AllData, "Toutes les données") \
    X(AllTime, "Toutes les dates") \
    X(Amount, "Montant") \
    X(Apply, "Appliquer") \
    X(ArchiveFileType, "Base de données Brovik Kartovex") \
    X(AutoResizing, "Redimensionnement automatique") \
    X(Backup, "Sauvegarder la base de données...") \
    X(BackupError, "Une erreur s'est produite lors de la sauvegarde!") \
    X(BackupOK, "La sauvegarde de la base de données a été effectuée avec succès.") \
    X(Bytes, "octets") \
    X(Cancel, "Annuler") \
    X(CancelAdd, "Les modifications n'ont pas été enregistrées.") \
    X(CancelAddMsg, "Souhaitez-vous enregistrer ces données?") \
    X(Categories, "Catégories") \
    X(Category, "Catégorie") \
    X(Caution, "ATTENTION: Cette action est irréversible !") \
    X(Color, "Couleur") \
    X(ColorChoice, "Choix de la couleur") \
    X(Company, "Fournisseur") \
    X(ConfirmDel, "Voulez-vous réellement supprimer cet enregistrement?") \
    X(ConfirmDelAll, "Voulez-vous réellement supprimer les $$ enregistrements sélectionnés ?") \
    X(ConfirmDelAllFromTrash, "Voulez-vous réellement supprimer ces fichiers de la corbeille?") \
    X(ConfirmDelFolder, "Voulez-vous réellement supprimer ce dossier?") \
    X(ConfirmDelFolderMsg, "Ce dossier est vide et sera immédiatement supprimé. Vous pouvez recréer un nouveau dossier à tout moment.") \
    X(ConfirmDelFromTrash, "Voulez-vous réellement supprimer ce fichier de la corbeille?") \
    X(ConfirmDelTAG, "Voulez-vous réellement supprimer le tag « $$ » ?") \
    X(ConfirmDelTAGMsg, "Ce TAG sera supprimé de tous les documents!") \
    X(ConfirmDelText, "Le fichier sera déplacé dans la corbeille.") \
    X(ConfirmDelTextAll, "Les fichiers seront déplacés dans la corbeille.") \
    X(ConfirmDelTrash, "Voulez-vous réellement vider la corbeille?") \
    X(ConfirmGroup, "Voulez-vous réellement regrouper les $$ enregistrements sélectionnés ?") \
    X(ConfirmGroupText, "Les documents seront joints au premier enregistrement de la sélection.") \
    X(ConfirmRestore, "Voulez-vous réellement remplacer la base de données actuelle par une autre?") \
    X(Contract, "Contrat") \
    X(Contracts, "Contrats") \
    X(Copy, "Copier") \
    X(CopyField, "Copier le contenu des champs") \
    X(CopyTo, "Ajouter les éléments sélectionnés dans") \
    X(CopyToOK, "Les données ont été copiées avec succès.") \
    X(CreateNewDB, "Créer une nouvelle base de données") \
    X(CreateSubfolders, "Créer des sous-dossiers par") \
    X(CurrenciesValue, "Valeur dans les différentes devises") \
    X(Cut, "Couper") \
    X(DataAnalysis, "Analyse des données") \
    X(DataAnalysisMsg, "Cette fonction analyse les données OCR (si disponible) à partir du fichier PDF sélectionné et y recherche les $$ déjà enregistrés. Si un $$ est trouvé, les champs Type, ## et $$ seront remplis avec les dernières données trouvées pour ce $$.") \
    X(Database, "Base de données") \
    X(Date, "Date") \
    X(DBIndexOK, "L'indexation a été effectuée avec succès.") \
    X(DBIndexTitle, "Indexation de la base de données.") \
    X(DefaultPath, "Emplacement par défaut") \
    X(DelCategory, "Supprimer la catégorie") \
    X(Delete, "Supprimer") \
    X(DeleteFile, "Déplacez le fichier à la corbeille") \
    X(DelFolder, "Supprimer ce dossier") \
    X(DelFromTrash, "Supprimer définitivement") \
    X(DelTag, "Supprimer ce TAG...") \
    X(Detail, "Détail") \
    X(Display, "Afficher") \
    X(DocDetail, "Détails sur le document") \
    X(DocIndex, "Reindexer tous les documents pdf") \
    X(Documents, "Documents") \
    X(DoubleClick, "Double-cliquez sur un document") \
    X(DragExport, "Exportation par Drag & Drop:") \
    X(DragExportMsg, "Veuillez utiliser la fonction [Exporter] pour exporter un grand nombre de documents.") \
    X(Edit, "Modifier") \
    X(EditM, "Édition") \
    X(EmailSubject, "Nouveaux documents envoyés depuis Brovik Kartovex") \
    X(EmptyTrash, "Vider la corbeille") \
    X(Error, "L'erreur suivante s'est produite lors de la dernière opération:") \
    X(Expired, "Expiré") \
    X(ExpiredOn, "Expiré le") \
    X(Export, "Exporter…") \
    X(File, "Fichier") \
    X(Folder, "Dossier") \
    X(Found, "Trouvé $$ entrée pour un total de") \
    X(Founds, "Trouvé $$ entrées pour un total de") \
    X(GB, "Go") \
    X(Grayscale, "Niveaux de gris") \
    X(Group, "Regrouper les documents sélectionnés dans 1 enregistrement") \
    X(Help, "Aide") \
    X(HelpItem, "Guide de l’utilisateur") \
    X(HideColumn, "Masquer la colonne $$") \
    X(HidePreview, "Masquer l'aperçu") \
    X(IconAndText, "Icône et texte") \
    X(IconOnly, "Icône seulement") \
    X(Invoices, "Factures") \
    X(IsInWarranty, "Encore sous garantie") \
    X(IsNoWarranty, "Fin de la garantie") \
    X(IsWarranties, "Garanties") \
    X(IsWarranty, "Garantie") \
    X(KB, "Ko") \
    X(Lang, "FR") \
    X(LastChange, "Dernière modification") \
    X(LastMonth, "Dernier mois") \
    X(Location, "Emplacement") \
    X(MB, "Mo") \
    X(MailError, "Assurez-vous que le client de messagerie sélectionné dans les préférences est installé sur votre système.") \
    X(ManualResizing, "Redimensionnement manuel") \
    X(Month, "mois") \
    X(MoveToFolder, "Déplacer les éléments sélectionnés dans") \
    X(Name, "Nom") \
    X(NameError, "ATTENTION: ce nom est déjà attribué !") \
    X(NewFolder, "Nouveau dossier") \
    X(NO, "Non") \
    X(NoApplication, "Aucune application n'a pu ouvrir « $$ ».") \
    X(NoApplicationInfo, "Aucune application de ce système ne prend cette demande en charge, ou elle n'a pas pu démarrer. Installez-en une ou choisissez-en une dans les réglages de votre bureau.") \
    X(NoDelFolder, "Supprimer un dossier non vide?") \
    X(NoDelFolderMsg, "Le dossier doit être vide avant de pouvoir le supprimer. Vous devez déplacer tous les documents dans un autre dossier (ou les effacer) pour supprimer ce dossier.") \
    X(NoMailApplication, "Aucune application de messagerie n'a pu préparer le message.") \
    X(None, "Aucun") \
    X(Ongoing, "En cours") \
    X(OngoingUntil, "En cours jusqu'au") \
    X(OnlyYear, "Toute l'année") \
    X(OpenInPreview, "Ouvrir le document") \
    X(OpenScan, "Numériser") \
    X(Option, "Options") \
    X(Other, "Autres") \
    X(Page, "Document") \
    X(Paste, "Coller") \
    X(PersoExport, "Créez votre propre nom de fichier suivi d'un numéro de série. Vous pouvez également utiliser les commandes de substitutions: #SU, #RF, #FN et #FO, ou la date du document avec #DD, #MM, #YY et #YYYY.") \
    X(Preferences, "Préférences...") \
    X(Presentation, "Présentation") \
    X(Preview, "Aperçu") \
    X(PreviewError, "Le fichier est soit protégé par un mot de passe, soit d'un type non compatible !") \
    X(PreviewError1, "Aucun aperçu sera créé pour cet enregistrement.") \
    X(Print, "Imprimer") \
    X(Quit, "Quitter") \
    X(Receipts, "Quittances") \
    X(RecoverTrash, "Rétablir") \
    X(Reference, "Libellé") \
    X(RemoveError, "Le fichier n'a pas pu être supprimé, veuillez vérifier qu'il n'est pas ouvert dans une autre application.") \
    X(RemoveFromList, "Supprimer de la liste") \
    X(Rename, "Renommer") \
    X(RenameDB, "Renommer la base de données actuelle") \
    X(RenameField, "Renommer ce champ") \
    X(RenameFolder, "Renommer le dossier") \
    X(ResetMSG, "Afficher tous les messages") \
    X(Restore, "Restaurer la base de données...") \
    X(RestoreError, "Une erreur s'est produite lors de la restauration!") \
    X(RestoreError1, "le fichier sélectionné ne correspond pas à une base de données 'Brovik Kartovex 4.0’. Veuillez sélectionner un fichier créé à partir de la commande 'Sauvegarder la base de données'.") \
    X(RestoreOK, "La restauration de la base de données a été effectuée avec succès.") \
    X(Save, "Sauvegarder") \
    X(SaveInfo, "Veuillez compléter tous les champs") \
    X(Search, "Recherche") \
    X(SearchAll, "Recherche sur tout le contenu du document") \
    X(SearchAlsoFindIn, "Également trouvé dans") \
    X(SearchMetaData, "Recherche dans les métadonnées du document") \
    X(Select, "Sélectionner") \
    X(SelectAll, "Tout sélectionner") \
    X(Selected, "Sélectionné $$ entrée pour un total de") \
    X(Selecteds, "Sélectionné $$ entrées pour un total de") \
    X(SelectNone, "Tout désélectionner") \
    X(SendByMail, "Envoyer par email") \
    X(Share, "Partager") \
    X(ShowData, "Afficher les données") \
    X(ShowDoc, "Afficher les documents dans le gestionnaire de fichiers") \
    X(ShowInFinder, "Afficher dans le gestionnaire de fichiers") \
    X(ShowOCRdata, "Afficher les données OCR") \
    X(ShowPreview, "Afficher l'aperçu") \
    X(ShowZip, "Créer un fichier zip et l'afficher dans le gestionnaire de fichiers") \
    X(Size, "Taille") \
    X(Sync, "Synchroniser...") \
    X(Tags, "Tags") \
    X(TagsSelection, "Sélection des tags") \
    X(TagsSelInfo, "Activer / désactiver les tags pour les documents sélectionnés") \
    X(TimeLimit, "Filtrer par date") \
    X(ToCancel, "À résilier avant le") \
    X(TotalItems, "Entrées") \
    X(TotalUSD, "Total en USD") \
    X(Trash, "Corbeille") \
    X(TwelveMonth, "12 derniers mois") \
    X(Type, "Type") \
    X(TypeDoc, "Type de documents") \
    X(Undetermined, "Indéterminée") \
    X(UseForTotal, "Additionner les montants de ce dossier") \
    X(UseSystemShare, "Utiliser le partage système") \
    X(VersError, "Version error: Veuillez ouvrir la base de données de déstination afin de la mettre à jour.") \
    X(Version, "Version") \
    X(Warranty, "Bons de garantie") \
    X(WarrantyEnd, "Fin de garantie") \
    X(WarrantyTime, "Durée") \
    X(WebSite, "Brovik Software sur le Web") \
    X(WindowDock, "Placer dans la barre des tâches") \
    X(WindowFullScreenOn, "Activer le mode plein écran") \
    X(WindowM, "Fenêtre") \
    X(WindowZoom, "Réduire/agrandir") \
    X(Years, "ans") \
    X(Yes, "Oui")

namespace Languages {
namespace {

using Table = QHash<QString, QString>;

// A translation file holds one "key<TAB>text" per line; "\\r" in a text
// stands for its carriage return. Lines without a tab are ignored.
Table readTable(const QString &code)
{
    Table table;
    QFile file(QStringLiteral(":/translations/%1.txt").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString all = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        QString value = line.mid(tab + 1).toString();
        value.replace(QLatin1String("\\r"), QLatin1String("\r"));
        table.insert(line.left(tab).toString(), value);
    }
    return table;
}

const Table &tableFor(const QString &code)
{
    static std::map<QString, Table> tables;
    auto it = tables.find(code);
    if (it == tables.end())
        it = tables.emplace(code, readTable(code)).first;
    return it->second;
}

QString normalised(const QString &lang)
{
    QString code = lang.isEmpty() ? currentLanguage() : lang.toLower();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    return cut > 0 ? code.left(cut) : code;
}

} // namespace

QString currentLanguage()
{
    return QLocale().language() == QLocale::English ? QStringLiteral("en") : QStringLiteral("fr");
}

bool installToolkitTranslation(QTranslator &translator, const QString &lang)
{
    const QString code = normalised(lang);
    if (code == QLatin1String("en"))
        return true;
    if (!translator.load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

QString text(const QString &key, const QString &frenchDefault, const QString &lang)
{
    const Table &table = tableFor(normalised(lang));
    const auto it = table.constFind(key);
    return it == table.constEnd() || it->isEmpty() ? frenchDefault : *it;
}

QString fillFirst(const QString &text, QStringView placeholder, const QString &value)
{
    QString result = text;
    const qsizetype at = result.indexOf(placeholder);
    if (at >= 0 && !placeholder.isEmpty())
        result.replace(at, placeholder.size(), value);
    return result;
}

QString fillEvery(const QString &text, QStringView placeholder, const QString &value)
{
    if (placeholder.isEmpty())
        return text;
    QString result = text;
    return result.replace(placeholder.toString(), value);
}

QString totalsCaption(qint64 selectedRows, qint64 listRows, const QString &lang)
{
    if (selectedRows > 0) {
        const QString caption = selectedRows > 1 ? Cons_Selecteds(lang) : Cons_Selected(lang);
        return fillFirst(caption, u"$$", QString::number(selectedRows));
    }
    const QString caption = listRows < 2 ? Cons_Found(lang) : Cons_Founds(lang);
    return fillFirst(caption, u"$$", QString::number(listRows));
}

QString fileSize(qint64 bytes, const QLocale &locale, const QString &lang)
{
    if (bytes < 1000)
        return QString::number(bytes) + u' ' + Cons_Bytes(lang);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto scaled = [&](double unit, const QString &name) {
        return plain.toString(double(bytes) / unit, 'f', 1) + u' ' + name;
    };
    if (bytes < 1000000)
        return scaled(1e3, Cons_KB(lang));
    if (bytes < 1000000000)
        return scaled(1e6, Cons_MB(lang));
    return scaled(1e9, Cons_GB(lang));
}

QString totalLine(const QString &currencyCode, const QString &lang)
{
    return fillFirst(Cons_TotalUSD(lang), u"USD", currencyCode) + QStringLiteral(" :");
}

QString dataAnalysisMsg(const QString &companyCaption, const QString &categoryCaption, const QString &lang)
{
    return fillEvery(fillEvery(Cons_DataAnalysisMsg(lang), u"$$", companyCaption), u"##", categoryCaption);
}

QString lineBreaks(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

const std::vector<std::pair<QString, QString>> &defaults()
{
#define KARTOVEX_DEFAULT_ENTRY(name, french) {QStringLiteral("Languages.Cons_" #name), QStringLiteral(french)},
    static const std::vector<std::pair<QString, QString>> all = {KARTOVEX_LANGUAGES_TEXTS(KARTOVEX_DEFAULT_ENTRY)};
#undef KARTOVEX_DEFAULT_ENTRY
    return all;
}

#define KARTOVEX_TEXT_FUNCTION(name, french) \
    QString Cons_##name(const QString &lang) \
    { \
        return text(QStringLiteral("Languages.Cons_" #name), QStringLiteral(french), lang); \
    }
KARTOVEX_LANGUAGES_TEXTS(KARTOVEX_TEXT_FUNCTION)
#undef KARTOVEX_TEXT_FUNCTION

} // namespace Languages
