/*
 * Checks the pure rules that turn the editor form into something a save can store, with no
 * database involved: whether a save is allowed, the ItemRow and its ten-field search text, the
 * typed texts a save would not store as shown, cleanField, the French warranty label, and the
 * folder popup's rows and first selection. Each table test starts from completeForm, applies one
 * case's change lambda to a fresh copy and streams the case name into the expectation, so a
 * failing case names itself.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

#include "editor/recordform.h"
#include "common/printers.h"
#include "common/locales.h"

namespace {

// A form that may be saved: company, reference and a document date read as a date.
RecordForm completeForm()
{
    RecordForm form;
    form.docType = QStringLiteral("IN");
    form.company = QStringLiteral("Garage");
    form.reference = QStringLiteral("F-1");
    form.dateText = QStringLiteral("3/15/24");
    // invoiceDate is held apart from dateText because the save rules look at both, so a case can
    // keep the text while clearing the read date, which stands for text that did not parse.
    form.invoiceDate = QDate(2024, 3, 15);
    form.amountText = QStringLiteral("10");
    form.currency = QStringLiteral("CHF");
    return form;
}

// anyChecked goes to saveAllowed as its second argument and stands for whether any intake file row
// is checked; change edits the complete form, and allowed is the expected answer.
struct SaveCheckCase
{
    const char *name;
    bool anyChecked;
    std::function<void(RecordForm &)> change;
    bool allowed;
};

// As the table pins them, a save needs a checked file, a non-empty company and reference, a
// non-empty date text that was also read as a date, and, for contract states 2 and 3, a read
// contract date; state 4 needs none. Emptiness counts, not blankness: a one-space company passes.
TEST(RecordForm, SaveIsAllowedExactlyWhenTheFiveConditionsHold)
{
    const SaveCheckCase cases[] = {
        {"complete", true, [](RecordForm &) {}, true},
        {"no checked file", false, [](RecordForm &) {}, false},
        {"no company", true, [](RecordForm &f) { f.company.clear(); }, false},
        {"a blank company counts as filled", true, [](RecordForm &f) { f.company = QStringLiteral(" "); }, true},
        {"no reference", true, [](RecordForm &f) { f.reference.clear(); }, false},
        {"no date text", true, [](RecordForm &f) { f.dateText.clear(); }, false},
        {"date text that is no date", true, [](RecordForm &f) { f.invoiceDate = QDate(); }, false},
        {"state 3 without contract date", true, [](RecordForm &f) { f.contractState = 3; }, false},
        {"state 2 with text but no date", true,
         [](RecordForm &f) {
             // Contract date text alone is not enough: with contractDate left invalid, "x" still
             // refuses the save, so the read date decides.
             f.contractState = 2;
             f.contractDateText = QStringLiteral("x");
         },
         false},
        {"state 2 with a contract date", true,
         [](RecordForm &f) {
             f.contractState = 2;
             f.contractDateText = QStringLiteral("1/1/25");
             f.contractDate = QDate(2025, 1, 1);
         },
         true},
        {"state 4 needs no contract date", true, [](RecordForm &f) { f.contractState = 4; }, true},
        {"category, amount and tags may be empty", true,
         [](RecordForm &f) {
             // None of these three fields is a condition, so clearing all of them keeps the save
             // allowed.
             f.category.clear();
             f.amountText.clear();
             f.tags.clear();
         },
         true},
    };
    for (const SaveCheckCase &c : cases) {
        RecordForm form = completeForm();
        c.change(form);
        EXPECT_EQ(RecordRules::saveAllowed(form, c.anyChecked), c.allowed) << c.name;
    }
}

// search is the whole expected search text, warrantyTime the stored months, wrDate the warranty
// end and contractDate the stored contract date; a default-constructed date means none.
struct RowCase
{
    const char *name;
    std::function<void(RecordForm &)> change;
    QString search;
    qint64 warrantyTime;
    QDate wrDate;
    QDate contractDate;
};

// The search text is ten fields joined by "|", lower-cased and with accents folded: category,
// tags, company, reference, document date text, second date, amount with two decimals, currency,
// contract date, detail. An empty amount still gives ".00", and a negative one keeps its sign, as
// "-12.50".
TEST(RecordForm, RowAndSearchTextFollowTheFormRules)
{
    const RowCase cases[] = {
        {"no second date leaves field 6 empty", [](RecordForm &) {},
         QStringLiteral("||garage|f-1|3/15/24||10.00|chf||"), 0, {}, {}},
        {"24-month warranty ends two years later, the document date stays",
         [](RecordForm &f) {
             // With the box set, 24 months from the document date 2024-03-15 gives a warranty end
             // of 2026-03-15, while itemDate stays the document date.
             f.warranty = true;
             f.warrantyText = QStringLiteral("24");
         },
         QStringLiteral("||garage|f-1|3/15/24||10.00|chf||"), 24, QDate(2026, 3, 15), {}},
        {"undetermined warranty ends on the document date",
         [](RecordForm &f) {
             // "0" means an undetermined duration: warrantyTime stays 0 and the warranty end falls
             // on the document date itself.
             f.warranty = true;
             f.warrantyText = QStringLiteral("0");
         },
         QStringLiteral("||garage|f-1|3/15/24||10.00|chf||"), 0, QDate(2024, 3, 15), {}},
        {"warranty box clear keeps no duration", [](RecordForm &f) { f.warrantyText = QStringLiteral("24"); },
         QStringLiteral("||garage|f-1|3/15/24||10.00|chf||"), 0, {}, {}},
        {"state 1 with a date stores no contract date",
         [](RecordForm &f) {
             // Contract state 1 drops a contract date even when one is set, so both the row's
             // contractDate and the ninth search field stay empty.
             f.contractState = 1;
             f.contractDate = QDate(2025, 1, 1);
         },
         QStringLiteral("||garage|f-1|3/15/24||10.00|chf||"), 0, {}, {}},
        {"state 4 with a date stores it",
         [](RecordForm &f) {
             // State 4 keeps the date, and the ninth search field shows it in US short form,
             // 1/1/25.
             f.contractState = 4;
             f.contractDate = QDate(2025, 1, 1);
         },
         QStringLiteral("||garage|f-1|3/15/24||10.00|chf|1/1/25|"), 0, {}, QDate(2025, 1, 1)},
        {"CR and LF become blanks in one-line fields, the detail keeps them",
         [](RecordForm &f) {
             // "\r\n" is two characters and becomes two blanks ("ga  rage"); the detail, the tenth
             // field, keeps its newline.
             f.company = QStringLiteral("Ga\r\nrage");
             f.detail = QStringLiteral("a\nb");
         },
         QStringLiteral("||ga  rage|f-1|3/15/24||10.00|chf||a\nb"), 0, {}, {}},
        {"negative amount", [](RecordForm &f) { f.amountText = QStringLiteral("-12.5"); },
         QStringLiteral("||garage|f-1|3/15/24||-12.50|chf||"), 0, {}, {}},
        {"empty amount", [](RecordForm &f) { f.amountText.clear(); },
         QStringLiteral("||garage|f-1|3/15/24||.00|chf||"), 0, {}, {}},
        {"second date, tags and folded names",
         [](RecordForm &f) {
             // The second date fills the sixth field in US short form; tags keep their "</tags>"
             // separator and only have their letters folded; "L'Étoile" loses its apostrophe and
             // accent, giving "letoile".
             f.invoiceDate2 = QDate(2024, 4, 1);
             f.tags = QStringLiteral("Été</tags>Sport");
             f.company = QStringLiteral("L'Étoile");
             f.category = QStringLiteral("Auto");
         },
         QStringLiteral("auto|ete</tags>sport|letoile|f-1|3/15/24|4/1/24|10.00|chf||"), 0, {}, {}},
    };
    const QDateTime now(QDate(2024, 5, 2), QTime(8, 9, 10));
    for (const RowCase &c : cases) {
        RecordForm form = completeForm();
        c.change(form);
        const ItemRow row = RecordRules::itemRow(form, now, kUS);
        EXPECT_EQ(row.search, c.search) << c.name;
        EXPECT_EQ(row.warrantyTime, c.warrantyTime) << c.name;
        EXPECT_EQ(row.wrDate, c.wrDate) << c.name;
        EXPECT_EQ(row.contractDate, c.contractDate) << c.name;
        // No case touches invoiceDate, so every row must keep the document date as itemDate.
        EXPECT_EQ(row.itemDate, QDate(2024, 3, 15)) << c.name;
    }
}

// A text the save would store as another value than the one shown (a
// second date dropped, an amount misread) holds the save.
TEST(RecordForm, UnreadFieldsNameEachTextASaveWouldNotStoreAsShown)
{
    using K = RecordRules::UnreadField;
    const QLocale fr(QLocale::French, QLocale::France);
    // Each case names its locale because the same amount text can read under one locale and not
    // under another; unread lists the expected kinds in order.
    const struct
    {
        const char *name;
        const QLocale *locale;
        std::function<void(RecordForm &)> change;
        QVector<K::Kind> unread;
    } cases[] = {
        {"complete", &kUS, [](RecordForm &) {}, {}},
        {"a second date read", &kUS,
         [](RecordForm &f) {
             f.date2Text = QStringLiteral("3/14/25");
             f.invoiceDate2 = QDate(2025, 3, 14);
         },
         {}},
        {"a second date typed the other way round", &kUS,
         [](RecordForm &f) { f.date2Text = QStringLiteral("14.03.2025"); }, {K::Date2}},
        {"an ambiguous amount", &fr, [](RecordForm &f) { f.amountText = QStringLiteral("1.234"); }, {K::Amount}},
        {"an amount with a comma", &kUS, [](RecordForm &f) { f.amountText = QStringLiteral("1234,56"); }, {}},
        {"an expiry date that is no date", &kUS,
         [](RecordForm &f) {
             // State 4 stores its contract date, so text that does not read under the US locale,
             // with contractDate left invalid, is listed.
             f.contractState = 4;
             f.contractDateText = QStringLiteral("31/12/2025");
         },
         {K::ContractDate}},
        {"a contract date left over from a dated state", &kUS,
         [](RecordForm &f) {
             // State 1 stores no contract date, so leftover text there is not listed even though
             // it reads as no date.
             f.contractState = 1;
             f.contractDateText = QStringLiteral("x");
         },
         {}},
        {"all three, in form order", &kUS,
         [](RecordForm &f) {
             // Kinds come back in the order the fields stand on the form (second date, amount,
             // contract date), whatever order the lambda sets them in.
             f.date2Text = QStringLiteral("31.12.2025");
             f.amountText = QStringLiteral("12abc");
             f.contractState = 4;
             f.contractDateText = QStringLiteral("x");
         },
         {K::Date2, K::Amount, K::ContractDate}},
    };
    for (const auto &c : cases) {
        RecordForm form = completeForm();
        c.change(form);
        QVector<K::Kind> kinds;
        for (const RecordRules::UnreadField &field : RecordRules::unreadFields(form, *c.locale))
            kinds.append(field.kind);
        EXPECT_EQ(kinds, c.unread) << c.name;
    }
    // Each entry also carries the field's text as typed, here the French amount "1.234".
    RecordForm form = completeForm();
    form.amountText = QStringLiteral("1.234");
    ASSERT_EQ(RecordRules::unreadFields(form, fr).size(), 1);
    EXPECT_EQ(RecordRules::unreadFields(form, fr).first().text, QStringLiteral("1.234"));
}

// The stored name keeps its blanks and accented letters as typed, unlike the folded search text,
// and the amount text reads as the double -12.5.
TEST(RecordForm, StoredNamesKeepTheirLettersAndBlanks)
{
    RecordForm form = completeForm();
    form.company = QStringLiteral(" L'Étoile ");
    form.amountText = QStringLiteral("-12.5");
    const ItemRow row = RecordRules::itemRow(form, QDateTime::currentDateTime(), kUS);
    EXPECT_EQ(row.name, QStringLiteral(" L'Étoile "));
    EXPECT_DOUBLE_EQ(row.amount, -12.5);
}

TEST(RecordForm, NewRowLeavesMissingDatesOutAndClearsTheContractDate)
{
    RecordForm form = completeForm();
    form.contractState = 1;
    form.contractDate = QDate(2025, 1, 1);
    const DatabaseRecord record = RecordRules::newItemRecord(RecordRules::itemRow(form, QDateTime::currentDateTime()));
    QStringList columns;
    // The "unset" sentinel tells a ContractDate column that is absent (the string stays) from one
    // that is present with a null value.
    QVariant contractDate(QStringLiteral("unset"));
    for (const auto &[name, value] : record) {
        columns.append(name);
        if (name == QLatin1String("ContractDate"))
            contractDate = value;
    }
    // ItemDate is listed because the form read a document date; ItemDate2 and WRDate are left out
    // while null, and ID is not among the columns.
    EXPECT_TRUE(columns.contains(QStringLiteral("ItemDate")));
    EXPECT_FALSE(columns.contains(QStringLiteral("ItemDate2")));
    EXPECT_FALSE(columns.contains(QStringLiteral("WRDate")));
    EXPECT_FALSE(columns.contains(QStringLiteral("ID")));
    EXPECT_TRUE(contractDate.isNull());
}

TEST(RecordForm, CleanFieldTurnsEachLineBreakIntoOneBlank)
{
    // "\r\n" gives two blanks, and "\r" and "\n" give one each; the trailing blank is kept, so
    // cleanField does no trimming.
    EXPECT_EQ(RecordRules::cleanField(QStringLiteral("a\r\nb\rc\nd ")), QStringLiteral("a  b c d "));
    EXPECT_EQ(RecordRules::cleanField(QStringLiteral("plain")), QStringLiteral("plain"));
}

// Empty or "0" reads as undetermined; 24, 36, 120 and 240 read as whole years, while 12, 18 and 30
// stay in months. A negative count stays in months, letters after the digits are ignored ("24abc"
// is 2 years), and "12.9" reads as 12.
TEST(RecordForm, WarrantyLabelReadsMonthsOrWholeYears)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "Indéterminée"}, {"0", "Indéterminée"}, {"6", "6 mois"},     {"12", "12 mois"},
        {"18", "18 mois"},    {"24", "2 ans"},       {"30", "30 mois"},   {"36", "3 ans"},
        {"120", "10 ans"},    {"240", "20 ans"},     {"-24", "-24 mois"}, {"24abc", "2 ans"},
        {"12.9", "12 mois"},
    };
    for (const auto &[text, label] : cases)
        EXPECT_EQ(RecordRules::labelMonth(QString::fromUtf8(text), QStringLiteral("fr")), QString::fromUtf8(label))
            << text;
}

// Each folder gives one row tagged "SelFolder|" plus its code, in the order given; a separator row
// with an empty tag and the text "-" follows, and the "AddNew" row comes last.
TEST(RecordForm, FolderPopupKeepsItsFolderByCode)
{
    // In the order given (by name), not by code: "07" and "DO" sort before "IN".
    const QVector<FolderPopup::Folder> folders = {{QStringLiteral("DO"), QStringLiteral("Documents")},
                                                  {QStringLiteral("IN"), QStringLiteral("Factures")},
                                                  {QStringLiteral("RE"), QStringLiteral("Quittances renamed")},
                                                  {QStringLiteral("07"), QStringLiteral("Voiture")}};
    const QVector<FolderPopup::Row> rows = FolderPopup::rows(folders, QStringLiteral("Ajouter un nouveau dossier"));
    ASSERT_EQ(rows.size(), 6);
    QStringList tags;
    for (const FolderPopup::Row &row : rows)
        tags.append(row.tag);
    EXPECT_EQ(tags, (QStringList{QStringLiteral("SelFolder|DO"), QStringLiteral("SelFolder|IN"),
                                 QStringLiteral("SelFolder|RE"), QStringLiteral("SelFolder|07"), QString(),
                                 QStringLiteral("AddNew")}));
    EXPECT_EQ(rows.at(3).text, QStringLiteral("Voiture"));
    EXPECT_EQ(rows.at(4).text, QStringLiteral("-"));

    // remembered and navigation are the folder codes offered to the selection, and row is the
    // expected index into rows.
    struct Case
    {
        const char *name;
        QString remembered;
        QString navigation;
        int row;
    };
    // A new record starts in the invoices when nothing else chooses, not in
    // whatever folder comes first.
    const Case cases[] = {
        {"the shown folder under its new name", QStringLiteral("RE"), QStringLiteral("IN"), 2},
        {"nothing remembered: the active navigation folder", QString(), QStringLiteral("re"), 2},
        {"a deleted folder: the invoices", QStringLiteral("05"), QStringLiteral("RE"), 1},
        {"all data matches no folder: the invoices", QString(), QStringLiteral("DB"), 1},
        {"no code at all: the invoices", QString(), QString(), 1},
    };
    // A non-empty remembered code is the only one tried: a deleted "05" falls to the invoices even
    // with "RE" in navigation. With none remembered, the navigation code is matched without regard
    // to case ("re" finds row 2); otherwise the "IN" row is chosen.
    for (const Case &c : cases)
        EXPECT_EQ(FolderPopup::selection(rows, c.remembered, c.navigation), c.row) << c.name;

    // Without an "IN" folder, the fallback is row 0, the first folder.
    const QVector<FolderPopup::Row> withoutInvoices =
        FolderPopup::rows({{QStringLiteral("07"), QStringLiteral("Voiture")}}, QStringLiteral("x"));
    EXPECT_EQ(FolderPopup::selection(withoutInvoices, QString(), QString()), 0);
    // With no folders, only the separator and the "AddNew" rows remain, and selection gives 0 even
    // for a navigation code of "IN".
    const QVector<FolderPopup::Row> none = FolderPopup::rows({}, QStringLiteral("x"));
    ASSERT_EQ(none.size(), 2);
    EXPECT_EQ(FolderPopup::selection(none, QString(), QStringLiteral("IN")), 0);
    // tagField splits a tag on "|" and counts fields from 1, so field 2 of "SelFolder|07" is the
    // code; a tag with a single field gives an empty string.
    EXPECT_EQ(FolderPopup::tagField(QStringLiteral("SelFolder|07"), 2), QStringLiteral("07"));
    EXPECT_EQ(FolderPopup::tagField(QStringLiteral("AddNew"), 2), QString());
}

} // namespace
