/*
 * Caches one archive file's category list under a key of path, inode, size and modification time.
 * When the key differs, it reads the list again on a worker.
 */
#include "mainwindow/categorylist.h"

#include <QFile>

#include <sys/stat.h>

#include "archive/archivesession.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/worker.h"
#include "mainwindow/categoryquery.h"

CategoryList::CategoryList(QObject *parent) : QObject(parent), m_worker(new Worker(this)) {}

CategoryList::~CategoryList() { delete m_worker; }

CategoryList::Key CategoryList::keyOf(const QString &path)
{
    Key key;
    key.path = path;
    struct stat st = {};
    // A commit rewrites the file: its time, size or (after a restore) its
    // inode changes.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        key.inode = qint64(st.st_ino);
        key.size = qint64(st.st_size);
        key.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return key;
}

QStringList CategoryList::current(const QString &path)
{
    if (path.isEmpty())
        return {};
    const Key key = keyOf(path);
    if (key == m_key)
        return m_list;
    // A read under way for this same key is not started again. Any other key starts a new read.
    if (m_pendingKey != key) {
        m_pendingKey = key;
        ++m_reads;
        m_worker->start(
            [path](const Worker::Cancel &cancel) {
                const auto db = ArchiveSession::connectionTo(path, true);
                std::optional<QStringList> list;
                readToTheEnd(*db, cancel, [&] { list = CategoryQuery::categories(*db); });
                return list;
            },
            [this, key](const std::optional<QStringList> &list) {
                // A read that gives no list leaves an empty one.
                m_list = list.value_or(QStringList());
                m_key = key;
                m_pendingKey.reset();
                emit updated();
            });
    }
    // Until the new read ends, another file's old list is never returned.
    return m_key.path == path ? m_list : QStringList();
}
