#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "app/bvmodule.h"
#include "app/itemsearch.h"
#include "archive/database.h"
#include "archive/schema.h"

// One record as the tests describe it; dates as stored (SQL text or any
// malformed text a test wants), pages as their extracted texts.
struct DocRecord
{
    QString typ = QStringLiteral("IN");
    QString name;
    QString info;
    QString category;
    QString tags;
    QString itemDate = QStringLiteral("2024-03-15");
    QString itemDate2;
    double amount = 0;
    QString currency = QStringLiteral("EUR");
    bool warranty = false;
    int warrantyTime = 0;
    QString wrDate;
    int contractTyp = 0;
    QString contractDate;
    bool toDel = false;
    QString detail;
    QStringList pages;          // extracted text of each page (folded here)
    QList<QByteArray> previews; // Scan.Preview per page; missing entries are empty
};

// A real archive made by the schema's own creation in a temporary folder,
// with the five built-in folders (IN and RE count in totals) and records
// added by the test.
class DocListArchive
{
public:
    DocListArchive()
    {
        folder = std::make_unique<QTemporaryDir>();
        ArchiveSchema::createArchive(db, folder->path(), QStringLiteral("Test"), QDateTime::currentDateTime(),
                                     ArchiveSchema::builtInFolders());
    }

    // Adds the record; `commit` false leaves it for a later commit (bulk fills).
    qint64 add(const DocRecord &r, bool commit = true)
    {
        const ItemSearchValues search = ItemSearch::fromStored(r.category, r.tags, r.name, r.info, r.itemDate,
                                                               r.itemDate2, r.amount, r.currency, r.contractDate,
                                                               r.detail);
        auto orNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
        db.InsertRecord(QStringLiteral("Item"), {{"Typ", r.typ},
                                                 {"SaveDate", QStringLiteral("2024-03-16 10:00:00")},
                                                 {"Name", r.name},
                                                 {"Info", r.info},
                                                 {"Category", r.category},
                                                 {"Tags", r.tags},
                                                 {"ItemDate", orNull(r.itemDate)},
                                                 {"ItemDate2", orNull(r.itemDate2)},
                                                 {"Amount", r.amount},
                                                 {"Currency", r.currency},
                                                 {"Warranty", r.warranty},
                                                 {"WarrantyTime", qint64(r.warrantyTime)},
                                                 {"WRDate", orNull(r.wrDate)},
                                                 {"ContractTyp", qint64(r.contractTyp)},
                                                 {"ContractDate", orNull(r.contractDate)},
                                                 {"ToDel", r.toDel},
                                                 {"Detail", r.detail},
                                                 {"Search", ItemSearch::build(search)}});
        const qint64 id = db.LastRowID();
        for (int p = 0; p < r.pages.size(); ++p) {
            db.InsertRecord(QStringLiteral("Scan"), {{"ItemID", id},
                                                     {"Page", qint64(p + 1)},
                                                     {"Preview", p < r.previews.size() ? r.previews.at(p) : QByteArray()},
                                                     {"Image", QByteArray("%PDF-1.4")},
                                                     {"Typ", QStringLiteral("application/pdf")},
                                                     {"FileName", QStringLiteral("page%1.pdf").arg(p + 1)}});
            db.InsertRecord(QStringLiteral("DocIndex"),
                            {{"ItemID", id}, {"OCR", BVModule::SubStringReplace(r.pages.at(p))}});
        }
        if (commit)
            db.Commit();
        return id;
    }

    QString file() const { return db.DatabaseFile(); }

    std::unique_ptr<QTemporaryDir> folder;
    Database db;
};
