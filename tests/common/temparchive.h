#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "common/archivebuilder.h"
#include "common/testsql.h"

// A new archive in a temporary folder and the test's connection to it.
// Records added later go through an ArchiveWriter and are committed, so
// `db` must have no pending change then.
class TempArchive
{
public:
    explicit TempArchive(const ArchiveBuilder &builder = ArchiveBuilder(),
                         const QString &name = QStringLiteral("test.kartovexdb"));

    qint64 add(const ArchiveRecord &record);
    QVector<qint64> add(const QVector<ArchiveRecord> &records);

    QTemporaryDir dir;
    QString path;

private:
    TestSql::Connection m_connection; // closed before the folder goes

public:
    Database &db;
};
