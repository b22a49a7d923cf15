#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "archive/database.h"
#include "common/archivebuilder.h"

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
    Database db;
};
