#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <future>
#include <optional>

class Database;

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
    ~CategoryList() override;

    // The query on a connection; nullopt when it fails.
    static std::optional<QStringList> read(Database &db);

    // The categories of the archive file at `path`. When the file changed
    // since the last read (or another file is asked for), a new read starts
    // and is waited for at most `wait`; if it has not finished by then the
    // last list is returned (empty for another file) and `updated` follows
    // when the read ends. An empty path gives an empty list.
    QStringList current(const QString &path, std::chrono::milliseconds wait = std::chrono::milliseconds(40));

    // Reads started so far (tests).
    int reads() const { return m_reads; }

signals:
    // A read that outlasted its wait has finished; current() now has it.
    void updated();

private:
    struct Key
    {
        QString path;
        qint64 inode = -1, size = -1, modified = -1;
        bool operator==(const Key &) const = default;
    };
    static Key keyOf(const QString &path);
    void take();

    Key m_key;                       // of the list held
    QStringList m_list;
    Key m_pendingKey;                // of the read running
    std::future<std::optional<QStringList>> m_pending;
    int m_reads = 0;
};
