/*
 * Tests the BVMsg message dialogs: the geometry helpers, sizing from the texts, the buttons and
 * answers of each Operation, translated fixed titles, the drawn icons and the script hook that
 * answers in place of a dialog. The message functions block in a modal loop. So whenShown must be
 * called first: it queues a zero-delay timer that fires inside that loop, finds the dialog as the
 * active modal widget and drives it. NoScript clears any script so the real dialog appears; the
 * script test sets and clears its own.
 */
#include "kit/bvmsg.h"
#include "common/testsql.h"
#include "kit/bvmsgdialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Runs check on the message dialog once it is showing. A watchdog closes a
// dialog that the check left open, so a failing test cannot hang.
void whenShown(std::function<void(BVMsg::Dialog *)> check)
{
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop of the
    // message call made after whenShown.
    QTimer::singleShot(0, [check] {
        auto *dialog = qobject_cast<BVMsg::Dialog *>(QApplication::activeModalWidget());
        // A failed assertion only leaves this lambda; the watchdog below cannot run then.
        ASSERT_NE(dialog, nullptr);
        check(dialog);
        // done(0) ends the modal loop, so the blocked message call returns and the test goes on.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "dialog still open";
            dialog->done(0);
        }
    });
}

void press(BVMsg::Dialog *dialog, int key)
{
    // The key goes where the keyboard would send it, the focused button, so default and escape
    // handling are exercised. The dialog itself is the fallback.
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Visible buttons sorted by x, so the expected caption lists read left to right as on screen.
QStringList visibleCaptions(BVMsg::Dialog *dialog)
{
    QList<QPushButton *> shown;
    for (QPushButton *b : {dialog->ButtonNo, dialog->ButtonYes, dialog->ButtonCancel})
        if (b->isVisible())
            shown << b;
    std::sort(shown.begin(), shown.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton *b : shown)
        captions << b->text();
    return captions;
}

// Info, Ok, Error, Warning and InfoOCR return nothing, so run gives an empty string for them.
// Delete, Ask and Ask2 pass their answer through.
QString run(BVMsg::Operation op, const QString &title, const QString &text, QWidget *parent = nullptr)
{
    using O = BVMsg::Operation;
    switch (op) {
    case O::Info:
        BVMsg::Info(title, text, DialogOwner(parent));
        return {};
    case O::Ok:
        BVMsg::Ok(title, text, DialogOwner(parent));
        return {};
    case O::Error:
        BVMsg::Error(title, text, DialogOwner(parent));
        return {};
    case O::Warning:
        BVMsg::Warning(title, text, DialogOwner(parent));
        return {};
    case O::InfoOCR:
        BVMsg::InfoOCR(title, text, DialogOwner(parent));
        return {};
    case O::Delete:
        return BVMsg::Delete(title, text, DialogOwner(parent));
    case O::Ask:
        return BVMsg::Ask(title, text, DialogOwner(parent));
    case O::Ask2:
        return BVMsg::Ask2(title, text, DialogOwner(parent));
    }
    return {};
}

struct NoScript
{
    // Constructing this clears the script, so the message functions show the real dialog.
    NoScript() { BVMsg::setScript(nullptr); }
};

} // namespace

// The dialog is centred across the rectangle and sits 20 below its vertical centre, truncated
// toward zero. For example, x is 100 + (1000 − 500) / 2 = 350 and y is 50 + (700 − 140) / 2 + 20 =
// 350. A height of 141 gives 349.5, which becomes 349, and −99.5 becomes −99.
TEST(BVMsg, PlacementTruncatesTowardZero)
{
    struct Case { QRect over; QSize dialog; QPoint want; };
    const Case cases[] = {
        {{100, 50, 1000, 700}, {500, 140}, {350, 350}},
        {{100, 50, 1000, 700}, {500, 141}, {350, 349}},  // 349.5
        {{0, 0, 301, 400}, {500, 140}, {-99, 150}},      // -99.5 toward zero
        {{10, 10, 960, 400}, {960, 140}, {10, 160}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BVMsg::placement(c.over, c.dialog), c.want) << c.over.width() << "x" << c.dialog.height();
}

// Text height maps to dialog height between 140 and 640: 70.9 still gives 140, 100.6 gives 170,
// and 570 or more gives 640. The InfoOCR width is 960, 600 or 500, never below 500.
TEST(BVMsg, HeightAndInfoOCRWidthTables)
{
    EXPECT_EQ(BVMsg::heightFor(30), 140);
    EXPECT_EQ(BVMsg::heightFor(70.9), 140);
    EXPECT_EQ(BVMsg::heightFor(100.6), 170);
    EXPECT_EQ(BVMsg::heightFor(570), 640);
    EXPECT_EQ(BVMsg::heightFor(5000), 640);
    struct Case { int parent, width; };
    for (const Case c : {Case{1400, 960}, Case{800, 600}, Case{650, 500}, Case{300, 500}})
        EXPECT_EQ(BVMsg::infoOCRWidth(c.parent), c.width) << c.parent;
}

// The long text caps the dialog at 640 with a 570 × 376 message canvas. Lines split by "\r" raise
// the height, and so does a title that wraps; the width stays 500.
TEST(BVMsg, DialogHeightFollowsItsTexts)
{
    BVMsg::Dialog dialog;
    dialog.WinSize(QStringLiteral("Titre"), QStringLiteral("Un texte court."));
    EXPECT_EQ(dialog.height(), 140);

    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("ligne %1\r").arg(i);
    dialog.WinSize(QStringLiteral("Titre"), longText);
    EXPECT_EQ(dialog.height(), 640);
    EXPECT_EQ(dialog.CanvasMsg->height(), 570);
    EXPECT_EQ(dialog.CanvasMsg->width(), 376);

    const QString someLines = QStringLiteral("un\rdeux\rtrois\rquatre\rcinq\rsix");
    dialog.WinSize(QStringLiteral("Titre"), someLines);
    const int shortTitle = dialog.height();
    EXPECT_GT(shortTitle, 140); // the carriage returns count as lines
    dialog.WinSize(QString(QStringLiteral("Un titre bien trop long pour une seule ligne ")).repeated(4), someLines);
    EXPECT_GT(dialog.height(), shortTitle);
    EXPECT_EQ(dialog.width(), 500);
}

// Single-button operations answer "cancel" to both keys, and Delete and Ask2 answer "no". Ask
// answers "yes" on Return but "cancel" on Escape.
TEST(BVMsg, ReturnAndEscapeForEveryOperation)
{
    NoScript noScript;
    using O = BVMsg::Operation;
    struct Case { O op; QStringList captions; QString onReturn; QString onEscape; };
    const QStringList ok{QStringLiteral("OK")};
    const QStringList noYes{QStringLiteral("Non"), QStringLiteral("Oui")};
    const QStringList all{QStringLiteral("Annuler"), QStringLiteral("Non"), QStringLiteral("Oui")};
    const Case cases[] = {
        {O::Info, ok, "cancel", "cancel"},     {O::Ok, ok, "cancel", "cancel"},
        {O::Error, ok, "cancel", "cancel"},    {O::Warning, ok, "cancel", "cancel"},
        {O::InfoOCR, ok, "cancel", "cancel"},  {O::Delete, noYes, "no", "no"},
        {O::Ask, all, "yes", "cancel"},        {O::Ask2, noYes, "no", "no"},
    };
    for (const Case &c : cases) {
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            const QString want = key == Qt::Key_Return ? c.onReturn : c.onEscape;
            QString pressed;
            whenShown([&](BVMsg::Dialog *d) {
                EXPECT_EQ(visibleCaptions(d), c.captions) << BVMsg::operationName(c.op).toStdString();
                EXPECT_EQ(d->MsgTitle, QStringLiteral("T"));
                // The application's name, whatever the program file is called.
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Brovik Kartovex"));
                EXPECT_FALSE(d->myIcon.isNull());
                press(d, key);
                // Read inside the callback, so operations whose function returns nothing can still
                // be checked.
                pressed = d->returnValue;
            });
            const QString answer = run(c.op, QStringLiteral("T"), QStringLiteral("x"));
            EXPECT_EQ(pressed, want) << BVMsg::operationName(c.op).toStdString() << " key " << key;
            // Only operations with more than the OK button return their answer through run.
            if (c.captions != ok) {
                EXPECT_EQ(answer, want);
            }
        }
    }
}

TEST(BVMsg, ClickingYesAnswersYes)
{
    NoScript noScript;
    for (auto op : {BVMsg::Operation::Delete, BVMsg::Operation::Ask, BVMsg::Operation::Ask2}) {
        whenShown([](BVMsg::Dialog *d) { d->ButtonYes->click(); });
        EXPECT_EQ(run(op, QStringLiteral("T"), QStringLiteral("x")), QStringLiteral("yes"));
    }
    whenShown([](BVMsg::Dialog *d) { d->ButtonNo->click(); });
    EXPECT_EQ(BVMsg::Ask(QStringLiteral("T"), QStringLiteral("x"), DialogOwner()), QStringLiteral("no"));
}

// The parent at (100, 50), 1000 × 700, puts the dialog at (350, 350), the same as the first
// placement case.
TEST(BVMsg, PlacedOverItsParent)
{
    NoScript noScript;
    QWidget parent;
    parent.setGeometry(100, 50, 1000, 700);
    parent.show();
    whenShown([](BVMsg::Dialog *d) {
        EXPECT_EQ(d->geometry().topLeft(), QPoint(350, 350));
        d->ButtonCancel->click();
    });
    BVMsg::Info(QStringLiteral("T"), QStringLiteral("x"), DialogOwner(&parent));
}

TEST(BVMsg, InfoOCRWidensOverItsParentAndCentresOK)
{
    NoScript noScript;
    struct Case { int parentWidth, width, okLeft; };
    // The OK button's x is (width − 100) / 2, e.g. (960 − 100) / 2 = 430. The dialog is offset
    // (parentWidth − width) / 2 from its parent, e.g. 220 for 1400.
    for (const Case c : {Case{1400, 960, 430}, Case{800, 600, 250}, Case{650, 500, 200}}) {
        QWidget parent;
        parent.setGeometry(0, 0, c.parentWidth, 700);
        parent.show();
        // parent is captured by reference; it lives until the end of the iteration, after the
        // blocking InfoOCR call below has returned.
        whenShown([c, &parent](BVMsg::Dialog *d) {
            EXPECT_EQ(d->width(), c.width);
            EXPECT_EQ(d->ButtonCancel->x(), c.okLeft);
            EXPECT_EQ(d->geometry().x() - parent.geometry().x(), (c.parentWidth - c.width) / 2);
            d->ButtonCancel->click();
        });
        BVMsg::InfoOCR(QStringLiteral("OCR"), QStringLiteral("texte"), DialogOwner(&parent));
    }
    whenShown([](BVMsg::Dialog *d) {
        EXPECT_EQ(d->width(), 500);
        EXPECT_EQ(d->ButtonCancel->x(), 200);
        d->ButtonCancel->click();
    });
    BVMsg::InfoOCR(QStringLiteral("OCR"), QStringLiteral("texte"), DialogOwner());
}

// The script receives each message as a Shown and supplies the answer, so no dialog is shown.
// Error's answer is dropped, while Ask returns it.
TEST(BVMsg, ScriptAnswersAndSeesTheMessage)
{
    QList<BVMsg::Shown> seen;
    BVMsg::setScript([&](const BVMsg::Shown &m) {
        seen << m;
        return QStringLiteral("cancel");
    });
    BVMsg::Error(QStringLiteral("Titre"), QStringLiteral("Texte"), DialogOwner());
    EXPECT_EQ(BVMsg::Ask(QStringLiteral("Q"), QStringLiteral("?"), DialogOwner()), QStringLiteral("cancel"));
    // Cleared so that later tests show real dialogs.
    BVMsg::setScript(nullptr);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].operation, QStringLiteral("Error"));
    EXPECT_EQ(seen[0].title, QStringLiteral("Titre"));
    EXPECT_EQ(seen[1].operation, QStringLiteral("Ask"));
}

// Known English titles map to French or reworded English. "Error: " followed by an integer,
// negative included, becomes a file error with that code; any other text is shown as given.
TEST(BVMsg, FixedEnglishTitlesAreShownInTheInterfaceLanguage)
{
    const QString fr = QStringLiteral("fr");
    const QString en = QStringLiteral("en");
    const struct { const char *title; const char *french; const char *english; } cases[] = {
        {"Create Database", "Création de la base de données", "Create database"},
        {"Create a new Database", "Création d'une nouvelle base de données", "Create a new database"},
        {"Open Database error:", "Erreur à l'ouverture de la base de données :", "Error opening the database:"},
        {"Update Database error:", "Erreur lors de la mise à jour de la base de données :", "Error updating the database:"},
        {"Update Index error:", "Erreur lors de la mise à jour de l'index :", "Error updating the index:"},
        {"Error (13) accessing of the database folder:", "Erreur (13) d'accès au dossier des bases de données :",
         "Error (13) accessing the database folder:"},
        {"DestDoesNotExistError", "Destination introuvable", "Destination not found"},
        {"FileNotFound", "Fichier introuvable", "File not found"},
        {"AccessDenied", "Accès refusé", "Access denied"},
        {"NotEnoughMemory", "Mémoire insuffisante", "Not enough memory"},
        {"FileInUse", "Fichier en cours d'utilisation", "File in use"},
        {"InvalidName", "Nom non valide", "Invalid name"},
        {"Error: 17", "Erreur de fichier (code 17)", "File error (code 17)"},
        {"Error: -5", "Erreur de fichier (code -5)", "File error (code -5)"},
        // Not a fixed title: shown as given.
        {"Error: x", "Error: x", "Error: x"},
        {"Error: ", "Error: ", "Error: "},
        {"Fournisseur", "Fournisseur", "Fournisseur"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(BVMsg::shownTitle(QString::fromUtf8(c.title), fr), QString::fromUtf8(c.french)) << c.title;
        EXPECT_EQ(BVMsg::shownTitle(QString::fromUtf8(c.title), en), QString::fromUtf8(c.english)) << c.title;
    }

    // The dialog shows it; a script sees the title as given.
    NoScript noScript;
    // The dialog shows the French title, while a script would receive "AccessDenied" unchanged.
    whenShown([](BVMsg::Dialog *d) {
        EXPECT_EQ(d->MsgTitle, QString::fromUtf8("Accès refusé"));
        d->ButtonCancel->click();
    });
    BVMsg::Error(QStringLiteral("AccessDenied"), QStringLiteral("x"), DialogOwner());
}

// Each icon is 128 × 128 with a transparent corner and its colour at a point on the shape. For
// Information and Error, the centre pixel is transparent where the glyph is cut out.
TEST(BVMsg, IconsAreFlatShapesWithTheGlyphCutOut)
{
    using I = BVMsg::Icon;
    struct Case { I icon; QColor colour; QPoint onShape; bool centreCut; };
    const Case cases[] = {
        {I::Information, QColor(0x00, 0x80, 0xFF), {20, 64}, true},
        {I::Success, QColor(0x00, 0x80, 0x00), {20, 64}, false},
        {I::Error, QColor(0xFF, 0x00, 0x00), {20, 64}, true},
        {I::Warning, QColor(0xFF, 0x80, 0x00), {30, 110}, false},
        {I::Delete, QColor(0xFF, 0x00, 0x00), {64, 64}, false},
        {I::Question, QColor(0x00, 0x80, 0xFF), {20, 64}, false},
    };
    for (const Case &c : cases) {
        const QImage image = BVMsg::icon(c.icon);
        ASSERT_EQ(image.size(), QSize(128, 128));
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_EQ(image.pixelColor(c.onShape), c.colour) << int(c.icon);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        if (c.centreCut) {
            EXPECT_EQ(image.pixelColor(64, 64).alpha(), 0) << int(c.icon);
        }
    }
}
