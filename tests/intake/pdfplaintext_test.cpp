#include <QBuffer>
#include <QDir>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>

#include "app/bvmodule.h"
#include "common/testbytes.h"
#include "intake/docfiles.h"
#include "intake/heapcount.h"
#include "intake/pdfplaintext.h"
#include "intake/pdftextprocess.h"

namespace {

using Reading = PdfPlainText::Reading;

// With KARTOVEX_FUZZ_SEEDS naming a folder, the cases' PDFs are written
// there: the seed corpus of the reader's fuzz target (fuzz/README.md).
void seed(const char *name, const QByteArray &pdf)
{
    const QString folder = qEnvironmentVariable("KARTOVEX_FUZZ_SEEDS");
    if (folder.isEmpty())
        return;
    QString file = QString::fromUtf8(name);
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    TestBytes::writeFile(QDir(folder).filePath(file + QStringLiteral(".pdf")), pdf);
}

// The text the PDF library gives, page by page, as the application joins it.
QString libraryText(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QStringList pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages << document.getAllText(page).text();
    return pages.join(u'\n');
}

QByteArray deflated(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
             uLong(data.size()));
    out.resize(qsizetype(size));
    return out;
}

// A PDF of one page per content stream, fonts /F1 and /F2 in its resources.
struct Letter
{
    QList<QByteArray> pages;
    QByteArray font1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    QByteArray font2 = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>";
    QByteArray pageExtra;     // more entries of each page's dictionary
    QByteArray resourceExtra; // more entries of the resources
    QByteArray trailerExtra;
    QByteArray kidsExtra; // more kids of the page tree's root
    QByteArray catalogExtra;
    QByteArray fontsExtra; // more fonts of the resources
    bool compressed = false;
    QList<QByteArray> extraObjects; // numbered from 5 on

    QByteArray bytes() const
    {
        QList<QByteArray> objects;
        QByteArray kids;
        const int first = 5 + int(extraObjects.size());
        for (int i = 0; i < pages.size(); ++i)
            kids += QByteArray::number(first + 2 * i) + " 0 R ";
        objects << "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + ">>"
                << "<< /Type /Pages /Kids [" + kids + kidsExtra + "] /Count " + QByteArray::number(pages.size()) + " >>"
                << font1 << font2;
        objects += extraObjects;
        for (int i = 0; i < pages.size(); ++i) {
            const QByteArray contents = pageExtra.contains("/Contents")
                                            ? QByteArray()
                                            : "/Contents " + QByteArray::number(first + 2 * i + 1) + " 0 R ";
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
                       "/F2 4 0 R " + fontsExtra + ">> "
                           + resourceExtra + " >> " + contents + pageExtra + " >>";
            const QByteArray data = compressed ? deflated(pages.at(i)) : pages.at(i);
            objects << "<< /Length " + QByteArray::number(data.size())
                           + (compressed ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + data + "\nendstream";
        }
        return TestBytes::pdfOfObjects(objects, trailerExtra);
    }
};

QByteArray streamObject(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

Letter page(const QByteArray &content)
{
    Letter letter;
    letter.pages << content;
    return letter;
}

struct Case
{
    const char *name;
    Letter letter;
};

// Pages the reader must read, each exactly as the library does.
std::vector<Case> plainCases()
{
    Letter twoPages = page("BT /F1 10 Tf 40 790 Td (Facture 12)Tj ET");
    twoPages.pages << "BT /F1 10 Tf 40 790 Td (Page deux)Tj ET";
    Letter compressed = page("q 0.1 0 0 0.1 0 0 cm\n0 g\nq\n10 0 0 10 0 0 cm BT\n/F2 10 Tf\n1 0 0 1 40 790 Tm\n"
                             "(Garage Dupont, l'atelier)Tj\n12 TL\n(R\\351paration 1 234,56 EUR)'\n"
                             "(Total ``r\\351gl\\351'')'\nET\nQ\nQ");
    compressed.compressed = true;
    Letter imageOnPage = page("q 100 0 0 50 40 700 cm /Im1 Do Q BT /F1 10 Tf 40 790 Td (Avec logo)Tj ET");
    imageOnPage.extraObjects << streamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                                             "/DeviceGray /BitsPerComponent 8",
                                             "\x80");
    imageOnPage.resourceExtra = "/XObject << /Im1 5 0 R >>";
    Letter contentsArray = page("");
    contentsArray.extraObjects << streamObject({}, "BT /F1 10 Tf 40 790 Td 12 TL (Ligne)Tj")
                               << streamObject({}, "( suite)Tj T* (fin de page)Tj ET");
    contentsArray.pageExtra = "/Contents [5 0 R 6 0 R]";
    return {
        {"lines one under the other", page("BT /F1 10 Tf 40 790 Td 12 TL (Facture 12)Tj T* (Garage Dupont)Tj ET")},
        {"strings following each other on a line, fonts changing",
         page("BT /F1 10 Tf 40 790 Td (Total : )Tj /F2 14 Tf (123,40)Tj /F1 10 Tf ( EUR)Tj ET")},
        {"one text block per line", page("BT /F1 10 Tf 1 0 0 1 40 790 Tm (abc def)Tj ET "
                                         "BT /F1 10 Tf 1 0 0 1 300 760 Tm (ghi jkl)Tj ET")},
        {"quote operators and leading", page("BT /F1 10 Tf 40 790 Td 13 TL (un deux)Tj (trois)' 2 0 (quatre)\" ET")},
        {"runs of spaces kept once, a line's first and last kept",
         page("BT /F1 10 Tf 40 790 Td 12 TL (a   b    c  )Tj T* (  d e)Tj ET")},
        {"WinAnsi letters and signs",
         page("BT /F1 10 Tf 40 790 Td (\\351t\\351 \\200 5 \\222\\223\\224 \\226 \\227 \\205 \\214uvre \\234 "
              "\\212\\232\\237 \\240 \\255 \\337)Tj ET")},
        {"standard encoding quotes and ligatures", page("BT /F2 10 Tf 40 790 Td (l'\\256n `\\257' \\341 \\372)Tj ET")},
        {"hex strings and escapes", page("BT /F1 10 Tf 40 790 Td <46616374 757265>Tj 0 -20 Td (a\\(b\\)c\\\\d \\101)Tj ET")},
        {"a bigger font on the next line", page("BT /F1 10 Tf 40 790 Td (abc def)Tj /F1 30 Tf 0 -40 Td (ghi)Tj ET")},
        {"text outside the page and invisible text",
         page("BT /F1 10 Tf 3 Tr 40 790 Td (cach\\351)Tj 0 -2000 Td (dessous)Tj ET")},
        {"word spacing", page("BT /F1 10 Tf 40 790 Td 20 Tw (ab cd ef)Tj ET")},
        {"drawing around the text", page("0 0 1 rg 10 10 100 100 re f q 1 w 0 0 m 100 100 l S Q "
                                         "BT /F1 10 Tf 40 790 Td [(Fac)(ture)]TJ ET")},
        {"two pages", twoPages},
        {"widths of its own", [] {
             Letter letter = page("BT /F1 10 Tf 40 790 Td (abc bca)Tj ET");
             letter.font1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 99 /Widths [250 "
                            + QByteArray("0 ").repeated(64) + "500 600 700] >>";
             return letter;
         }()},
        {"compressed, scaled back to its size", compressed},
        {"an image beside the text", imageOnPage},
        {"contents in two streams", contentsArray},
        {"a page without text", page("0 0 1 rg 10 10 100 100 re f")},
        {"the font brought back by Q", page("BT /F1 10 Tf 40 790 Td (abc def)Tj ET q BT /F1 40 Tf ET Q "
                                          "BT 1 0 0 1 40 776 Tm (ghi jkl)Tj ET")},
    };
}

TEST(PdfPlainText, ReadsSimplePagesExactlyAsThePdfLibrary)
{
    for (const Case &c : plainCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = c.letter.bytes();
        seed(c.name, pdf);
        const std::optional<QString> text = PdfPlainText::text(pdf);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->toStdU16String(), libraryText(pdf).toStdU16String());
    }
    EXPECT_EQ(PdfPlainText::text(page("BT /F1 10 Tf 40 790 Td 12 TL (Facture 12)Tj T* (Garage)Tj ET").bytes()),
              QStringLiteral("Facture 12\r\nGarage"));
}

TEST(PdfPlainText, TheApplicationsStandardFontLetterIsReadPlainly)
{
    const QByteArray pdf = TestBytes::pdfStandardFont(
        {QStringLiteral("Facture 12\nSoci\u00e9t\u00e9 Caf\u00e9 (Lyon), l'\u00e9t\u00e9"), QStringLiteral("Total 1 234,56")});
    const std::optional<QString> text = PdfPlainText::text(pdf);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, libraryText(pdf));
}

// Pages the reader leaves to the library; the application's text is still
// the library's, a word the library cut at a line's end joined again.
TEST(PdfPlainText, LeavesToTheLibraryWhatTakesGlyphWidthsOrIsNotPlain)
{
    const auto withFont = [](const QByteArray &font, const QByteArray &content = "BT /F1 10 Tf 40 790 Td (Facture)Tj ET") {
        Letter letter = page(content);
        letter.font1 = font;
        return letter;
    };
    Letter embedded = withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 5 0 R >>");
    embedded.extraObjects << "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontFile 6 0 R >>"
                          << streamObject({}, "xxxx");
    Letter encrypted = page("BT /F1 10 Tf 40 790 Td (Facture)Tj ET");
    encrypted.trailerExtra = "/Encrypt << /Filter /Standard /V 1 /R 2 >>";
    Letter form = page("/Fm1 Do");
    form.extraObjects << streamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /Font << "
                                      "/F1 3 0 R >> >>",
                                      "BT /F1 10 Tf 40 790 Td (Form)Tj ET");
    form.resourceExtra = "/XObject << /Fm1 5 0 R >>";
    Letter rotated = page("BT /F1 10 Tf 40 790 Td (Facture)Tj ET");
    rotated.pageExtra = "/Rotate 90";
    Letter twice = page("BT /F1 10 Tf 40 790 Td (Facture)Tj ET");
    twice.extraObjects << streamObject({}, "BT /F1 10 Tf 40 790 Td (Avoir)Tj ET");
    twice.pageExtra = "/Contents 7 0 R /Contents 5 0 R";
    const std::vector<Case> cases = {
        {"a move along the line", page("BT /F1 10 Tf 40 790 Td (abc)Tj 100 0 Td (def)Tj ET")},
        {"a line too close under the one before", page("BT /F1 10 Tf 40 790 Td (abc)Tj 0 -8 Td (def)Tj ET")},
        {"a line above", page("BT /F1 10 Tf 40 790 Td (abc)Tj 0 30 Td (def)Tj ET")},
        {"a shift inside a string array", page("BT /F1 10 Tf 40 790 Td [(abc)-300(def)]TJ ET")},
        {"character spacing", page("BT /F1 10 Tf 40 790 Td 3 Tc (abcd)Tj ET")},
        {"horizontal scaling", page("BT /F1 10 Tf 40 790 Td 50 Tz (abcd)Tj ET")},
        {"text rise", page("BT /F1 10 Tf 40 790 Td 3 Ts (abcd)Tj ET")},
        {"scaled text", page("BT /F1 10 Tf 0.1 0 0 0.1 40 790 Tm (abc)Tj 0 -30 Td (def)Tj ET")},
        {"rotated text", page("BT /F1 10 Tf 0 1 -1 0 100 100 Tm (abc)Tj ET")},
        {"a string of one character", page("BT /F1 10 Tf 40 790 Td (O)Tj 0 -18 Td (X)Tj ET")},
        {"a string without a letter or digit", page("BT /F1 10 Tf 40 790 Td (ab)Tj (,_)Tj ET")},
        {"a string of spaces", page("BT /F1 10 Tf 40 790 Td 12 TL (abc)Tj T* ( )Tj T* (def)Tj ET")},
        {"a word cut at the end of its line", page("BT /F1 10 Tf 40 790 Td 12 TL (abc- )Tj T* (def)Tj ET")},
        {"a control character", page("BT /F1 10 Tf 40 790 Td (a\\tb)Tj ET")},
        {"a code the standard encoding lacks", page("BT /F2 10 Tf 40 790 Td (ab\\200)Tj ET")},
        {"an inline image", page("BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI BT /F1 10 Tf 40 790 Td (abc)Tj ET")},
        {"marked content with its own text",
         page("/Span << /ActualText (x) >> BDC BT /F1 10 Tf 40 790 Td (abc)Tj ET EMC")},
        {"a form", form},
        {"an embedded font", embedded},
        {"a ToUnicode map",
         withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 2 0 R >>")},
        {"an encoding with differences",
         withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /B] >> >>")},
        {"a TrueType font", withFont("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>")},
        {"a font that is not standard", withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Arial >>")},
        {"the symbol font", withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>")},
        {"a font descriptor", withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor << "
                                       "/Type /FontDescriptor /FontName /Helvetica /Flags 32 /Ascent 2000 >> >>")},
        {"widths of its own that let letters fall on one another",
         withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 97 /LastChar 99 /Widths [0 0 0] >>",
                  "BT /F1 10 Tf 40 790 Td (aabbcc)Tj ET")},
        {"an encrypted file", encrypted},
        {"a rotated page", rotated},
        {"a key given twice", twice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = c.letter.bytes();
        seed(c.name, pdf);
        EXPECT_FALSE(PdfPlainText::text(pdf).has_value());
        EXPECT_EQ(DocFiles::pdfTextOf(pdf), libraryText(pdf).remove(QChar(0xFFFE)));
    }

    // A page tree whose node names itself twice would be walked 2^32 times;
    // a chain of streams each measured by the next would go as deep as the
    // file is long.
    Letter tree = page("BT /F1 10 Tf 40 790 Td (Facture)Tj ET");
    tree.extraObjects << "<< /Type /Pages /Kids [5 0 R 5 0 R] /Count 2 >>";
    tree.kidsExtra = "5 0 R";
    EXPECT_FALSE(PdfPlainText::text(tree.bytes()).has_value());
    Letter chain = page("BT /F1 10 Tf 40 790 Td (Facture)Tj ET");
    for (int i = 0; i < 200; ++i)
        chain.extraObjects << "<< /Length " + QByteArray::number(6 + i) + " 0 R >>\nstream\nx\nendstream";
    chain.extraObjects << "1";
    chain.pageExtra = "/Contents 5 0 R";
    EXPECT_FALSE(PdfPlainText::text(chain.bytes()).has_value());

    // A cross-reference stream instead of a table.
    QByteArray streamed = page("BT /F1 10 Tf 40 790 Td (Facture)Tj ET").bytes();
    streamed.replace("xref\n0 ", "xrof\n0 ");
    EXPECT_FALSE(PdfPlainText::text(streamed).has_value());
}

// Whatever byte of a letter is damaged, the reader either leaves the file
// to the library or reads what the library reads.
TEST(PdfPlainText, ADamagedFileIsLeftToTheLibraryOrReadAsItDoes)
{
    // The library read thousands of times: it learns the system's fonts once.
    const DocFiles::PdfLibraryHold library;
    Letter letter = page("BT /F1 10 Tf 40 790 Td 12 TL (Facture 12)Tj T* ((Lyon) 1 234,56)' ET");
    const QByteArray pdf = letter.bytes();
    letter.compressed = true;
    const QByteArray packed = letter.bytes();
    int readPlainly = 0;
    for (const QByteArray &original : {pdf, packed}) {
        for (qsizetype at = 0; at < original.size(); ++at) {
            for (const char damage : {'\0', '(', '9'}) {
                QByteArray damaged = original;
                damaged[at] = damage;
                const std::optional<QString> text = PdfPlainText::text(damaged);
                if (!text)
                    continue;
                ++readPlainly;
                ASSERT_EQ(text->toStdU16String(), libraryText(damaged).toStdU16String())
                    << "byte " << at << " of " << original.size() << " set to " << int(damage);
            }
        }
        for (qsizetype size = 0; size < original.size(); ++size) {
            const std::optional<QString> text = PdfPlainText::text(original.left(size));
            if (text) {
                ASSERT_EQ(text->toStdU16String(), libraryText(original.left(size)).toStdU16String())
                    << "cut at " << size;
            }
        }
    }
    EXPECT_GT(readPlainly, 0);
}

// Files made to cost far more than their size: each is read within the
// budget of its size, checked by what the reading counted.
TEST(PdfPlainText, AHostileDocumentIsReadWithinItsBudget)
{
    // Many pages showing one compressed content stream.
    const auto sharedContent = [](int pages, int lines) {
        QByteArray content = "BT /F1 10 Tf 40 790 Td 12 TL (Facture 12)Tj";
        for (int i = 0; i < lines; ++i)
            content += " T* (Ligne de la facture)Tj";
        content += " ET";
        Letter letter;
        for (int i = 0; i < pages; ++i)
            letter.pages << QByteArray();
        letter.extraObjects << streamObject("/Filter /FlateDecode", deflated(content));
        letter.pageExtra = "/Contents 5 0 R";
        return std::pair{letter.bytes(), qint64(content.size())};
    };
    const auto [fewPages, fewPagesContent] = sharedContent(40, 20);
    const auto [manyPages, manyPagesContent] = sharedContent(2000, 20000);
    // A content array of a million items.
    Letter longArray = page("[" + QByteArray("0 ").repeated(1000000) + "] pop BT /F1 10 Tf 40 790 Td (abc)Tj ET");
    longArray.compressed = true;
    // The same within the bytes' budget.
    const Letter longArrayAsItIs = page("BT /F1 10 Tf 40 790 Td (abc)Tj ET [" + QByteArray("0 ").repeated(200000) + "] pop");
    // Resources of 100,000 keys, and a text in them.
    Letter manyKeys = page("BT /F1 10 Tf 40 790 Td (Facture 12)Tj ET");
    for (int i = 0; i < 100000; ++i)
        manyKeys.resourceExtra += "/K" + QByteArray::number(i) + " 0 ";

    const struct
    {
        const char *name;
        QByteArray pdf;
        Reading::Outcome outcome;
        qint64 unpacked; // the most unpacked, -1 for the budget
        QString text;    // the text's start
        qint64 entries = -1; // the most entries, -1 for the budget
    } cases[] = {
        // Its stream unpacked once, not once a page.
        {"pages sharing one content stream", fewPages, Reading::Plain, fewPagesContent,
         QStringLiteral("Facture 12\r\nLigne de la facture")},
        {"thousands of pages sharing one large content stream", manyPages, Reading::OverBudget, manyPagesContent,
         QStringLiteral("Facture 12\r\nLigne de la facture")},
        {"a long array in a page's contents", longArray.bytes(), Reading::OverBudget, -1, QString()},
        // Within the bytes' budget it is left to the library, past the items
        // an array of a page may hold.
        {"a long array in a page's contents, not compressed", longArrayAsItIs.bytes(), Reading::NotPlain, -1,
         QString(), 2048},
        {"a dictionary of very many keys", manyKeys.bytes(), Reading::Plain, -1, QStringLiteral("Facture 12")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.name, c.pdf);
        const PdfPlainText::Budget budget = PdfPlainText::Budget::of(c.pdf.size());
        const Reading reading = PdfPlainText::read(c.pdf);
        EXPECT_EQ(reading.outcome, c.outcome);
        EXPECT_TRUE(reading.text.startsWith(c.text)) << reading.text.left(100).toStdString();
        const PdfPlainText::Stats &spent = reading.stats;
        EXPECT_LE(spent.unpackedBytes, c.unpacked >= 0 ? c.unpacked : budget.unpackedBytes);
        EXPECT_LE(spent.contentBytes, budget.contentBytes);
        EXPECT_LE(spent.objects, budget.objects);
        EXPECT_LE(spent.entries, c.entries >= 0 ? c.entries : budget.entries);
        EXPECT_LE(spent.textChars, budget.textChars);
        EXPECT_EQ(spent.textChars, reading.text.size());
        // Each key of a dictionary is looked up at once, not against all the
        // keys before it.
        EXPECT_LE(spent.keyProbes, 16 * spent.entries);
        // The budget grows with the file, within a bound.
        EXPECT_LE(budget.unpackedBytes, qint64(64) << 20);
        EXPECT_LE(budget.unpackedBytes, (qint64(1) << 20) + 32 * c.pdf.size());
    }
    // The pages sharing a stream each give its text once.
    const QString onePage = (QStringList{QStringLiteral("Facture 12")} + QStringList(20, QStringLiteral("Ligne de la facture")))
                                .join(QStringLiteral("\r\n"));
    EXPECT_EQ(PdfPlainText::read(fewPages).text, QStringList(40, onePage).join(u'\n'));
    EXPECT_EQ(PdfPlainText::read(fewPages).stats.unpackedBytes, fewPagesContent);
}

// Files made to cost far more than their size where the budget did not
// look: bytes scanned for nothing, a font read again and again, parsed items
// held by the million, plain content read slowly, a long string array. Each
// costs a small multiple of its size, counted by the reading and by the
// heap it took.
TEST(PdfPlainText, AHostileDocumentCostsASmallMultipleOfItsSize)
{
    constexpr qint64 MB = 1 << 20;
    const QByteArray text = "BT /F1 10 Tf 40 790 Td (Facture 12)Tj ET\n";
    // Many pages sharing one compressed stream: a line of text, then
    // nothing but a comment or blanks.
    const auto trailing = [&](const QByteArray &tail) {
        Letter letter;
        for (int i = 0; i < 200; ++i)
            letter.pages << QByteArray();
        letter.extraObjects << streamObject("/Filter /FlateDecode", deflated(text + tail));
        letter.pageExtra = "/Contents 5 0 R";
        return letter.bytes();
    };
    // Pages whose contents name one stream of a comment a thousand times.
    Letter repeated;
    for (int i = 0; i < 20; ++i)
        repeated.pages << QByteArray();
    repeated.extraObjects << streamObject({}, "%" + QByteArray(8190, 'x') + "\n")
                          << "[" + QByteArray("5 0 R ").repeated(1000) + "]";
    repeated.pageExtra = "/Contents 6 0 R";
    // Pages each naming one font of long widths under 300 names.
    const auto sharedFont = [&](int pages) {
        Letter letter;
        QByteArray content = "BT";
        for (int i = 0; i < 300; ++i) {
            letter.fontsExtra += "/W" + QByteArray::number(i) + " 3 0 R ";
            content += " /W" + QByteArray::number(i) + " 10 Tf";
        }
        letter.extraObjects << streamObject("/Filter /FlateDecode", deflated(content + " 40 790 Td (Facture 12)Tj ET"));
        for (int i = 0; i < pages; ++i)
            letter.pages << QByteArray();
        letter.pageExtra = "/Contents 5 0 R";
        letter.font1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /Widths ["
                       + QByteArray("600 ").repeated(4000) + "] >>";
        return letter.bytes();
    };
    // An array of one-byte names in the catalog.
    Letter names = page(text);
    names.catalogExtra = "/Names [" + QByteArray("/a ").repeated(100000) + "]";
    // Operands of nested arrays of 1,024 empty names.
    Letter nested = page("[" + ("[" + QByteArray("/ ").repeated(1024) + "]").repeated(400) + "] pop " + text);
    nested.compressed = true;
    // Plain drawing that fills the content budget.
    Letter drawing;
    for (int i = 0; i < 4; ++i)
        drawing.pages << QByteArray();
    drawing.extraObjects << streamObject("/Filter /FlateDecode", deflated(QByteArray("0 0 m 1 1 l S q Q\n").repeated(14000)));
    drawing.pageExtra = "/Contents 5 0 R";
    // A string array over the items an array of a page may hold.
    const Letter longLine = page("BT /F1 10 Tf 40 790 Td [" + QByteArray("()").repeated(8000) + "(ab)]TJ ET");

    const struct
    {
        const char *name;
        QByteArray pdf;
        Reading::Outcome outcome;
        QString text;            // the text's start
        qint64 allocations = -1; // the most blocks taken from the heap, -1 for any
    } cases[] = {
        {"a comment after the last operator of a shared stream", trailing("%" + QByteArray(MB, 'x')),
         Reading::OverBudget, QStringLiteral("Facture 12\nFacture 12")},
        {"blanks after the last operator of a shared stream", trailing(QByteArray(MB, ' ')), Reading::OverBudget,
         QStringLiteral("Facture 12\nFacture 12")},
        {"contents naming one stream of a comment a thousand times", repeated.bytes(), Reading::OverBudget, QString()},
        {"one font of long widths under 300 names", sharedFont(4), Reading::Plain, QStringLiteral("Facture 12")},
        {"pages using one font of long widths", sharedFont(100), Reading::Plain, QStringLiteral("Facture 12"), 10000},
        {"an array of one-byte names in the catalog", names.bytes(), Reading::Plain, QStringLiteral("Facture 12")},
        {"operands of nested arrays of empty names", nested.bytes(), Reading::NotPlain, QString()},
        // Next to no block a number or an operator.
        {"plain drawing filling the content budget", drawing.bytes(), Reading::Plain, QStringLiteral("\n\n\n"), 2000},
        {"a string array longer than an array of a page may be", longLine.bytes(), Reading::NotPlain, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.name, c.pdf);
        const PdfPlainText::Budget budget = PdfPlainText::Budget::of(c.pdf.size());
        HeapCount::start();
        const Reading reading = PdfPlainText::read(c.pdf);
        const HeapCount::Taken taken = HeapCount::taken();
        EXPECT_EQ(reading.outcome, c.outcome);
        EXPECT_TRUE(reading.text.startsWith(c.text)) << reading.text.left(100).toStdString();
        if (c.outcome == Reading::NotPlain) {
            EXPECT_TRUE(reading.text.isEmpty());
        }
        const PdfPlainText::Stats &spent = reading.stats;
        // Every byte scanned is charged, within a small multiple of the
        // file's size.
        EXPECT_LE(spent.scannedBytes, budget.scannedBytes);
        EXPECT_LE(budget.scannedBytes, 2 * MB + 40 * c.pdf.size());
        EXPECT_LE(spent.contentBytes, budget.contentBytes);
        EXPECT_LE(spent.entries, budget.entries);
        // The memory held: counted by the reading, and taken from the heap:
        // the streams unpacked and what a file's bytes may hold once parsed.
        EXPECT_LE(spent.heldBytes, budget.heldBytes);
        EXPECT_LE(taken.peakBytes, 2 * MB + 24 * c.pdf.size() + 3 * spent.unpackedBytes) << taken.peakBytes;
        if (c.allocations >= 0) {
            EXPECT_LE(taken.allocations, c.allocations);
        }
    }
}

// Beyond the budget a document keeps the text read so far and is not
// handed to the PDF library, which has no budget.
TEST(PdfPlainText, ADocumentOverItsBudgetKeepsTheTextReadSoFar)
{
    Letter letter = page("BT /F1 10 Tf 40 790 Td 12 TL (Facture 12)Tj T* (Garage Dupont)Tj T* (Total 1 234,56)Tj ET");
    const QByteArray pdf = letter.bytes();
    const QString whole = *PdfPlainText::text(pdf);
    ASSERT_EQ(whole, QStringLiteral("Facture 12\r\nGarage Dupont\r\nTotal 1 234,56"));
    const struct
    {
        const char *name;
        qint64 PdfPlainText::Stats::*spent;
        qint64 limit;
        QString text;
    } cases[] = {
        {"text", &PdfPlainText::Stats::textChars, 15, QStringLiteral("Facture 12\r\nGar")},
        {"content bytes", &PdfPlainText::Stats::contentBytes, 70, QStringLiteral("Facture 12\r\nGarage Dupont")},
        {"unpacked bytes", &PdfPlainText::Stats::unpackedBytes, 20, QString()},
        {"objects", &PdfPlainText::Stats::objects, 10, QString()},
        {"entries", &PdfPlainText::Stats::entries, 5, QString()},
        {"bytes scanned", &PdfPlainText::Stats::scannedBytes, 200, QString()},
        {"memory held", &PdfPlainText::Stats::heldBytes, 100, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PdfPlainText::Budget budget = PdfPlainText::Budget::of(pdf.size());
        budget.*c.spent = c.limit;
        const Reading reading = PdfPlainText::read(pdf, nullptr, budget);
        EXPECT_EQ(reading.outcome, Reading::OverBudget);
        EXPECT_EQ(reading.text, c.text);
        EXPECT_LE(reading.stats.*c.spent, c.limit);
    }
}

// Numbers past what they are converted to: each file is left to the library
// (the sanitized build stops at any undefined conversion).
TEST(PdfPlainText, NumbersOutOfRangeAreCheckedBeforeTheyAreConverted)
{
    const QByteArray letter = page("BT /F1 10 Tf 40 790 Td (Facture)Tj ET").bytes();
    // An object's bytes are replaced by as many, so that every offset still
    // holds; the cross-reference table comes after the objects.
    const auto replaced = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray pdf = letter;
        const qsizetype at = pdf.indexOf(from);
        EXPECT_GE(at, 0) << from.constData();
        return pdf.replace(at, from.size(), to + QByteArray(std::max<qsizetype>(0, from.size() - to.size()), ' '));
    };
    const QByteArray font = " 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const QByteArray plainFont = " 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const auto firstChar = [](const QByteArray &first) {
        Letter l = page("BT /F1 10 Tf 40 790 Td (abc)Tj ET");
        l.font1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar " + first
                  + " /LastChar 99 /Widths [500 500 500] >>";
        return l.bytes();
    };
    const struct
    {
        const char *name;
        QByteArray pdf;
    } cases[] = {
        {"an offset past long long", replaced("0000000009 00000 n \n", "99999999999999999999999 0 n\n")},
        {"an offset of 1e300", replaced("0000000009 00000 n \n", "1" + QByteArray(300, '0') + " 0 n\n")},
        {"an object number past int", replaced("\n3" + font, "\n99999999999" + plainFont)},
        {"an object number past long long", replaced("\n3" + font, "\n999999999999999999999999" + plainFont)},
        {"a first code of -3000000000", firstChar("-3000000000")},
        {"a first code of 3000000000", firstChar("3000000000")},
        {"a first code of 2.5", firstChar("2.5")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.name, c.pdf);
        EXPECT_EQ(PdfPlainText::read(c.pdf).outcome, Reading::NotPlain);
        EXPECT_EQ(DocFiles::pdfTextOf(c.pdf), libraryText(c.pdf));
    }
}

// A set cancel ends the reading within a few thousand objects, and the
// library is not asked then.
TEST(PdfPlainText, ACancelEndsTheReading)
{
    QByteArray content = "BT /F1 10 Tf 40 790 Td 12 TL";
    for (int i = 0; i < 20000; ++i)
        content += " T* (Ligne)Tj";
    const QByteArray pdf = page(content + " ET").bytes();
    ASSERT_EQ(PdfPlainText::read(pdf).outcome, Reading::Plain);
    const std::atomic<bool> cancel{true};
    const Reading reading = PdfPlainText::read(pdf, &cancel);
    EXPECT_EQ(reading.outcome, Reading::Cancelled);
    EXPECT_TRUE(reading.text.isEmpty());
    EXPECT_LE(reading.stats.objects, 4096);
    EXPECT_FALSE(PdfPlainText::text(pdf, &cancel).has_value());
    EXPECT_TRUE(DocFiles::pdfTextOf(pdf, &cancel).isEmpty());
}

// A word cut by a hyphen at a line's end: the library marks the cut with
// U+FFFE and drops the line's end; the stored text has the word whole, in
// this process and in the text program, and no non-character.
TEST(PdfPlainText, AWordCutAtALinesEndIsStoredWhole)
{
    const struct
    {
        const char *name;
        QByteArray content;
        QString text;
    } cases[] = {
        {"a hyphen", "BT /F1 10 Tf 40 790 Td 12 TL (une fac-)Tj T* (ture ici)Tj ET", QStringLiteral("une facture ici")},
        {"a soft hyphen", "BT /F1 10 Tf 40 790 Td 12 TL (une fac\\255)Tj T* (ture ici)Tj ET",
         QStringLiteral("une facture ici")},
        {"a hyphen and a space", "BT /F1 10 Tf 40 790 Td 12 TL (r\\351pa- )Tj T* (ration)Tj ET",
         QStringLiteral("r\u00e9paration")},
        {"a number is no word", "BT /F1 10 Tf 40 790 Td 12 TL (un 12-)Tj T* (13 ici)Tj ET",
         QStringLiteral("un 12-\r\n13 ici")},
    };
    PdfTextProcess program(PdfTextProcess::program(), nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = page(c.content).bytes();
        seed(c.name, pdf);
        EXPECT_EQ(DocFiles::pdfTextOf(pdf).toStdU16String(), c.text.toStdU16String());
        if (!PdfTextProcess::program().isEmpty()) {
            const std::optional<QString> folded = program.text(pdf);
            ASSERT_TRUE(folded.has_value());
            EXPECT_EQ(folded->toStdU16String(), BVModule::SubStringReplace(c.text).toStdU16String());
        }
    }
    EXPECT_EQ(DocFiles::withCutWordsJoined(QStringLiteral("fac\ufffeture \uffffici")), QStringLiteral("facture ici"));
}

} // namespace
