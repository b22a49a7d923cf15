#pragma once

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <memory>
#include <ostream>

#include "archive/database.h"
#include "archive/schema.h"
#include "archive/sqlcondition.h"
#include "kit/bvmsg.h"

// Readable values in test failures.
inline std::ostream &operator<<(std::ostream &out, const QString &text) { return out << '"' << text.toStdString() << '"'; }
inline std::ostream &operator<<(std::ostream &out, const QDate &date)
{
    return out << date.toString(Qt::ISODate).toStdString();
}

namespace NavFixture {

// The day the fixture's periods and warranties are judged on.
inline QDate today() { return QDate(2024, 3, 10); }

// One record of the fixture; a null QVariant stores NULL.
struct Record
{
    QVariant typ;
    QString name, info, category, tags;
    QString itemDate;
    bool warranty = false;
    qint64 warrantyTime = 0;
    QVariant wrDate;
    qint64 contract = 0;
    bool toDel = false;
    QVariant search;
};

// IDs 1..11, in this order. In the trash: 5 and 9.
inline const QVector<Record> &records()
{
    static const QVector<Record> list = {
        {"IN", "Acme", "R1", "Home", "car", "2024-03-05", true, 24, "2026-03-05", 0, false, "acme r1 home car"},
        {"IN", "O'Brien", "R'2", "Cat's", "home</tags>carpet", "2024-02-10", true, 12, "2024-03-10", 1, false, "obrien"},
        {"RE", "acme", "50%", "100%_off", "a</tags>car</tags>b", "2023-12-31", true, 12, "2024-03-09", 2, false, "acme 50"},
        {"RE", "", "", "", "my car", "2022-06-01", true, 0, "2000-01-01", 3, false, "nothing"},
        {"DO", "Zed", "x", "Home", "car", "2024-03-01", false, 0, QVariant(), 4, true, "zed"},
        {"XX", "Ghost", "g", "", "", "2021-05-05", false, 0, QVariant(), 0, false, "ghost"},
        {QVariant(), "Null", "n", "", "", "2021-05-06", false, 0, QVariant(), 0, false, QVariant()},
        {"", "Orphan", "o", "", "", "2025-01-01", false, 0, QVariant(), 0, false, "orphan"},
        {"WA", "Under_score", "u", "", "5_%", "2020-01-01", false, 0, QVariant(), 0, true, "under"},
        {"DO", "Five", "5", "", "5x", "2024-01-15", false, 0, QVariant(), 4, false, "five"},
        {"DO", "Fifty", "50", "", "500</tags>50%", "2023-06-01", false, 0, QVariant(), 0, false, "fifty"},
    };
    return list;
}

// Extracted page texts: record 1 has two pages, 7 one, 2 one, 5 (trash) one.
inline const QVector<std::pair<qint64, QString>> &pages()
{
    static const QVector<std::pair<qint64, QString>> list = {
        {1, "acme page one"}, {1, "acme page two"}, {2, "the acme invoice"}, {7, "acme"}, {5, "acme"}};
    return list;
}

// An archive file with the schema, the five built-in folders and the records.
struct Archive
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Database> db;

    Archive()
    {
        path = dir.filePath(QStringLiteral("Nav.kartovexdb"));
        db = std::make_unique<Database>(path);
        db->CreateDatabaseFile();
        ArchiveSchema::createTables(*db);
        ArchiveSchema::createBook(*db, ArchiveSchema::builtInFolders({}, QStringLiteral("fr")));
        for (const Record &r : records()) {
            db->InsertRecord(QStringLiteral("Item"),
                             {{"Typ", r.typ.isNull() ? QVariant() : r.typ},
                              {"Name", r.name},
                              {"Info", r.info},
                              {"Category", r.category},
                              {"Tags", r.tags},
                              {"ItemDate", r.itemDate},
                              {"Warranty", r.warranty},
                              {"WarrantyTime", r.warrantyTime},
                              {"WRDate", r.wrDate},
                              {"ContractTyp", r.contract},
                              {"ToDel", r.toDel},
                              {"Search", r.search}});
        }
        for (const auto &[id, text] : pages())
            db->InsertRecord(QStringLiteral("DocIndex"), {{"ItemID", id}, {"OCR", text}});
        for (qint64 id = 1; id <= records().size(); ++id)
            db->InsertRecord(QStringLiteral("Scan"), {{"ItemID", id}, {"Page", qint64(1)}, {"Typ", QString("image/png")}});
        db->Commit();
    }
};

// The IDs a condition selects, ascending.
inline QVector<qint64> ids(Database &db, const SqlCondition &condition)
{
    QVector<qint64> list;
    auto set = db.SQLSelect(QStringLiteral("SELECT ID FROM Item") + condition.where() + QStringLiteral(" ORDER BY ID"),
                            condition.values);
    for (; set && !set->atEnd(); set->MoveNext())
        list.append(set->integer(0));
    return list;
}

inline qint64 count(Database &db, const QString &sql, const QVariantList &params = {})
{
    auto set = db.SQLSelect(sql, params);
    return set && !set->atEnd() ? set->integer(0) : -1;
}

// Answers every message with `answer` and keeps what was shown.
class Messages
{
public:
    explicit Messages(QString answer = QStringLiteral("yes")) : m_answer(std::move(answer))
    {
        BVMsg::setScript([this](const BVMsg::Shown &m) {
            shown.append(m);
            return m_answer;
        });
    }
    ~Messages() { BVMsg::setScript({}); }
    Messages(const Messages &) = delete;
    Messages &operator=(const Messages &) = delete;

    QVector<BVMsg::Shown> shown;

private:
    QString m_answer;
};

} // namespace NavFixture
