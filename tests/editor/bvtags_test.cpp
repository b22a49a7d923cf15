#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "platform/beep.h"
#include "common/printers.h"

namespace {

class TagField : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Beep::setHook([this] { ++beeps; });
        field.resize(347, 29);
        field.show();
    }
    void TearDown() override { Beep::setHook({}); }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(field.CanvasTags, c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(field.CanvasTags, k, modifiers);
    }

    BVTags field;
    QSignalSpy textChanges{&field, &BVTags::TextChange};
    int beeps = 0;
};

TEST_F(TagField, ReturnAddsATagAndADuplicateInOtherCaseOnlyTakesItsSpelling)
{
    type(QStringLiteral("auto"));
    key(Qt::Key_Return);
    EXPECT_EQ(field.Value(), "auto");
    EXPECT_EQ(field.newItem, "");
    EXPECT_EQ(textChanges.last().at(0).toString(), "") << "Return raises TextChange with the emptied text";

    type(QStringLiteral("AUTO"));
    key(Qt::Key_Enter);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(field.newItem, "AUTO") << "the refused text stays pending";
    EXPECT_EQ(field.Value(), "AUTO") << "the held tag takes the new spelling";

    // Blanks alone never become a tag, yet Return still reports the text.
    field.newItem.clear();
    const qsizetype before = textChanges.size();
    type(QStringLiteral("  "));
    key(Qt::Key_Return);
    EXPECT_EQ(field.Value(), "AUTO");
    EXPECT_EQ(field.newItem, "  ");
    EXPECT_EQ(textChanges.size(), before + 3);
}

TEST_F(TagField, TheThirtyThirdCharacterIsIgnoredButStillReported)
{
    field.setValue(QStringLiteral("a"));
    field.TagsSelected[0] = true;
    type(QString(32, u'x'));
    const qsizetype before = textChanges.size();
    QTest::keyClick(field.CanvasTags, 'y');
    EXPECT_EQ(field.newItem, QString(32, u'x'));
    EXPECT_EQ(textChanges.size(), before + 1);
    EXPECT_FALSE(field.TagsSelected[0]) << "typing deselects every pill";

    // A pasted text is taken whole.
    QApplication::clipboard()->setText(QString(40, u'p'));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.newItem, QString(40, u'p'));
    EXPECT_EQ(textChanges.size(), before + 1) << "pasting raises no TextChange";
}

TEST_F(TagField, BackspaceSelectsTheLastPillThenRemovesIt)
{
    field.setValue(QStringLiteral("a</tags>b"));
    type(QStringLiteral("c"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(field.newItem, "");
    key(Qt::Key_Backspace);
    EXPECT_EQ(field.TagsSelected, (QVector<bool>{false, true}));
    EXPECT_EQ(field.Value(), "a</tags>b");
    key(Qt::Key_Backspace);
    EXPECT_EQ(field.Value(), "a");

    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    EXPECT_EQ(field.Value(), "");

    // On an empty field Backspace is left to the window.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field.CanvasTags, &backspace);
    EXPECT_FALSE(backspace.isAccepted());
}

TEST_F(TagField, EscapeEmptiesANameButKeepsBlanks)
{
    type(QStringLiteral("abc"));
    key(Qt::Key_Escape);
    EXPECT_EQ(field.newItem, "");
    type(QStringLiteral("   "));
    key(Qt::Key_Escape);
    EXPECT_EQ(field.newItem, "   ");
}

TEST_F(TagField, TheHostTakesKeysFirst)
{
    QObject::connect(&field, &BVTags::KeyDown, [](const QString &k, bool &consumed) { consumed = k == QStringLiteral("q"); });
    type(QStringLiteral("qwq"));
    EXPECT_EQ(field.newItem, "w");
}

TEST_F(TagField, ClicksSelectTogglesAndCommitThePendingText)
{
    field.setValue(QStringLiteral("alpha</tags>beta"));
    field.grab();  // a paint places the pills
    const QPoint alpha(int(field.TagsLeft[0] + 5), int(field.TagsTop[0] + 5));
    const QPoint beta(int(field.TagsLeft[1] + 5), int(field.TagsTop[1] + 5));
    QTest::mouseClick(field.CanvasTags, Qt::LeftButton, Qt::NoModifier, alpha);
    EXPECT_EQ(field.TagsSelected, (QVector<bool>{true, false}));
    QTest::mouseClick(field.CanvasTags, Qt::LeftButton, Qt::ControlModifier, beta);
    EXPECT_EQ(field.TagsSelected, (QVector<bool>{true, true}));
    QTest::mouseClick(field.CanvasTags, Qt::LeftButton, Qt::NoModifier, QPoint(field.width() - 3, 3));
    EXPECT_EQ(field.TagsSelected, (QVector<bool>{false, false}));

    field.newItem = QStringLiteral(" gamma ");
    QTest::mouseClick(field.CanvasTags, Qt::LeftButton, Qt::NoModifier, alpha);
    EXPECT_EQ(field.Value(), "alpha</tags>beta</tags>gamma");
    EXPECT_EQ(field.TagsSelected, (QVector<bool>{true, false, false})) << "the new pill is not hit before a paint";

    QSignalSpy menu(&field, &BVTags::ContextualMenu);
    field.newItem = QStringLiteral("delta");
    QTest::mouseClick(field.CanvasTags, Qt::RightButton, Qt::NoModifier, beta);
    EXPECT_EQ(menu.size(), 1);
    EXPECT_EQ(field.newItem, "delta");
}

TEST(TagFieldLayout, PillsWrapAndTheHeightFollows)
{
    // Line height 16: pills of 40 fit twice in 150; the third wraps.
    const BVTags::Layout three = BVTags::layout(150, 16, {40, 40, 40}, -1, false, 12);
    EXPECT_EQ(three.pills[0], QRect(2, 5, 56, 22));
    EXPECT_EQ(three.pills[1], QRect(62, 5, 56, 22));
    EXPECT_EQ(three.pills[2], QRect(2, 33, 56, 22));
    EXPECT_EQ(three.wantedHeight, 59);
    EXPECT_TRUE(three.placeholder.isEmpty());

    // A pill wider than the field leaves the first line empty.
    const BVTags::Layout wide = BVTags::layout(150, 16, {300}, -1, false, 12);
    EXPECT_EQ(wide.textAt[0], QPoint(10, 49));

    // An empty field shows "..." unless focused, where only the caret stands at x 5.
    EXPECT_FALSE(BVTags::layout(150, 16, {}, -1, false, 12).placeholder.isEmpty());
    const BVTags::Layout focused = BVTags::layout(150, 16, {}, -1, true, 12);
    EXPECT_TRUE(focused.placeholder.isEmpty());
    EXPECT_EQ(focused.caret, QPoint(5, 21));
    // A full last line sends the caret to a line of its own.
    EXPECT_EQ(BVTags::layout(150, 16, {40, 40}, -1, true, 12).caret, QPoint(5, 49));
}

TEST_F(TagField, TheHeightMovesInStepsAndLandsOnTheWantedHeight)
{
    QSignalSpy resizing(&field, &BVTags::Resizing);
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("tag number %1").arg(i);
    field.setValue(names.join(QStringLiteral("</tags>")));
    field.grab();
    ASSERT_GT(field.WinHeight, 29 + 40);
    // The focused look may add the caret's line meanwhile: the last wanted height counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.height() == field.WinHeight && !field.TimerWinHeight->isActive(); },
                                5000));
    const qint64 wanted = field.WinHeight;
    EXPECT_GE(resizing.size(), (wanted - 29) / 20);
}

TEST(SuggestionPopUp, EscapeReportsThenHides)
{
    BVSearchResult popup;
    popup.resize(360, 92);
    popup.AddRow(QStringLiteral(" padded "));
    popup.show();
    QStringList events;
    QObject::connect(&popup, &BVSearchResult::ItemSelected, [&](const QString &text, bool confirmed) {
        events << QStringLiteral("selected '%1' %2").arg(text).arg(confirmed ? 1 : 0);
    });
    QObject::connect(&popup, &BVSearchResult::LostFocus, [&] { events << QStringLiteral("lost"); });

    QTest::keyClick(popup.ListSearch, Qt::Key_Return);
    EXPECT_TRUE(events.isEmpty()) << "Return with no highlighted row raises nothing";
    popup.setListIndex(0);
    QTest::keyClick(popup.ListSearch, Qt::Key_Space);
    QTest::keyClick(popup.ListSearch, Qt::Key_Escape);
    EXPECT_EQ(events, (QStringList{"selected ' padded ' 1", "selected '' 0", "lost"}));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.ListCount(), 0);
    EXPECT_EQ(popup.List(0), "");
    popup.Hide();
    EXPECT_EQ(events.last(), "lost") << "Hide always raises LostFocus";

    // The body spans the field under which the pop-up stands.
    const QVector<BVSearchResult::Shape> shapes = BVSearchResult::balloon(360, 92);
    ASSERT_EQ(shapes.size(), 7);
    EXPECT_EQ(shapes[5].outline.boundingRect(), QRect(QPoint(5, 1), QPoint(355, 83)));
    EXPECT_EQ(shapes[0].color.alpha(), 13);
    EXPECT_EQ(shapes[4].color.alpha(), 17);
    EXPECT_EQ(BVSearchResult::balloon(50, 50)[5].outline.boundingRect().width(), 61);
}

} // namespace
