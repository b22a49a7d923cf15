#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <utility>

// One column value of a row written with Database::InsertRecord.
// QString -> TEXT, qint64/int -> INTEGER, double -> REAL, bool -> 1/0,
// QDate -> "yyyy-MM-dd", QDateTime -> "yyyy-MM-dd HH:mm:ss", QByteArray -> BLOB,
// a null QVariant -> NULL.
using DatabaseRecord = QVector<std::pair<QString, QVariant>>;
