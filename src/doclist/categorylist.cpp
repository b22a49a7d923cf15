#include "doclist/categorylist.h"

#include <QFile>

#include <sys/stat.h>

#include "archive/readworker.h"
#include "archive/worker.h"
#include "doclist/categoryquery.h"

CategoryList::CategoryList(ArchiveSession &session, QObject *parent)
    : QObject(parent), m_session(session), m_worker(new Worker(this))
{
    connect(&session, &ArchiveSession::categoriesChanged, this, &CategoryList::read);
    connect(&session, &ArchiveSession::closed, this, &CategoryList::drop);
    // The news of a commit of ours that left the categories alone (their
    // news comes first, when they changed): the file it left still holds
    // the list.
    for (const auto news : {&ArchiveSession::tagsChanged, &ArchiveSession::foldersChanged})
        connect(&session, news, this, &CategoryList::adopt);
    connect(&session, &ArchiveSession::recordsChanged, this, &CategoryList::adopt);
}

CategoryList::~CategoryList() { delete m_worker; }

CategoryList::Key CategoryList::keyOf(const QString &path)
{
    Key key;
    key.path = path;
    struct stat st = {};
    // A commit rewrites the file: its time, size or (after a restore) its
    // inode changes, and always the change counter of its header, which a
    // time of the file's coarse clock may not show.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        key.inode = qint64(st.st_ino);
        key.size = qint64(st.st_size);
        key.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray header = file.read(28);
        if (header.size() == 28)
            key.changes = quint32(quint8(header[24])) << 24 | quint32(quint8(header[25])) << 16
                          | quint32(quint8(header[26])) << 8 | quint32(quint8(header[27]));
    }
    return key;
}

void CategoryList::read()
{
    m_held = false;
    start();
}

void CategoryList::start()
{
    if (!m_session.isOpen()) {
        drop();
        return;
    }
    // Taken before the read: a commit that lands during it shows as a change.
    const Key key = keyOf(m_session.file());
    m_reading = true;
    ++m_reads;
    m_worker->start(
        [reader = m_session.workerConnection()](const Worker::Cancel &cancel) {
            std::optional<QStringList> list;
            readToTheEnd(*reader, cancel, [&] { list = CategoryQuery::categories(*reader); });
            return list;
        },
        [this, key, opening = m_session.ticket()](const std::optional<QStringList> &list) {
            m_reading = false;
            if (!opening.lasts())
                return;
            m_list = list.value_or(QStringList());
            m_key = key;
            m_opening = opening;
            m_held = true;
            emit updated();
        });
}

std::optional<QStringList> CategoryList::current()
{
    if (!m_session.isOpen())
        return QStringList();
    // Another opening, or a commit another program made.
    if (m_held && (!m_opening.lasts() || keyOf(m_session.file()) != m_key))
        m_held = false;
    if (!m_held) {
        if (!m_reading)
            start();
        return std::nullopt;
    }
    return m_list;
}

void CategoryList::adopt()
{
    if (m_held && !m_reading && m_opening.lasts())
        m_key = keyOf(m_session.file());
}

void CategoryList::drop()
{
    m_worker->cancel();
    m_reading = false;
    m_held = false;
    m_opening = {};
    m_list.clear();
}
