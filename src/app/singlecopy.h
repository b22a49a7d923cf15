#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

#include "kit/languages.h"

class QSocketNotifier;

// One running copy of the program per data folder. Two copies on one folder
// would share its settings, its caches and its archives: one copy's quit
// empties the caches under the other's index rebuild, and a record one copy
// edits can be deleted by the other.
//
// The first copy holds a lock file in the application folder for as long
// as it runs (a copy that was killed leaves a stale lock, which the next
// start takes over) and listens on a local socket named after the folder.
// A second start asks it to show its window and ends once it has answered;
// a copy that does not answer (killed a moment before) is waited for a
// little, and the start runs in its place once it is gone.
//
// Where the lock file cannot be made (no right to write in the folder), the
// socket alone stands for it: it can be bound by one copy only, so a second
// start on this computer still hands over; a copy on another computer
// sharing the folder cannot be seen, which the user is told.
class SingleCopy : public QObject
{
    Q_OBJECT

public:
    enum class Start {
        First,          // this copy runs; it holds the lock
        Unlocked,       // this copy runs without the lock file, which could not be made
        HandedOver,     // another copy runs and was asked to show its window
        AlreadyRunning, // another copy runs and could not be reached
        NotSure         // no lock file and no socket: another copy may run
    };

    explicit SingleCopy(const QString &appFolder, QObject *parent = nullptr);
    ~SingleCopy() override;

    // Takes the lock, or reaches the copy that holds it.
    Start start();

    // What a second start says when the running copy cannot be reached.
    static constexpr Languages::Text Cons_AlreadyRunning{u"App.Cons_AlreadyRunning",
        u"Kartovex est déjà ouvert sur ce dossier de données. Utilisez la fenêtre "
        u"de Kartovex déjà ouverte."};
    // What a start says when the lock file cannot be made: it runs
    // (Unlocked), or it does not, not knowing whether it is alone (NotSure).
    static constexpr Languages::Text Cons_LockNotMade{u"App.Cons_LockNotMade",
        u"Kartovex ne peut pas créer son verrou dans le dossier de données « $$ » "
        u"(dossier absent ou protégé en écriture). Une deuxième ouverture sur cet "
        u"ordinateur reste refusée, mais une ouverture du même dossier depuis un autre "
        u"ordinateur ne peut pas être détectée. Rendez ce dossier accessible en "
        u"écriture."};
    static constexpr Languages::Text Cons_LockNotSure{u"App.Cons_LockNotSure",
        u"Kartovex ne peut pas créer son verrou dans le dossier de données « $$ » "
        u"(dossier absent ou protégé en écriture) ni vérifier autrement qu'il n'est pas "
        u"déjà ouvert : il ne démarre pas. Rendez ce dossier accessible en écriture."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_AlreadyRunning, Cons_LockNotMade, Cons_LockNotSure};
    // One of the texts above about the data folder, its "$$" the folder as the
    // system writes paths.
    static QString folderText(const Languages::Text &text, const QString &appFolder, const QString &lang = {});

    // The lock file, in the folder, and the socket's name, from the folder's
    // device and inode, so that every path to the folder (a symbolic link,
    // a bind mount) names the same copy.
    static QString lockFile(const QString &appFolder);
    static QByteArray socketName(const QString &appFolder);

signals:
    // Another start on the same folder asked for the window.
    void showRequested();

private:
    // 0 once the socket listens, else the system's error.
    int listen();
    void acceptRequest();
    bool askRunningCopy() const;

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    int m_server = -1;
    QSocketNotifier *m_notifier = nullptr;
};
