// The preferences window's own texts, looked up under "WinPrefs.Cons_<name>"
// with the French text as the default; "\r" breaks a line.

#include "kit/languages.h"
#include "preferences/winprefs.h"

// Defines one text accessor per name: each expansion writes a WinPrefs::Cons_<name> method that
// takes a language and passes Languages::text a key, a default and that language. The macro's #
// turns the name argument into a string literal, and the compiler joins it to "WinPrefs.Cons_"
// before QStringLiteral sees it. So the key always matches the accessor's name, and the two cannot
// drift apart by hand. QStringLiteral needs literals here, which is why both the key and the
// default are built from literal arguments rather than variables.
#define KARTOVEX_PREFS_TEXT(name, french)                                                                      \
    QString WinPrefs::Cons_##name(const QString &lang)                                                         \
    {                                                                                                          \
        return Languages::text(QStringLiteral("WinPrefs.Cons_" #name), QStringLiteral(french), lang);           \
    }

// KARTOVEX_PREFS_TEXT(Settings, "Configurations") expands to WinPrefs::Cons_Settings(lang), which
// returns Languages::text("WinPrefs.Cons_Settings", "Configurations", lang). A default split over
// several adjacent literals, as in ScannerAppText below, is joined into one literal before
// QStringLiteral wraps it. The order of the lines has no effect: each line defines its own method,
// and DesktopMail comes near the end here although it sits earlier among the header's texts.
KARTOVEX_PREFS_TEXT(Settings, "Configurations")
KARTOVEX_PREFS_TEXT(ScannerApp, "Sélection du programme du scanner")
KARTOVEX_PREFS_TEXT(Preferences, "Préférences")
KARTOVEX_PREFS_TEXT(ScanPath, "Emplacement des fichiers scannés")
KARTOVEX_PREFS_TEXT(Select, "Choisir")
KARTOVEX_PREFS_TEXT(ScannerAppText, "Veuillez sélectionner l'application de votre scanner.\rCelle-ci sera démarrée à "
                                    "chaque fois que vous sélectionnez l'action 'Numériser'.")
KARTOVEX_PREFS_TEXT(ScanPathText, "Brovik Kartovex recherche automatiquement les nouveaux documents dans le dossier "
                                  "ci-dessous. Vous pouvez donc configurer votre scanner pour qu'il enregistre les "
                                  "documents numérisés à cet emplacement.")
KARTOVEX_PREFS_TEXT(ConfigText,
                    "Avant de pouvoir utiliser la fonction de numérisation, vous devez sélectionner ci-dessous "
                    "l'application de votre scanner. La numérisation des documents sera effectuée directement par "
                    "l'application de votre scanner.\r\rVous pouvez également configurer l'application de votre "
                    "scanner afin qu'elle démarre automatiquement Brovik Kartovex après avoir scanné un document.")
KARTOVEX_PREFS_TEXT(Currency, "Monnaies")
KARTOVEX_PREFS_TEXT(Code, "Code")
KARTOVEX_PREFS_TEXT(Description, "Description")
KARTOVEX_PREFS_TEXT(CurrencyText,
                    "Vous pouvez créer votre liste de monnaies personnelle en glissant les monnaies désirées de la "
                    "liste de droite vers celle de gauche. Utilisez la touche \"Effacer\" pour supprimer une position "
                    "de votre liste personnelle.\r\rDéplacez votre monnaie par défaut sur la première position de la "
                    "liste. Celle-ci sera utilisée pour chaque nouvel enregistrement ainsi que pour le calcul du "
                    "montant total.")
KARTOVEX_PREFS_TEXT(CurrencySel, "Choix des monnaies")
KARTOVEX_PREFS_TEXT(Start, "Démarrer")
KARTOVEX_PREFS_TEXT(DBInfo, "Informations sur la Base de données")
KARTOVEX_PREFS_TEXT(Personal, "Personnelle")
KARTOVEX_PREFS_TEXT(CurrencyMsg, "Vous ne pouvez pas supprimer toutes les monnaies de votre liste personnelle.")
KARTOVEX_PREFS_TEXT(CurrencyMsg1, "Une monnaie doit y figurer au minimum.")
KARTOVEX_PREFS_TEXT(ClickToChange, "Modifier l'emplacement")
KARTOVEX_PREFS_TEXT(FirstDay, "Premier jour du calendrier")
KARTOVEX_PREFS_TEXT(Monday, "Lundi")
KARTOVEX_PREFS_TEXT(Sunday, "Dimanche")
KARTOVEX_PREFS_TEXT(DBIndex,
                    "L'indexation reconstruit la base de données.\rLes ajouts, les mises à jour ainsi que la "
                    "suppression des données peuvent causer la fragmentation de la base de données. Dans certains "
                    "cas, cette commande peut  réduire la taille du fichier de la base de données. Veuillez noter "
                    "que cette opération peut prendre quelques minutes.\r\rNous vous conseillons de faire un Backup "
                    "avant d'utiliser cette commande!")
KARTOVEX_PREFS_TEXT(DefaultListSort, "Trier les enregistrements par")
KARTOVEX_PREFS_TEXT(TotalFound, "Affichage du nombre\rd'enregistrements trouvés")
KARTOVEX_PREFS_TEXT(TotalOption1, "Tous les enregistrements")
KARTOVEX_PREFS_TEXT(TotalOption2, "En fonction de la recherche")
KARTOVEX_PREFS_TEXT(InputDate, "Date de la saisie")
KARTOVEX_PREFS_TEXT(SortDirection, "Inverser le sens du tri (Z-A, 9-1)")
KARTOVEX_PREFS_TEXT(DelScanFile, "Supprimer les fichiers de ce dossier après l'importation")
KARTOVEX_PREFS_TEXT(SortInfo, "Lors du démarrage et lors d'un clic sur\r\"Toutes les données\"")
KARTOVEX_PREFS_TEXT(MoveDB1, "La modification de l'emplacement de la base de données peut engendrer des "
                             "dysfonctionnements!")
KARTOVEX_PREFS_TEXT(MoveDB2, "Veuillez vous assurer que le nouvel emplacement soit toujours disponible. "
                             "\rAVERTISSEMENT: il se peut que cette option ne sera plus disponible lors des "
                             "prochaines mise à jour!\rVoulez-vous vraiment changer cet emplacement?")
KARTOVEX_PREFS_TEXT(DisplaySearchList, "Afficher la liste de suggestion")
KARTOVEX_PREFS_TEXT(DisplayOption, "Options d'affichage")
KARTOVEX_PREFS_TEXT(AddNewData, "Ajouter de nouvelles données")
KARTOVEX_PREFS_TEXT(DisplayNow, "Même si le champ est vide")
KARTOVEX_PREFS_TEXT(DefaultListSortScan, "Trier les fichiers scannés par")
KARTOVEX_PREFS_TEXT(FileDate, "Date du fichier")
KARTOVEX_PREFS_TEXT(FileName, "Nom du fichier")
KARTOVEX_PREFS_TEXT(DefaultMailClient, "Client mail à utiliser")
KARTOVEX_PREFS_TEXT(DesktopMail, "Par défaut")
KARTOVEX_PREFS_TEXT(SelectFirstFile, "Sélectionner le premier fichier")
