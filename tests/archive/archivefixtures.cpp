/*
 * Writes the ArchiveFixtures files. For each database kind it creates a new SQLite file, builds
 * that generation's Item, Scan and Book tables (and DocIndex from V 3.0 on), and marks the version
 * either with a legacy Version table or with a Config table. It then fills the same folders, two
 * records, two pages and one text row through an insert helper that drops the columns a layout
 * lacks, and commits once at the end. The Empty and Text kinds are plain files written without
 * SQLite.
 */
#include "archivefixtures.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include "common/testbytes.h"
#include "common/testsql.h"

namespace ArchiveFixtures {
namespace {

// The oldest Item layout, with no Tags, ItemDate2, ContractTyp or ContractDate. Kinds built on it
// get those columns by ALTER TABLE, so the new columns come after Search.
const char *const kItemV13 =
    "CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Typ Text(2), SaveDate Date, Name VarChar, "
    "Info VarChar, Category VarChar, ItemDate Date, Amount Double, Currency Text(3), Warranty Boolean, "
    "WarrantyTime Integer, WRDate Date, ToDel Boolean, Detail VarChar, Search VarChar)";
// The current Item layout, used only by V41 and V50: Tags follows Category, ItemDate2 follows
// ItemDate, and the contract columns sit before ToDel.
const char *const kItemV41 =
    "CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Typ Text(2), SaveDate Date, Name VarChar, "
    "Info VarChar, Category VarChar, Tags VarChar, ItemDate Date, ItemDate2 Date, Amount Double, "
    "Currency Text(3), Warranty Boolean, WarrantyTime Integer, WRDate Date, ContractTyp Integer, "
    "ContractDate Date, ToDel Boolean, Detail VarChar, Search VarChar)";

// A failed statement fails the test with its SQL and the database error. The ASSERT returns from
// this helper only, so the caller goes on.
void run(Database &db, const QString &sql)
{
    ASSERT_TRUE(TestSql::exec(db, sql)) << sql.toStdString() << ": " << TestSql::error(db).toStdString();
}

// Inserts the columns of `record` that the table has.
void insert(Database &db, const QString &table, const DatabaseRecord &record)
{
    // The table's real columns are read and matched without regard to case, so one record
    // description serves every layout. For example, Tags is dropped for V13, V14 and the V30
    // kinds, whose Item lacks it, and Color is dropped for V14's Book.
    const QStringList columns = TestSql::fieldSchema(db, table);
    DatabaseRecord present;
    for (const auto &field : record)
        if (columns.contains(field.first, Qt::CaseInsensitive))
            present.append(field);
    ASSERT_TRUE(TestSql::insert(db, table, present)) << TestSql::error(db).toStdString();
}

void fill(Database &db, Kind kind)
{
    // V14 and the three V30 kinds stored Book.Total as the words "True" and "False". The later
    // kinds store it as a boolean value.
    const bool wordTotals = kind == Kind::V14 || kind == Kind::V30 || kind == Kind::V30NoStamp
                            || kind == Kind::V30EmptyStamp;
    // These are parallel arrays with one entry per folder, inserted as IDs 1 to 6. The sixth,
    // "Voiture" with code "01", is the user folder after the five built-in ones.
    const QStringList names = {"Factures", "Quittances", "Bons de garantie", "Documents", "Options", "Voiture"};
    const QStringList codes = {"IN", "RE", "WA", "DO", "US", "01"};
    const int options[] = {1, 2, 0, 1, 0, 3};
    const bool totals[] = {true, true, false, false, false, true};
    const int colors[] = {0, 16, 32, 56, 147, 80};
    for (int i = 0; i < codes.size(); ++i) {
        const QVariant total = wordTotals ? QVariant(QString(totals[i] ? "True" : "False")) : QVariant(totals[i]);
        // V13's Book has neither Total nor Color, so insert drops both there.
        insert(db, "Book", {{"ID", qint64(i + 1)}, {"Name", names[i]}, {"Typ", codes[i]}, {"Option", qint64(options[i])},
                            {"Total", total}, {"Color", qint64(colors[i])}});
    }

    // Record 1 sets every column, with ItemDate2 and WRDate as empty text. The columns its layout
    // lacks are dropped by insert.
    insert(db, "Item", {{"Typ", QString("IN")}, {"SaveDate", QString("2019-11-15 10:20:30")},
                        {"Name", QString("Garage Müller")}, {"Info", QString("F-1001")}, {"Category", QString("Auto")},
                        {"Tags", QString("pneus</tags>hiver")}, {"ItemDate", QString("2019-11-15")},
                        {"ItemDate2", QString("")}, {"Amount", 1234.5}, {"Currency", QString("CHF")},
                        {"Warranty", true}, {"WarrantyTime", qint64(3)}, {"WRDate", QString("")},
                        {"ContractTyp", qint64(0)}, {"ToDel", false}, {"Detail", QString("Révision d'hiver")},
                        {"Search", QString("old")}});
    // Record 2 leaves Tags, ItemDate2 and WRDate out and gives ToDel as a null variant, so those
    // are NULL wherever the layout has them.
    insert(db, "Item", {{"Typ", QString("DO")}, {"SaveDate", QString("2020-02-01")},
                        {"Name", QString("Assurance l'Étoile")}, {"Info", QString()}, {"Category", QString()},
                        {"ItemDate", QString("2020-02-01")}, {"Amount", -12.0}, {"Currency", QString("EUR")},
                        {"Warranty", false}, {"WarrantyTime", qint64(0)}, {"ContractTyp", qint64(2)},
                        {"ContractDate", QString("2021-03-31")}, {"ToDel", QVariant()}, {"Detail", QString()},
                        {"Search", QString()}});
    const QByteArray jpeg = TestBytes::jpeg();
    // The PDF page is given an empty Typ, while the JPEG page below states its type.
    insert(db, "Scan", {{"ItemID", qint64(1)}, {"Page", qint64(1)}, {"Preview", jpeg}, {"Image", TestBytes::pdf()},
                        {"Typ", QString("")}, {"FileName", QString("facture.pdf")}});
    insert(db, "Scan", {{"ItemID", qint64(2)}, {"Page", qint64(1)}, {"Preview", jpeg}, {"Image", jpeg},
                        {"Typ", QString("image/jpeg")}, {"FileName", QString("police.jpg")}});
    // Only layouts that have DocIndex get the text row, and it belongs to record 1.
    if (TestSql::tableExists(db, "DocIndex"))
        insert(db, "DocIndex", {{"ItemID", qint64(1)}, {"OCR", QString("texte de la facture")}});
}

// Creates the legacy Version table with the tag row. A second row is added only when stampRow is
// not a null string, so {} writes no stamp row, while "DBLastChange=" writes one whose value part
// is empty.
void legacyVersion(Database &db, const QString &tag, const QString &stampRow)
{
    run(db, "CREATE TABLE Version (Item VarChar)");
    insert(db, "Version", {{"Item", tag}});
    if (!stampRow.isNull())
        insert(db, "Version", {{"Item", stampRow}});
}

// The newer version marker: a Config table holding the DBVersion row and a fixed DBLastChange row.
void config(Database &db, const QString &version)
{
    run(db, "CREATE TABLE Config (Name VarChar, Value VarChar)");
    insert(db, "Config", {{"Name", QString("DBVersion")}, {"Value", version}});
    insert(db, "Config", {{"Name", QString("DBLastChange")}, {"Value", QString("3600000000")}});
}

} // namespace

void write(Kind kind, const QString &path)
{
    // The path must not exist, so a fixture is never written over an earlier file.
    ASSERT_FALSE(QFile::exists(path));
    // Empty is opened for writing and closed without a byte. Text gets a few lines of plain text.
    // Neither one touches SQLite.
    if (kind == Kind::Empty || kind == Kind::Text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (kind == Kind::Text)
            file.write("Liste des courses\npain, lait, fromage\n");
        return;
    }
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::create(db));
    // Only V41 and V50 start from the current Item layout. Every other SQLite kind starts from the
    // oldest one.
    const bool modern = kind == Kind::V41 || kind == Kind::V50;
    run(db, modern ? kItemV41 : kItemV13);
    run(db, "CREATE TABLE Scan (ItemID Integer, Page Integer, Preview Blob, Image Blob, Typ VarChar, FileName VarChar)");
    if (kind == Kind::V13) {
        run(db, "CREATE TABLE Book (ID Integer,Name VarChar,Typ VarChar,Option Integer)");
    } else {
        // Older kinds other than V13 add the contract columns after Search, so their column order
        // differs from V41's.
        if (!modern)
            run(db, "ALTER TABLE Item ADD COLUMN ContractTyp Integer");
        if (!modern)
            run(db, "ALTER TABLE Item ADD COLUMN ContractDate Date");
        // V14's Book gains Total but not Color. Every later kind has both.
        run(db, kind == Kind::V14 ? "CREATE TABLE Book (ID Integer,Name VarChar,Typ VarChar,Option Integer, Total Boolean)"
                                  : "CREATE TABLE Book (ID Integer,Name VarChar,Typ VarChar,Option Integer, Total "
                                    "Boolean, Color VarChar)");
    }
    // V13 and V14 have no DocIndex. Every later kind creates it before the version step, so V402,
    // V41 and V50 can index it.
    if (kind != Kind::V13 && kind != Kind::V14)
        run(db, "CREATE TABLE DocIndex (ItemID Integer, OCR VarChar)");

    switch (kind) {
    case Kind::V13:
        legacyVersion(db, "KartovexDB V 1.3", {});
        break;
    case Kind::V14:
        legacyVersion(db, "KartovexDB V 1.4", {});
        break;
    case Kind::V30:
        legacyVersion(db, "KartovexDB V 3.0", QString("DBLastChange=%1").arg(kLegacyStamp));
        break;
    case Kind::V30NoStamp:
        legacyVersion(db, "KartovexDB V 3.0", {});
        break;
    case Kind::V30EmptyStamp:
        legacyVersion(db, "KartovexDB V 3.0", QString("DBLastChange="));
        break;
    // V401 appends Tags after the contract columns and has neither ItemDate2 nor the indexes.
    case Kind::V401:
        run(db, "ALTER TABLE Item ADD COLUMN Tags VarChar");
        config(db, "4.0.1");
        break;
    case Kind::V402:
        run(db, "ALTER TABLE Item ADD COLUMN Tags VarChar");
        run(db, "ALTER TABLE Item ADD COLUMN ItemDate2 Date");
        run(db, "CREATE INDEX idx_ScanItemID ON Scan (ItemID)");
        run(db, "CREATE INDEX idx_DocItemID ON DocIndex (ItemID)");
        config(db, "4.0.2");
        break;
    case Kind::V41:
    case Kind::V50:
        run(db, "CREATE INDEX idx_ScanItemID ON Scan (ItemID)");
        run(db, "CREATE INDEX idx_DocItemID ON DocIndex (ItemID)");
        config(db, kind == Kind::V41 ? "4.1" : "5.0");
        // The V50 file adds a table unknown to this version, to stand for a newer layout.
        if (kind == Kind::V50)
            run(db, "CREATE TABLE Future (Anything VarChar)");
        break;
    case Kind::Empty:
    case Kind::Text:
        break;
    }
    // Filling comes after every table and column exists, so insert sees the final column list of
    // each layout.
    fill(db, kind);
    ASSERT_TRUE(TestSql::commit(db));
}

} // namespace ArchiveFixtures
