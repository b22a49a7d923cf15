#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "archive/archivesession.h"

class Worker;

// The categories the File menu and the list's context menu offer: every
// distinct non-empty Item.Category of the open archive, whatever the folder
// and the trash mark, in the order the query gives ("group by" tells letter
// case apart). Reading them passes over every record, so it runs on a
// connection of its own off the window's thread, ahead of the menus: when
// an opening has ended (read()) and on the session's news of categories, so
// that a menu finds them read. A menu shown while they are being read waits
// for `updated`: it never shows a list that may be out of date.
class CategoryList : public QObject
{
    Q_OBJECT

public:
    explicit CategoryList(ArchiveSession &session, QObject *parent = nullptr);
    // A read under way is cancelled and waited for.
    ~CategoryList() override;

    // Reads the open archive's categories anew; the list held until then is
    // out of date. A read under way gives way.
    void read();
    // The open archive's categories as they stand; none while they are
    // being read (`updated` follows): after news of them, before the first
    // read of the opening ends, or once the file changed otherwise than by
    // a commit of ours whose news left them alone (another program wrote).
    // An empty list while no archive is open.
    std::optional<QStringList> current();

    // Reads started so far (tests).
    int reads() const { return m_reads; }

signals:
    // A read has ended; current() now has its list.
    void updated();

private:
    struct Key
    {
        QString path;
        qint64 inode = -1, size = -1, modified = -1;
        quint32 changes = 0; // the header's change counter: each commit adds one
        bool operator==(const Key &) const = default;
    };
    static Key keyOf(const QString &path);
    void start();
    // A commit of ours left the categories as they were.
    void adopt();
    // The archive closed: nothing read of it is kept or delivered.
    void drop();

    ArchiveSession &m_session;
    Worker *m_worker = nullptr;
    bool m_reading = false;
    bool m_held = false;              // m_list is the opening's as it stands (no news since)
    ArchiveSession::Ticket m_opening; // of the list held
    Key m_key;                        // the file as it was when that read began
    QStringList m_list;
    int m_reads = 0;
};
