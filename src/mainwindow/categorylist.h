#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Worker;

// The categories the File menu lists: every distinct non-empty Item.Category
// of an archive file, whatever the folder and the trash mark, in the order
// the query gives ("group by" tells letter case apart). Reading them passes
// over every record, so it runs on a connection of its own off the window's
// thread, and is done again only when the file has changed since.
class CategoryList : public QObject
{
    Q_OBJECT

public:
    explicit CategoryList(QObject *parent = nullptr);
    // A read under way is cancelled and waited for.
    ~CategoryList() override;

    // The categories of the archive file at `path` as last read, at once:
    // the window never waits. When the file changed since that read (or
    // another file is asked for), a new read starts, and `updated` follows
    // when it has ended; meanwhile the last list is returned (empty for
    // another file). An empty path gives an empty list.
    QStringList current(const QString &path);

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
        bool operator==(const Key &) const = default;
    };
    static Key keyOf(const QString &path);

    Worker *m_worker = nullptr;
    Key m_key;                       // of the list held
    QStringList m_list;
    std::optional<Key> m_pendingKey; // of the read under way
    int m_reads = 0;
};
