#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// One running copy of the program per data folder. Two copies on one folder
// would share its settings, its caches and its archives: one copy's quit
// empties the caches under the other's index rebuild, and a record one copy
// edits can be deleted by the other.
//
// The first copy holds a lock file in the application folder for as long
// as it runs (a copy that was killed leaves a stale lock, which the next
// start takes over) and listens on a local socket named after the folder.
// A second start asks it to show its window and ends.
class SingleCopy : public QObject
{
    Q_OBJECT

public:
    enum class Start {
        First,         // this copy runs; it holds the lock
        HandedOver,    // another copy runs and was asked to show its window
        AlreadyRunning // another copy runs and could not be reached
    };

    explicit SingleCopy(const QString &appFolder, QObject *parent = nullptr);
    ~SingleCopy() override;

    // Takes the lock, or reaches the copy that holds it. A folder where no
    // lock can be made at all (no folder, no right to write) runs unlocked.
    Start start();

    // What a second start says when the running copy cannot be reached.
    static QString Cons_AlreadyRunning(const QString &lang = {});

    // The lock file and the socket's name, both from the folder's path.
    static QString lockFile(const QString &appFolder);
    static QByteArray socketName(const QString &appFolder);

signals:
    // Another start on the same folder asked for the window.
    void showRequested();

private:
    bool listen();
    void acceptRequest();
    bool askRunningCopy() const;

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    int m_server = -1;
    QSocketNotifier *m_notifier = nullptr;
};
