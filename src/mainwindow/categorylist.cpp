#include "mainwindow/categorylist.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <sys/stat.h>

#include <memory>

#include "archive/database.h"

CategoryList::CategoryList(QObject *parent) : QObject(parent) {}

CategoryList::~CategoryList() = default;

std::optional<QStringList> CategoryList::read(Database &db)
{
    auto set = db.SQLSelect(QStringLiteral("SELECT Category FROM Item where Category<>'' group by Category"));
    if (!set)
        return std::nullopt;
    QStringList list;
    for (; !set->atEnd(); set->MoveNext())
        list << set->text(0);
    return list;
}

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

void CategoryList::take()
{
    if (!m_pending.valid() || m_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    m_list = m_pending.get().value_or(QStringList());
    m_key = m_pendingKey;
}

QStringList CategoryList::current(const QString &path, std::chrono::milliseconds wait)
{
    if (path.isEmpty())
        return {};
    take();
    const Key key = keyOf(path);
    if (key == m_key)
        return m_list;
    if (!m_pending.valid() || !(m_pendingKey == key)) {
        auto promise = std::make_shared<std::promise<std::optional<QStringList>>>();
        m_pending = promise->get_future();
        m_pendingKey = key;
        ++m_reads;
        QPointer<CategoryList> self(this);
        const int read = m_reads;
        QThreadPool::globalInstance()->start([promise, path, self, read] {
            Database db(path);
            db.setReadOnly(true);
            promise->set_value(db.Connect() ? CategoryList::read(db) : std::nullopt);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, read] {
                    // Only a read that the window stopped waiting for is announced.
                    if (self && self->m_reads == read && self->m_pending.valid()) {
                        self->take();
                        emit self->updated();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    if (m_pending.wait_for(wait) == std::future_status::ready) {
        take();
        if (key == m_key)
            return m_list;
    }
    return m_key.path == path ? m_list : QStringList();
}
