/*
 * Tests MenuBuilder against a sample menu built with MenuModel's helpers. `outline` turns a built
 * QMenu into one string per visible action, so each case compares a whole menu in one check.
 * `findAction` looks up actions by their data tag. The tests check how entries are shown, that
 * triggering an action reports its entry, and that `popUp` returns the choice. The pop-up cases
 * act from a zero-delay timer, which only fires once the pop-up's own event loop is running, and
 * close the menu so that `popUp` can return.
 */
#include "kit/menubuilder.h"
#include "kit/menumodel.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using MenuModel::Entry;

// A solid 16x16 picture, so an entry given it shows a non-null icon, the last flag digit in
// `outline`.
QImage swatch()
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    return picture;
}

// A menu with every kind of entry; captions that are record values ("-",
// "&") among them.
QVector<Entry> sample()
{
    // The only entry with a target and an icon, and it sits inside a submenu, so the trigger test
    // proves a nested action reports the whole entry.
    Entry copyTo = MenuModel::action(QStringLiteral("Bureau"), QStringLiteral("CopyTo"));
    copyTo.target = QStringLiteral("/data/DB/Bureau.kartovexdb");
    copyTo.icon = swatch();
    return {MenuModel::action(QStringLiteral("Garage & Fils"), QStringLiteral("CopyComp")),
            MenuModel::separator(),
            MenuModel::action(QStringLiteral("-"), QStringLiteral("CopyRef"), true),
            MenuModel::action(QStringLiteral("Renommer"), QStringLiteral("Rename"), false, false),
            MenuModel::submenu(QStringLiteral("Copier vers"), {copyTo}),
            MenuModel::submenu(QStringLiteral("Type"), {})};
}

// The menu as one text per action shown: "-" a separator, else
// "caption|tag|checkable checked enabled icon", a submenu's actions in braces.
QStringList outline(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions()) {
        // Skipping hidden actions is what makes a submenu header that was given no entries drop
        // out of the late-submenu test's second case.
        if (!a->isVisible())
            continue;
        // A separator is checked before its text, so it gives "-" while the action captioned "-"
        // still gives "-|CopyRef|1110".
        if (a->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        // The four digits are checkable, checked, enabled and has-icon; for example "1110" is
        // checkable, checked and enabled, with no icon.
        QString line = QStringLiteral("%1|%2|%3%4%5%6")
                           .arg(a->text(), a->data().toString())
                           .arg(int(a->isCheckable()))
                           .arg(int(a->isChecked()))
                           .arg(int(a->isEnabled()))
                           .arg(int(!a->icon().isNull()));
        // A submenu's actions follow in braces; a submenu with no actions gives "{}".
        if (a->menu())
            line += u'{' + outline(*a->menu()).join(u',') + u'}';
        out << line;
    }
    return out;
}

// Depth first in menu order: the first match wins, so with two "CAT" actions it returns "Auto".
// Returns nullptr when no action carries the tag.
QAction *findAction(const QMenu &menu, const QString &tag)
{
    for (QAction *a : menu.actions()) {
        if (!a->isSeparator() && a->data().toString() == tag)
            return a;
        if (a->menu()) {
            if (QAction *inner = findAction(*a->menu(), tag))
                return inner;
        }
    }
    return nullptr;
}

} // namespace

TEST(MenuBuilder, FillShowsEachEntryAsItStands)
{
    QMenu menu;
    MenuBuilder::fill(menu, sample());
    // The caption shows "&" doubled, so it is not taken as a mnemonic. The entry made with false,
    // false is neither checkable nor enabled (0000). Submenu headers carry no tag, and the empty
    // "Type" submenu still shows.
    const QStringList expected{"Garage && Fils|CopyComp|0010",
                               "-",
                               "-|CopyRef|1110",
                               "Renommer|Rename|0000",
                               "Copier vers||0010{Bureau|CopyTo|0011}",
                               "Type||0010{}"};
    EXPECT_EQ(outline(menu), expected);
}

TEST(MenuBuilder, ATriggeredActionReportsItsEntry)
{
    QMenu menu;
    QVector<Entry> chosen;
    // The callback records each reported entry, in trigger order.
    MenuBuilder::fill(menu, sample(), [&](const Entry &e) { chosen << e; });
    QAction *copyTo = findAction(menu, QStringLiteral("CopyTo"));
    ASSERT_NE(copyTo, nullptr);
    copyTo->trigger();
    findAction(menu, QStringLiteral("CopyComp"))->trigger();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].tag, QStringLiteral("CopyTo"));
    EXPECT_EQ(chosen[0].text, QStringLiteral("Bureau"));
    EXPECT_EQ(chosen[0].target, QStringLiteral("/data/DB/Bureau.kartovexdb"));
    // The reported text is the entry's own, with a single "&", not the shown caption.
    EXPECT_EQ(chosen[1].text, QStringLiteral("Garage & Fils"));
}

TEST(MenuBuilder, PopUpGivesTheChoiceOrAnEntryWithoutTag)
{
    // Each case acts on the shown menu once the pop-up's own loop runs.
    const struct
    {
        const char *tag;   // the action to choose; "" closes the menu
        const char *target;
    } cases[] = {{"CopyTo", "/data/DB/Bureau.kartovexdb"}, {"", ""}};
    for (const auto &c : cases) {
        const QString tag = QString::fromLatin1(c.tag);
        // `popUp` blocks until its menu closes, so this timer fires inside that loop. At that
        // point the shown menu is the application's active popup.
        QTimer::singleShot(0, [tag] {
            auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(shown, nullptr);
            // With an empty tag nothing is triggered, and the returned entry must carry an empty
            // tag and target.
            if (QAction *a = tag.isEmpty() ? nullptr : findAction(*shown, tag))
                a->trigger();
            shown->close();
        });
        const Entry picked = MenuBuilder::popUp(sample(), QPoint(10, 10));
        EXPECT_EQ(picked.tag, tag);
        EXPECT_EQ(picked.target, QString::fromLatin1(c.target));
    }
}

// A submenu shown without its entries, off, takes them once they come and
// is on; with none its header goes. Its chosen entries reach the pop-up's
// choice.
TEST(MenuBuilder, ALateSubmenuTakesItsEntriesWhileTheMenuIsShown)
{
    // `fillLater` finds the submenu by this name. Disabled and empty, it first shows as
    // "Rubrique||0000{}".
    Entry waiting = MenuModel::submenu(QStringLiteral("Rubrique"), {});
    waiting.enabled = false;
    waiting.name = QStringLiteral("Late");
    const QVector<Entry> entries{MenuModel::action(QStringLiteral("Imprimer"), QStringLiteral("Print")), waiting};
    const QVector<Entry> late{MenuModel::action(QStringLiteral("Auto"), QStringLiteral("CAT")),
                              MenuModel::action(QStringLiteral("Santé"), QStringLiteral("CAT"))};

    const struct
    {
        QVector<Entry> late;
        QStringList shown;
        const char *choose;
    } cases[] = {
        {late, {"Imprimer|Print|0010", "Rubrique||0010{Auto|CAT|0010,Santé|CAT|0010}"}, "CAT"},
        {{}, {"Imprimer|Print|0010"}, ""},
    };
    for (const auto &c : cases) {
        QStringList atOnce;
        QStringList filled;
        // The fourth argument receives the menu and the pop-up's Chosen before the menu runs. The
        // timer's context is the menu, so the timer is dropped if the menu goes first.
        const Entry picked = MenuBuilder::popUp(entries, QPoint(10, 10), {},
                                                [&](QMenu &menu, const MenuBuilder::Chosen &chosen) {
                                                    QTimer::singleShot(0, &menu, [&] {
                                                        atOnce = outline(menu);
                                                        // Passing `chosen` lets a late action's trigger
                                                        // become `popUp`'s result, which is what the
                                                        // `picked.tag` check relies on.
                                                        MenuBuilder::fillLater(menu, QStringLiteral("Late"), c.late, chosen);
                                                        filled = outline(menu);
                                                        if (QAction *a = findAction(menu, QString::fromLatin1(c.choose)))
                                                            a->trigger();
                                                        menu.close();
                                                    });
                                                });
        EXPECT_EQ(atOnce, QStringList({"Imprimer|Print|0010", "Rubrique||0000{}"}));
        EXPECT_EQ(filled, c.shown);
        EXPECT_EQ(picked.tag, QString::fromLatin1(c.choose));
    }
}
