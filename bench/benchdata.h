#pragma once

// A realistic archive for the benchmarks: N records (2N pages, each with
// 1-2 KB of folded French-like words as its extracted text, and as its bytes
// one shared letter of 30 lines in Helvetica, a font that is not embedded,
// as generated invoices are), made once by
// the tests' archive builder (tests/common). With KARTOVEX_BENCH_DIR naming
// a folder it is kept there, so later runs and other benchmark programs reuse
// it; otherwise it lives in a temporary folder removed when the program ends.
// Header-only so every program of bench/ can include it.
//
//   const QString file = BenchData::ensureArchive(100000);
//   // $KARTOVEX_BENCH_DIR/bench-100k.kartovexdb
//
// The content is fixed by a seeded generator: the same N always gives the
// same records. Terms known to be there: BenchData::companyName(i), the
// folded words of BenchData::words(), the categories and tags below.

#include <QApplication>
#include <QElapsedTimer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "app/bvmodule.h"
#include "common/archivebuilder.h"
#include "common/testbytes.h"

namespace BenchData {

// Bumped whenever the generated content changes, so stale caches are made again.
inline constexpr int kVersion = 3;

inline QString folder()
{
    static const QString kept = qEnvironmentVariable("KARTOVEX_BENCH_DIR");
    if (!kept.isEmpty())
        return kept;
    static QTemporaryDir own;
    return own.path();
}

inline QString archivePath(int records)
{
    const QString size = records % 1000 == 0 ? QStringLiteral("%1k").arg(records / 1000) : QString::number(records);
    return QDir(folder()).filePath(QStringLiteral("bench-%1.kartovexdb").arg(size));
}

// splitmix64: small, fast, the same sequence on every machine.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t m_state;
};

inline const QStringList &trades()
{
    static const QStringList list = {
        "Garage", "Boulangerie", "Pharmacie", "Assurances", "Banque", "Électricité", "Plomberie", "Librairie",
        "Opticien", "Cabinet", "Clinique", "Immobilière", "Transports", "Informatique", "Mutuelle", "Télécom",
        "Énergie", "Menuiserie", "Fromagerie", "Hôtel"};
    return list;
}

inline const QStringList &surnames()
{
    static const QStringList list = {
        "Dupont", "Martin", "Bernard", "Durand", "Lefèvre", "Moreau", "Laurent", "Simon", "Michel", "Garnier",
        "Faure", "Rousseau", "Blanc", "Guérin", "Muller", "Henry", "Roussel", "Nicolas", "Perrin", "Morin",
        "Mathieu", "Clément", "Gauthier", "Dumont", "Lopez", "Fontaine", "Chevalier", "Robin", "Masson", "Sanchez",
        "Gérard", "Nguyen", "Boyer", "Denis", "Lemaire", "Duval", "Joly", "Gautier", "Roger", "Roche"};
    return list;
}

// 800 companies: "Garage Dupont", "Boulangerie Dupont", ...
inline int companyCount() { return int(trades().size() * surnames().size()); }
inline QString companyName(int i)
{
    i %= companyCount();
    return trades().at(i % trades().size()) + QLatin1Char(' ') + surnames().at(i / trades().size());
}

inline const QStringList &categories()
{
    static const QStringList list = {
        "Voiture", "Maison", "Santé", "Impôts", "Électricité", "Téléphone", "Internet", "Assurance auto",
        "Assurance maison", "Loyer", "Chauffage", "Eau", "Vacances", "École", "Banque", "Retraite", "Jardin",
        "Électroménager", "Informatique", "Vêtements", "Alimentation", "Loisirs", "Sport", "Cadeaux", "Travaux",
        "Notaire", "Médecin", "Dentiste", "Pharmacie", "Animaux", "Abonnements", "Transport", "Crédit", "Épargne",
        "Dons", "Meubles", "Garantie", "Salaire", "Divers", ""};
    return list;
}

inline const QStringList &tagNames()
{
    static const QStringList list = {
        "urgent", "à payer", "payé", "2e rappel", "archive", "important", "fiscal", "famille", "travail", "voiture",
        "maison", "santé", "garantie", "contrat", "déclaration", "remboursé", "à classer", "vacances", "projet",
        "devis", "facture pro", "note de frais", "scolarité", "impôts", "énergie", "assurance", "banque", "crédit",
        "location", "divers"};
    return list;
}

// Folded French-like words, as the extracted text of a page holds them.
inline const QStringList &words()
{
    static const QStringList list = [] {
        const QStringList base = {
            "facture", "montant", "total", "date", "echeance", "client", "numero", "reference", "paiement",
            "virement", "banque", "compte", "adresse", "rue", "avenue", "ville", "code", "postal", "telephone",
            "courriel", "tva", "taux", "hors", "taxes", "ttc", "prix", "unitaire", "quantite", "article",
            "designation", "livraison", "commande", "contrat", "garantie", "duree", "mois", "annee", "conditions",
            "generales", "vente", "service", "assurance", "police", "sinistre", "prime", "franchise", "echeancier",
            "mensualite", "remboursement", "credit", "debit", "solde", "releve", "periode", "consommation",
            "electricite", "gaz", "eau", "abonnement", "internet", "mobile", "forfait", "option", "resiliation",
            "madame", "monsieur", "veuillez", "agreer", "salutations", "distinguees", "merci", "votre", "notre",
            "nous", "vous", "pour", "avec", "dans", "sur", "par", "les", "des", "une", "est", "sont", "cette",
            "selon", "article", "loi", "paragraphe", "annexe", "signature", "cachet", "original", "copie",
            "document", "piece", "jointe", "dossier", "medecin", "ordonnance", "pharmacie", "mutuelle", "feuille",
            "soins", "consultation", "vehicule", "immatriculation", "entretien", "vidange", "pneus", "revision",
            "loyer", "charges", "quittance", "bail", "proprietaire", "locataire", "impots", "revenu", "fiscal",
            "avis", "imposition", "declaration", "salaire", "bulletin", "employeur", "conge", "retraite"};
        QStringList all = base;
        // Syllable words widen the vocabulary the way names and rare terms do.
        const QStringList syllables = {"ba", "ce", "di", "fo", "gu", "la", "me", "ni", "po", "ru",
                                       "sa", "te", "vi", "zo", "mar", "len", "tor", "bel", "cor", "val"};
        Random r(7);
        for (int i = 0; i < 1500; ++i) {
            QString w;
            const int n = 2 + r.below(3);
            for (int s = 0; s < n; ++s)
                w += syllables.at(r.below(syllables.size()));
            all << w;
        }
        return all;
    }();
    return list;
}

// A folded text of about `bytes` characters of words.
inline QString pageText(Random &r, int bytes, const QString &lead)
{
    QString text = lead;
    text.reserve(bytes + 32);
    const QStringList &w = words();
    while (text.size() < bytes) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += w.at(r.below(w.size()));
    }
    return text;
}

namespace detail {

inline bool hasCurrentMarker(const QString &file)
{
    return QFileInfo::exists(file)
           && firstNumberIn(file, QStringLiteral("SELECT Value FROM Config where Name='#BenchData'")) == kVersion;
}

inline QString sqlDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Adds the records, pages and texts to a freshly created archive.
inline bool fill(const QString &file, int records)
{
    ArchiveWriter writer(file);
    // Every page shares one real PDF page of text in a font that is not
    // embedded (what the text-index rebuild reads) and one small JPEG preview.
    QStringList lines;
    for (int line = 0; line < 30; ++line)
        lines << QStringLiteral("Facture 2024-%1 : Garage Dupont, vidange et pneus, 1 234,56 EUR TTC").arg(line + 1);
    const QByteArray image = TestBytes::pdfStandardFont({lines.join(u'\n')});
    const QByteArray preview = TestBytes::picture({.size = {95, 130}, .fill = Qt::white, .ruled = true, .quality = 60});
    static const char *const folders[] = {"IN", "IN", "IN", "RE", "RE", "WA", "DO", "DO", "US", "01"};
    static const char *const currencies[] = {"EUR", "EUR", "EUR", "EUR", "EUR", "EUR", "EUR", "CHF", "USD", "GBP"};
    Random r(20240601);
    const QDate first(2005, 1, 1);
    ArchiveRecord record;
    for (int i = 1; writer.ok() && i <= records; ++i) {
        record.typ = QString::fromLatin1(folders[r.below(10)]);
        record.name = companyName(r.below(companyCount()));
        record.info = QStringLiteral("%1 %2").arg(words().at(r.below(120)), QString::number(r.below(100000)));
        record.category = categories().at(r.below(categories().size()));
        QStringList tags;
        for (int t = r.below(4); t > 0; --t) {
            const QString tag = tagNames().at(r.below(tagNames().size()));
            if (!tags.contains(tag))
                tags << tag;
        }
        record.tags = tags.join(QStringLiteral("</tags>"));
        const QDate date = first.addDays(r.below(7300));
        record.itemDate = sqlDate(date);
        record.itemDate2 = sqlDate(r.chance(15) ? date.addDays(r.below(60)) : QDate());
        record.amount = double(r.below(500000)) / 100.0 - (r.chance(3) ? 2000.0 : 0.0);
        record.currency = QString::fromLatin1(currencies[r.below(10)]);
        record.warranty = record.typ == QLatin1String("WA") || r.chance(10);
        static const int durations[] = {0, 12, 24, 24, 36, 60};
        record.warrantyTime = record.warranty ? durations[r.below(6)] : 0;
        record.wrDate = sqlDate(record.warrantyTime > 0 ? date.addMonths(record.warrantyTime) : QDate());
        record.contractTyp = r.chance(85) ? 0 : 1 + r.below(4);
        record.contractDate = sqlDate(record.contractTyp >= 2 ? date.addMonths(12 + r.below(36)) : QDate());
        record.toDel = r.chance(2);
        record.detail = r.chance(20) ? pageText(r, 40 + r.below(160), QString()) : QString();
        record.saveDate = sqlDate(date.addDays(r.below(30))) + QStringLiteral(" 10:15:00");

        // 1, 2, 3, 2 pages in turn: two pages per record on average.
        static const int pageCounts[] = {1, 2, 3, 2};
        record.pages.resize(pageCounts[i % 4]);
        for (int p = 0; p < record.pages.size(); ++p) {
            ArchivePage &page = record.pages[p];
            page.image = image;
            page.preview = preview;
            page.typ = QStringLiteral("application/pdf");
            page.fileName = QStringLiteral("scan_%1_%2.pdf").arg(i).arg(p + 1);
            // The first page names the sender, as a letter head does.
            const QString lead =
                p == 0 ? BVModule::SubStringReplace(record.name + QLatin1Char(' ') + record.info) : QString();
            page.text = pageText(r, 1024 + r.below(1024), lead);
        }
        writer.add(record);
    }
    return writer.config(QStringLiteral("#BenchData"), QString::number(kVersion)) && writer.commit();
}

} // namespace detail

// The archive of `records` records, made when missing or stale; "" when it
// cannot be made. Concurrent makers each build their own partial file and
// the first rename wins.
inline QString ensureArchive(int records)
{
    const QString file = archivePath(records);
    if (detail::hasCurrentMarker(file))
        return file;
    QDir().mkpath(folder());
    const QString partial =
        QDir(folder()).filePath(QStringLiteral("partial-%1-%2.kartovexdb").arg(records).arg(::getpid()));
    QFile::remove(partial);
    // The five built-in folders and one of the user's, counted in totals.
    const bool created = ArchiveBuilder()
                             .folder({6, QStringLiteral("Banque"), QStringLiteral("01"), 0, true, 80})
                             .createdAt(QDateTime::currentDateTime())
                             .write(partial);
    if (!created)
        return {};
    std::fprintf(stderr, "benchdata: making %s ...\n", qPrintable(file));
    if (!detail::fill(partial, records)) {
        QFile::remove(partial);
        return {};
    }
    if (!detail::hasCurrentMarker(file)) {
        QFile::remove(file);
        QFile::rename(partial, file);
    }
    QFile::remove(partial);
    return detail::hasCurrentMarker(file) ? file : QString();
}

// A bare connection to `file` (null when it does not open) set as the
// program's readers are: plans that never depend on bound values, the
// schema not trusted, defensive, no trigger or view run, a 5 s busy timeout
// and, with `mapped`, the file mapped as Database::setMapped maps it.
// `writes`: read-write, as the program's writer, which never maps.
inline sqlite3 *openBare(const QString &file, bool mapped, bool writes = false)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, writes ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    if (mapped)
        sqlite3_exec(db, "PRAGMA mmap_size=1099511627776", nullptr, nullptr, nullptr);
    return db;
}

// Binds the values of one of the application's statements to the same
// statement prepared through the C API: whole numbers as integers, the rest
// as text (the application binds nothing else in the measured queries).
inline void bindValues(sqlite3_stmt *stmt, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        if (value.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(stmt, i + 1, value.toLongLong());
        } else {
            const QByteArray utf8 = value.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
    }
}

// A statement straight through the C API: prepare, bind, step, read every
// column as its stored type, as the application's reads take each value
// (a number as a number: reading it as text would make the text, work the
// application never does). The rows it gave (their first column into `ids`
// when given), or -1 when it does not prepare or stops on an error.
inline qint64 bareStatement(sqlite3 *db, const QString &sql, const QVariantList &values = {},
                            QVector<qint64> *ids = nullptr)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        return -1;
    bindValues(stmt, values);
    qint64 rows = 0;
    std::size_t read = 0; // what the values were, kept from the optimiser
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (ids)
            ids->append(sqlite3_column_int64(stmt, 0));
        for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
            switch (sqlite3_column_type(stmt, col)) {
            case SQLITE_INTEGER:
                read += std::size_t(sqlite3_column_int64(stmt, col));
                break;
            case SQLITE_FLOAT:
                read += std::size_t(sqlite3_column_double(stmt, col) != 0);
                break;
            case SQLITE_TEXT:
                read += std::size_t(sqlite3_column_text(stmt, col) != nullptr)
                        + std::size_t(sqlite3_column_bytes(stmt, col));
                break;
            case SQLITE_BLOB:
                read += std::size_t(sqlite3_column_blob(stmt, col) != nullptr)
                        + std::size_t(sqlite3_column_bytes(stmt, col));
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(read);
    return rc == SQLITE_DONE ? rows : -1;
}

// The main() of a benchmark over the generated archive: makes (or reuses)
// the archive of `records` records, stores its path in `file`, then runs the
// registered cases.
inline int runOnArchive(int argc, char **argv, int records, QString &file)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer made;
    made.start();
    file = ensureArchive(records);
    std::fprintf(stderr, "archive %s ready after %.1f s\n", qPrintable(file), double(made.elapsed()) / 1000.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

} // namespace BenchData
