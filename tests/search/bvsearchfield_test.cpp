/*
 * Tests the search field widget: its static helpers for corner radius, focus ring colour and
 * clear-button look, its default geometry and pictures, and how typing, Escape, the host's key
 * handler and the clear and search buttons turn into Search, Delete and Menu signals. Most
 * interactive tests build a Host, whose shown and active window lets key clicks and focus reach
 * the inner line edit. They compare the names of the signals it recorded, in order. The last test
 * keeps screenshots and samples pixels at points scaled by the image's device pixel ratio.
 */
#include "search/bvsearchfield.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "common/lookwindow.h"
#include "common/testwait.h"

namespace {

// A shown, active window holding one search field at its default size, and
// the events it raised, in order.
struct Host
{
    // The window records pointer enter and leave reports from the field in pointerOver, which the
    // focus test reads.
    LookWindow window;
    BVSearchField *field = nullptr;
    // One name is appended per emitted signal, so both the count and the order of Search and
    // Delete can be asserted.
    QStringList events;
    // Filled only by the KeyDownHandler lambdas that tests install, never by the constructor.
    QStringList keys;

    Host()
    {
        window.resize(300, 60);
        // Parented to the window, so the window owns and deletes the field.
        field = new BVSearchField(&window);
        field->move(10, 10);
        QObject::connect(field, &BVSearchField::Search, [this] { events << "Search"; });
        QObject::connect(field, &BVSearchField::Delete, [this] { events << "Delete"; });
        QObject::connect(field, &BVSearchField::Menu, [this] { events << "Menu"; });
        window.show();
        window.activateWindow();
        // Key clicks and focus checks depend on the window being active, so the wait comes before
        // any test interaction.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Gives the tests direct access to the field's inner line edit, where key clicks and focus
    // checks go.
    QLineEdit *edit() const { return field->FieldSearch; }
    QWidget *clear() const { return field->CanvasDelete; }
};

using Look = BVSearchField::ClearLook;

} // namespace

TEST(BVSearchField, CornerRadiusBySystemVersionTable)
{
    struct Case { const char *version; qint64 radius; };
    // Versions from 10.10 through 10.15 give 8; earlier, later, missing, non-numeric or minor-less
    // versions give 22, and surrounding blanks and a newline are ignored, as the last case shows.
    const Case cases[] = {{"10.9.5", 22}, {"10.10", 8}, {"10.15.7", 8}, {"11.2.3", 22}, {"12", 22},
                          {"", 22},       {"abc", 22},  {"10", 22},     {"10.x", 22},   {" 10.11.6\n", 8}};
    for (const Case &c : cases)
        EXPECT_EQ(BVSearchField::radiusFor(c.version), c.radius) << c.version;
}

TEST(BVSearchField, FocusRingTransparencyNeverBelowTheFloor)
{
    struct Case { double alpha; int transparency; };
    // 0 and 127.5 lie below the floor of 132; 191.25 is cut toward zero.
    const Case cases[] = {{1.0, 132}, {0.5, 132}, {0.25, 191}, {0.0, 255}};
    for (const Case &c : cases) {
        QColor system;
        // The colour channels are 0.5 and 0.25 of 255, that is 127.5 and 63.75, which the expected
        // 127 and 63 show are cut rather than rounded.
        system.setRgbF(0.5, 0.25, 1.0, c.alpha);
        const QColor ring = BVSearchField::ringColor(system);
        EXPECT_EQ(255 - ring.alpha(), c.transparency) << c.alpha;
        EXPECT_EQ(ring.red(), 127);
        EXPECT_EQ(ring.green(), 63);
        EXPECT_EQ(ring.blue(), 255);
    }
    // An invalid colour falls back to a fixed blue with the floor transparency of 132.
    const QColor fallback = BVSearchField::ringColor(QColor());
    EXPECT_EQ(fallback, QColor(46, 132, 242, 255 - 132));
    BVSearchField field;
    // A field with no system colour takes the palette's highlight, which is opaque, so the floor
    // applies.
    EXPECT_EQ(255 - field.FocusRingColor().alpha(), 132);   // the palette's opaque highlight
}

TEST(BVSearchField, ClearButtonLookTable)
{
    struct Case { bool empty, over; Look look; };
    const Case cases[] = {
        {false, true, Look::Dark}, {false, false, Look::Light}, {true, true, Look::None}, {true, false, Look::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BVSearchField::clearLook(c.empty, c.over), c.look) << c.empty << c.over;
}

TEST(BVSearchField, OpensEmptyWithItsCueAndDefaultGeometry)
{
    BVSearchField field;
    EXPECT_EQ(field.Text(), "");
    // The default cue is not the English one: it comes from the default language, while the "en"
    // lookup gives "Search".
    EXPECT_EQ(field.FieldSearch->placeholderText(), "Rechercher");
    EXPECT_EQ(Languages::text(BVSearchField::Cons_CueSearch, "en"), "Search");
    EXPECT_EQ(field.size(), QSize(240, 24));
    // At the default width of 240 the clear button starts at 218, which is 240 minus its 16-point
    // width minus the 6-point margin.
    EXPECT_EQ(field.CanvasDelete->geometry(), QRect(218, 5, 16, 16));
    EXPECT_EQ(field.FieldSearch->geometry(), QRect(30, 4, 185, 16));
    EXPECT_EQ(field.CanvasSearch->geometry(), QRect(6, 5, 21, 16));
    EXPECT_EQ(field.penW, 3);
    EXPECT_EQ(field.IcSearch.size(), QSize(42, 32));
    EXPECT_EQ(field.IcDelete.size(), QSize(28, 30));
    // The field itself takes no focus; focus goes to the inner line edit.
    EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
    // Wider: the field stretches, the clear button keeps 6 points to the edge.
    field.show();
    field.resize(300, 24);
    // At width 300 the same margin puts the button at 300 - 16 - 6 = 278, and the edit grows by
    // the same 60 points, from 185 to 245.
    EXPECT_EQ(field.CanvasDelete->geometry(), QRect(278, 5, 16, 16));
    EXPECT_EQ(field.FieldSearch->width(), 245);
}

TEST(BVSearchField, EveryChangeOfTheTextRaisesOneSearch)
{
    Host h;
    // Each typed character changes the text, so two characters raise two Search signals.
    QTest::keyClicks(h.edit(), "ga");
    EXPECT_EQ(h.events, QStringList({"Search", "Search"}));
    EXPECT_EQ(h.field->Text(), "ga");
    h.events.clear();
    h.field->Text("ga");   // the same text: no change
    EXPECT_TRUE(h.events.isEmpty());
    h.field->Text("garage");
    EXPECT_EQ(h.events, QStringList({"Search"}));
    // Backspace changes the text, so one more Search is raised, making two since the clear.
    QTest::keyClick(h.edit(), Qt::Key_Backspace);
    EXPECT_EQ(h.events, QStringList({"Search", "Search"}));
    EXPECT_EQ(h.field->Text(), "garag");
}

TEST(BVSearchField, DisabledRaisesNeitherSearchNorMenu)
{
    Host h;
    // While disabled, neither setting the text nor pressing the search canvas records any event.
    h.field->setEnabled(false);
    h.field->Text("abc");
    QTest::mousePress(h.field->CanvasSearch, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(h.events.isEmpty());
    h.field->setEnabled(true);
    QTest::mousePress(h.field->CanvasSearch, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(h.events, QStringList({"Menu"}));
    // Pressing the search canvas also moves focus into the edit, and isFocused follows it.
    EXPECT_TRUE(h.edit()->hasFocus());
    EXPECT_TRUE(h.field->isFocused);
}

TEST(BVSearchField, EscapeEmptiesTheTextWithoutDeleteOrKeyDown)
{
    Host h;
    h.field->KeyDownHandler = [&h](const QString &key) {
        h.keys << key;
        return false;
    };
    h.field->Text("facture");
    h.events.clear();
    QTest::keyClick(h.edit(), Qt::Key_Escape);
    EXPECT_EQ(h.field->Text(), "");
    // The emptied text raises one Search only; Delete is not emitted and the key handler never
    // sees Escape.
    EXPECT_EQ(h.events, QStringList({"Search"}));
    EXPECT_TRUE(h.keys.isEmpty());
    QTest::keyClick(h.edit(), Qt::Key_Escape);   // already empty: nothing
    EXPECT_EQ(h.events, QStringList({"Search"}));
}

TEST(BVSearchField, TheHostsKeyDownAnswerDecidesWhetherTheFieldTakesTheKey)
{
    Host h;
    h.field->KeyDownHandler = [&h](const QString &key) {
        h.keys << key;
        // Returning true drops the key, so "x" never reaches the text while "a" and "b" do.
        return key == "x";
    };
    QTest::keyClicks(h.edit(), "axb");
    QTest::keyClick(h.edit(), Qt::Key_Return);
    EXPECT_EQ(h.field->Text(), "ab");
    // Return is reported to the handler as character 13 and leaves the text unchanged, so only the
    // two kept letters raise Search.
    EXPECT_EQ(h.keys, QStringList({"a", "x", "b", QString(QChar(13))}));
    EXPECT_EQ(h.events, QStringList({"Search", "Search"}));
}

TEST(BVSearchField, ClearButtonReleaseInsideOrOutsideTable)
{
    struct Case { const char *text; QPoint release; QStringList events; const char *after; };
    const QStringList both{"Search", "Delete"};
    const Case cases[] = {
        {"abc", {8, 8}, both, ""},
        {"abc", {1, 15}, both, ""},
        {"abc", {0, 8}, {}, "abc"},    // the edges count as outside
        {"abc", {16, 8}, {}, "abc"},
        {"abc", {8, 0}, {}, "abc"},
        {"abc", {8, 16}, {}, "abc"},
        {"abc", {40, 8}, {}, "abc"},   // dragged out and released
        {"", {8, 8}, {"Delete"}, ""},  // already empty: Delete alone
    };
    for (const Case &c : cases) {
        Host h;
        h.field->Text(c.text);
        h.events.clear();
        QTest::mousePress(h.clear(), Qt::LeftButton, {}, QPoint(8, 8));
        // A press alone only arms the button and focuses the edit; the text is emptied only on a
        // release inside.
        EXPECT_TRUE(h.field->mousePressed);
        EXPECT_TRUE(h.edit()->hasFocus());
        QTest::mouseMove(h.clear(), c.release);
        QTest::mouseRelease(h.clear(), Qt::LeftButton, {}, c.release);
        EXPECT_EQ(h.events, c.events) << c.text << " at " << c.release.x() << "," << c.release.y();
        EXPECT_EQ(h.field->Text(), c.after);
        // Every release disarms the button, whether it emptied the text or not.
        EXPECT_FALSE(h.field->mousePressed);
    }
}

TEST(BVSearchField, DragOutOfTheClearButtonFollowsThePointer)
{
    Host h;
    h.field->Text("abc");
    QTest::mousePress(h.clear(), Qt::LeftButton, {}, QPoint(8, 8));
    // Sent directly with the left button still held, so the move is tracked during the press and
    // mouseOver follows the pointer out of the 16-point button.
    QMouseEvent out(QEvent::MouseMove, QPointF(30, 8), h.clear()->mapToGlobal(QPointF(30, 8)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.clear(), &out);
    EXPECT_FALSE(h.field->mouseOver);
    QMouseEvent in(QEvent::MouseMove, QPointF(5, 5), h.clear()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.clear(), &in);
    EXPECT_TRUE(h.field->mouseOver);
}

TEST(BVSearchField, AddTextAppendsAfterASelectionAndLeavesTheCaretAfterIt)
{
    Host h;
    h.field->Text("gar");
    // The selection and the focus moved to the window check that AddText neither replaces the
    // selected "gar" nor needs the edit to hold focus.
    h.edit()->selectAll();
    h.window.setFocus();
    h.events.clear();
    h.field->AddText("a");
    EXPECT_EQ(h.field->Text(), "gara");
    EXPECT_FALSE(h.edit()->hasSelectedText());
    // The caret lands after the appended character, at 4 in "gara".
    EXPECT_EQ(h.edit()->cursorPosition(), 4);
    EXPECT_TRUE(h.edit()->hasFocus());
    EXPECT_EQ(h.events, QStringList({"Search"}));
}

TEST(BVSearchField, FocusShowsTheRingAndPointerOverStopsWindowMoves)
{
    Host h;
    h.window.setFocus();
    EXPECT_FALSE(h.field->isFocused);
    // A press on the frame outside the edit still passes focus to the edit.
    QTest::mousePress(h.field, Qt::LeftButton, {}, QPoint(2, 12));   // the frame
    EXPECT_TRUE(h.edit()->hasFocus());
    EXPECT_TRUE(h.field->isFocused);
    h.window.setFocus();
    EXPECT_FALSE(h.field->isFocused);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(h.field, &enter);
    // Entering the field reports true to the window and leaving reports false, each once.
    EXPECT_EQ(h.window.pointerOver, QList<bool>({true}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(h.field, &leave);
    EXPECT_EQ(h.window.pointerOver, QList<bool>({true, false}));
}

TEST(BVSearchField, PicturesOfBothModesDiffer)
{
    BVSearchField field;
    const QImage plain = field.IcSearch;
    field.UseSearchPlus();
    EXPECT_NE(field.IcSearch, plain);
    // The dot fills the lens centre of the full-text magnifier only.
    EXPECT_EQ(qAlpha(plain.pixel(13, 12)), 0);
    EXPECT_GT(qAlpha(field.IcSearch.pixel(13, 12)), 200);
    field.UseSearchIcon();
    // Switching back gives exactly the first picture.
    EXPECT_EQ(field.IcSearch, plain);
    // The cross is cut out of the disc; the dark disc is darker than the light one.
    const QImage light = BVSearchField::clearPicture(false);
    const QImage dark = BVSearchField::clearPicture(true);
    // The cross leaves the disc fully transparent where it cuts through.
    EXPECT_EQ(qAlpha(light.pixel(14, 15)), 0);
    EXPECT_EQ(qAlpha(light.pixel(14, 5)), 89);
    EXPECT_EQ(qAlpha(dark.pixel(14, 5)), 166);
}

TEST(BVSearchField, ScreenshotShowsBoxRingAndClearButton)
{
    Host h;
    h.window.setFocus();
    const QImage rest = h.field->grab().toImage();
    TestWait::keepShot(rest, QStringLiteral("searchfield-empty.png"));
    h.field->AddText("facture garage");
    h.field->UseSearchPlus();
    QApplication::processEvents();
    const QImage typed = h.field->grab().toImage();
    TestWait::keepShot(typed, QStringLiteral("searchfield-typed.png"));

    // Grabs on high-DPI screens are larger than the widget, so logical coordinates are scaled
    // before sampling.
    const qreal dpr = typed.devicePixelRatio();
    const auto at = [dpr](const QImage &image, int x, int y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    // Inside the box: white; the clear button shows only with text.
    EXPECT_EQ(at(rest, 120, 3), QColor(Qt::white));
    EXPECT_EQ(at(rest, 226, 12), QColor(Qt::white));
    // After text is added, the pixel at (221, 12) inside the clear button is darker than in the
    // empty field's white.
    EXPECT_LT(at(typed, 221, 12).lightness(), 230);
    // The focus ring shows blue on the left end only while focused.
    EXPECT_GT(at(typed, 1, 12).blue(), at(typed, 1, 12).red() + 20);
    // Without focus, the left edge has no blue cast: its blue and red differ by at most 10.
    EXPECT_LE(std::abs(at(rest, 1, 12).blue() - at(rest, 1, 12).red()), 10);
}
