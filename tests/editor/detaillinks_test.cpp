#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "editor/detaillinks.h"

namespace {

struct Case
{
    const char *text;
    const char *marked;   // the marked spans joined by "|", empty for none
    const char *urls;     // the URLs they open, joined by "|"
};

class DetailLinksFind : public ::testing::TestWithParam<Case>
{};

TEST_P(DetailLinksFind, MarksAddressesWithoutTheSentencePunctuation)
{
    const Case c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    QStringList marked, urls;
    for (const DetailLinks::Found &f : DetailLinks::find(text)) {
        marked << text.mid(f.start, f.length);
        urls << f.url.toString();
    }
    EXPECT_EQ(marked.join(u'|'), QString::fromUtf8(c.marked));
    EXPECT_EQ(urls.join(u'|'), QString::fromUtf8(c.urls));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetailLinksFind,
    ::testing::Values(
        Case{"Garantie: voir https://exemple.ch/garantie.", "https://exemple.ch/garantie",
             "https://exemple.ch/garantie"},
        Case{"(www.exemple.ch) et service@exemple.ch.", "www.exemple.ch|service@exemple.ch",
             "https://www.exemple.ch|mailto:service@exemple.ch"},
        Case{"https://fr.wiki.org/wiki/Vis_(outil), fin", "https://fr.wiki.org/wiki/Vis_(outil)",
             "https://fr.wiki.org/wiki/Vis_(outil)"},
        Case{"Facture 12.03.2025, montant 45.50 CHF", "", ""},
        Case{"ftp://exemple.ch et javascript:alert(1) ne sont pas des liens", "", ""},
        Case{"HTTP://EXEMPLE.CH", "HTTP://EXEMPLE.CH", "http://exemple.ch"}));

TEST(DetailLinks, EnabledAreaUnderlinesItsLinksAsTheTextChanges)
{
    QPlainTextEdit area;
    DetailLinks::enable(&area);
    DetailLinks::enable(&area);   // a second call adds nothing
    area.setPlainText(QStringLiteral("Notice: www.exemple.ch/notice"));
    DetailLinks::check(&area);

    const QList<QTextLayout::FormatRange> ranges = area.document()->firstBlock().layout()->formats();
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0].start, 8);
    EXPECT_EQ(ranges[0].length, 21);
    EXPECT_TRUE(ranges[0].format.fontUnderline());

    area.setPlainText(QStringLiteral("plus de lien"));
    EXPECT_TRUE(area.document()->firstBlock().layout()->formats().isEmpty());
}

}   // namespace
