#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "common/formdrive.h"
#include "common/listwait.h"
#include "common/windowstate.h"
#include "kit/pictures.h"
#include "common/testsql.h"
#include "doclist/bvrename.h"
#include "app/bvmodule.h"
#include "app/forms.h"
#include "archive/archivesession.h"
#include "archive/schema.h"
#include "common/archivebuilder.h"
#include "common/testwait.h"
#include "editor/bvcalender.h"
#include "editor/bveditlabel.h"
#include "editor/editorstate.h"
#include "editor/fieldrules.h"
#include "kit/retinacanvas.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include "kit/windowshell.h"
#include <QMainWindow>
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "platform/beep.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "common/printers.h"

namespace {

// The main window on a temporary archive, showing the add/edit form, with
// the system beep counted.
class FormWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("test.kartovexdb"));
        ASSERT_TRUE(ArchiveBuilder().write(file));
        TestSql::setFile(m.session().connection(), file);
        ASSERT_TRUE(TestSql::connect(m.session().connection()));
        // Invoices in red, warranties in green, the car in blue.
        useFolders(m, {{1, QStringLiteral("Factures"), QStringLiteral("IN"), 0, true, 0},
                       {2, QStringLiteral("Bons de garantie"), QStringLiteral("WA"), 0, false, 33},
                       {3, QStringLiteral("Voiture"), QStringLiteral("07"), 0, false, 66}});
        Beep::setHook([this] { ++beeps; });
        m.editor().SubConnectEditor();
        m.controls().BVCalender1->FirstDayOfWeek = 1;
        m.widget().show();
        m.widget().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
        m.controls().MainPage->setValue(2);
        m.shell().SubResize();
        m.editor().SubPopupType();
    }

    void TearDown() override
    {
        Beep::setHook({});
        QLocale::setDefault(savedLocale);
    }

    void useLocale(const char *name)
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        m.editor().SubReadDateSep();
    }

    // Whether `field` has the keyboard focus, with the window made active
    // first: on the offscreen platform a closed menu may leave no window
    // active, and then no widget has the focus at all.
    bool focused(QWidget *field)
    {
        if (!m.widget().isActiveWindow()) {
            m.widget().activateWindow();
            if (!QTest::qWaitForWindowActive(&m.widget()))
                ADD_FAILURE() << "the window did not become active again";
        }
        return field->hasFocus();
    }

    // A press in a field's calendar button (x beyond width - 20).
    static QPoint button(QWidget *field) { return QPoint(field->width() - 8, field->height() / 2); }

    QString config(const QString &name)
    {
        auto set = TestSql::select(m.session().connection(), QStringLiteral("SELECT Value FROM Config WHERE Name=?"), {name});
        return set && set->RowCount() ? set->text(0) : QStringLiteral("none");
    }

    QLocale savedLocale;
    QTemporaryDir dir;
    TestWindow m;
    int beeps = 0;
};

// Dots, slashes, dashes, ISO order and six digits, typed key by key into
// each date field, in the locales of the users and in C, whose own short
// date names the month: what the field shows, the date it holds, its mark,
// the beeps of refused keys. Six digits take the short form.
TEST_F(FormWindow, TypedDatesAreReadPerLocaleAndEndAsTheDateWithTheMark)
{
    m.controls().PopupContract->setCurrentIndex(2);
    const QDate pi(2025, 3, 14);
    const struct { const char *locale; const char *typed; const char *shown; QDate date; int beeps; } cases[] = {
        {"de_CH", "311224", "31.12.24", QDate(2024, 12, 31), 0},
        {"de_CH", "1.2.24", "1.2.24", QDate(2024, 2, 1), 0},
        {"de_CH", "31a.12 .24", "31.12.24", QDate(2024, 12, 31), 2},
        {"de_CH", "31.02.24", "31.02.24", QDate(), 0},
        {"en_US", "311224", "311224", QDate(), 0},
        {"en_US", "123124", "12/31/24", QDate(2024, 12, 31), 0},
        // A two-digit year at the end may still grow: the text waits.
        {"en_US", "12-31-24", "12-31-24", QDate(2024, 12, 31), 0},
        {"en_US", "12-31-2024", "12/31/2024", QDate(2024, 12, 31), 0},
        {"C", "14.03.2025", "14/03/2025", pi, 0},
        {"C", "14/03/2025", "14/03/2025", pi, 0},
        {"C", "140325", "14/03/2025", pi, 0},
        {"C", "2025-03-14", "14/03/2025", pi, 0},
        {"fr_FR", "14.03.2025", "14/03/2025", pi, 0},
        {"fr_FR", "14-03-2025", "14/03/2025", pi, 0},
        {"fr_FR", "2025-03-14", "14/03/2025", pi, 0},
        {"fr_FR", "140325", "14/03/2025", pi, 0},
        {"fr_FR", "14/3/25", "14/3/25", pi, 0},
        {"de_CH", "14.03.2025", "14.03.2025", pi, 0},
        {"de_CH", "14/03/2025", "14.03.2025", pi, 0},
        {"de_CH", "140325", "14.03.25", pi, 0},
        {"en_US", "3.14.2025", "3/14/2025", pi, 0},
        {"en_US", "3/14/2025", "3/14/2025", pi, 0},
        {"en_US", "031425", "3/14/25", pi, 0},
        {"en_US", "2025-03-14", "3/14/2025", pi, 0},
    };
    const struct { QComboBox *field; const QDate *date; RetinaCanvas *mark; } fields[] = {
        {m.controls().FieldDate, &m.editor().editorState().InvoiceDate, m.controls().DateInvoiceOK},
        {m.controls().FieldDate2, &m.editor().editorState().InvoiceDate2, m.controls().DateInvoiceOK2},
        {m.controls().FieldDateContract, &m.editor().editorState().ContractDate, m.controls().DateContractOK},
    };
    for (const auto &c : cases) {
        useLocale(c.locale);
        for (const auto &f : fields) {
            f.field->setEditText(QString());
            f.field->setFocus();
            ASSERT_TRUE(focused(f.field));
            beeps = 0;
            m.editor().documentPageShown();
            QTest::keyClicks(f.field, QString::fromUtf8(c.typed));
            EXPECT_EQ(f.field->currentText(), QString::fromUtf8(c.shown)) << c.locale << " " << c.typed;
            EXPECT_EQ(*f.date, c.date) << c.locale << " " << c.typed;
            EXPECT_EQ(f.mark->isVisible(), c.date.isValid()) << c.locale << " " << c.typed;
            EXPECT_EQ(beeps, c.beeps) << c.locale << " " << c.typed;
            EXPECT_TRUE(m.editor().editorState().DataNotSaved) << c.locale << " " << c.typed;
        }
    }
}

TEST_F(FormWindow, TypingTheYearIsNotCutShortByARewrite)
{
    useLocale("fr_FR");
    m.controls().FieldDate->setEditText(QString());
    m.controls().FieldDate->setFocus();
    const struct { const char *keys; const char *shown; bool valid; } steps[] = {
        {"1", "1", false},           {"4", "14", false},          {".", "14.", false},
        {"0", "14.0", false},        {"3", "14.03", false},       {".", "14.03.", false},
        {"2", "14.03.2", false},     {"0", "14.03.20", true},     {"2", "14.03.202", false},
        {"5", "14/03/2025", true},
    };
    for (const auto &step : steps) {
        QTest::keyClicks(m.controls().FieldDate, QString::fromLatin1(step.keys));
        EXPECT_EQ(m.controls().FieldDate->currentText(), QString::fromLatin1(step.shown));
        EXPECT_EQ(m.controls().DateInvoiceOK->isVisible(), step.valid) << step.shown;
    }
    EXPECT_EQ(m.editor().editorState().InvoiceDate, QDate(2025, 3, 14));
}

TEST_F(FormWindow, LeavingTheFieldSettlesATextThatCouldStillGrow)
{
    useLocale("fr_FR");
    const struct { QComboBox *field; const char *typed; const char *whileTyping; const char *left; } cases[] = {
        {m.controls().FieldDate2, "14.03.25", "14.03.25", "14/03/25"},
        {m.controls().FieldDate2, "2025-03-1", "2025-03-1", "01/03/2025"},
        {m.controls().FieldDate, "14.03.25", "14.03.25", "14/03/25"},
    };
    for (const auto &c : cases) {
        c.field->setEditText(QString());
        c.field->setFocus();
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->currentText(), QString::fromLatin1(c.whileTyping));
        QTest::keyClick(c.field, Qt::Key_Tab);
        ASSERT_FALSE(focused(c.field));
        EXPECT_EQ(c.field->currentText(), QString::fromLatin1(c.left)) << c.typed;
    }
}

TEST_F(FormWindow, DateFieldsRefuseArrowsDeleteLettersAndBlanks)
{
    m.controls().PopupContract->setCurrentIndex(3);
    for (QComboBox *field : {m.controls().FieldDate, m.controls().FieldDate2, m.controls().FieldDateContract}) {
        field->setEditText(QStringLiteral("12"));
        field->setFocus();
        field->lineEdit()->setCursorPosition(1);
        beeps = 0;
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete, Qt::Key_A, Qt::Key_Space})
            QTest::keyClick(field, key);
        EXPECT_EQ(beeps, 5) << field->objectName().toStdString();
        EXPECT_EQ(field->currentText(), QStringLiteral("12"));
        // Moving and erasing keys go through.
        QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->currentText(), QStringLiteral("1"));
        EXPECT_EQ(beeps, 5);
    }
}

TEST_F(FormWindow, TabOutOfAnEmptyDateFillsInTodayAMouseClickDoesNot)
{
    m.controls().PopupContract->setCurrentIndex(2);
    const QString today = Forms::fieldDate(QDate::currentDate());
    const struct { QComboBox *field; const QDate *date; bool byTab; bool fills; } cases[] = {
        {m.controls().FieldDate, &m.editor().editorState().InvoiceDate, true, true},
        {m.controls().FieldDate, &m.editor().editorState().InvoiceDate, false, false},
        {m.controls().FieldDate2, &m.editor().editorState().InvoiceDate2, true, false},
        {m.controls().FieldDateContract, &m.editor().editorState().ContractDate, true, true},
        {m.controls().FieldDateContract, &m.editor().editorState().ContractDate, false, false},
    };
    for (const auto &c : cases) {
        c.field->setEditText(QString());
        c.field->setFocus();
        ASSERT_TRUE(focused(c.field));
        if (c.byTab)
            QTest::keyClick(c.field, Qt::Key_Tab);
        else
            QTest::mouseClick(m.controls().FieldCompany, Qt::LeftButton, {}, QPoint(20, 10));
        ASSERT_FALSE(focused(c.field)) << c.field->objectName().toStdString();
        EXPECT_EQ(c.field->currentText(), c.fills ? today : QString())
            << c.field->objectName().toStdString() << (c.byTab ? " tab" : " mouse");
        EXPECT_EQ(*c.date, c.fills ? QDate::currentDate() : QDate());
    }

    // Leaving the page hides the form: the user did not leave the field.
    m.controls().FieldDate->setEditText(QString());
    m.controls().FieldDate->setFocus();
    m.editor().documentPageShown();
    m.controls().MainPage->setValue(0);
    EXPECT_EQ(m.controls().FieldDate->currentText(), QString());
    EXPECT_FALSE(m.editor().editorState().DataNotSaved);
}

TEST_F(FormWindow, TheCalendarOpensFromTheButtonZoneAndGivesThePickedDay)
{
    const TestWait::LoopDeadline deadline;
    const auto calendarOpen = [&] { return m.controls().BVCalender1->isVisible(); };
    m.controls().BVCalender1->setPointerProbe([] { return BVCalender::Pointer{false, QPoint(-5000, -5000)}; });
    m.controls().FieldDate->setEditText(QStringLiteral("10/03/2024"));
    ASSERT_EQ(m.editor().editorState().InvoiceDate, QDate(2024, 3, 10));

    // x = width - 20 is the field's own.
    QTest::mouseClick(m.controls().FieldDate, Qt::LeftButton, {}, QPoint(m.controls().FieldDate->width() - 20, 10));
    EXPECT_FALSE(m.controls().BVCalender1->isVisible());

    TestWait::when(&m.widget(), calendarOpen, [&] {
        EXPECT_EQ(m.controls().BVCalender1->Tag, 1);
        EXPECT_EQ(m.controls().BVCalender1->arrowPos, 35);
        QTest::mouseClick(m.controls().BVCalender1->CanvasJour(2), Qt::LeftButton, {}, QPoint(17, 12));
    });
    QTest::mouseClick(m.controls().FieldDate, Qt::LeftButton, {}, QPoint(m.controls().FieldDate->width() - 19, 10));
    // March 2024 with Monday first: cell 2 is 28 February.
    EXPECT_EQ(m.editor().editorState().InvoiceDate, QDate(2024, 2, 28));
    EXPECT_EQ(m.controls().FieldDate->currentText(), QStringLiteral("28/02/2024"));
    EXPECT_TRUE(m.controls().DateInvoiceOK->isVisible());
    // The first calendar is gone before the second is awaited, or the wait
    // below would take the first one for it.
    ASSERT_TRUE(TestWait::until([&] { return !calendarOpen(); }));

    // Dismissed without a pick: the invalid text stays.
    m.controls().FieldDate2->setEditText(QStringLiteral("99"));
    TestWait::when(&m.widget(), calendarOpen, [&] {
        EXPECT_EQ(m.controls().BVCalender1->Tag, 2);
        // Nothing to open on: the current month.
        EXPECT_EQ(m.controls().BVCalender1->CalDate, QDate::currentDate());
        QTest::keyClick(m.controls().BVCalender1, Qt::Key_Escape);
    });
    QTest::mouseClick(m.controls().FieldDate2, Qt::LeftButton, {}, button(m.controls().FieldDate2));
    EXPECT_EQ(m.controls().FieldDate2->currentText(), QStringLiteral("99"));
    EXPECT_FALSE(m.editor().editorState().InvoiceDate2.isValid());
    EXPECT_FALSE(m.controls().DateInvoiceOK2->isVisible());
}

// Under C the short date names its month; the field shows a numeric form
// that it reads back, so a loaded date is valid and the calendar opens on
// its month.
TEST_F(FormWindow, TheCalendarOpensOnTheFieldsMonthUnderC)
{
    const TestWait::LoopDeadline deadline;
    const auto calendarOpen = [&] { return m.controls().BVCalender1->isVisible(); };
    useLocale("C");
    m.controls().BVCalender1->setPointerProbe([] { return BVCalender::Pointer{false, QPoint(-5000, -5000)}; });
    m.controls().FieldDate->setEditText(Forms::displayDate(QDate(2025, 7, 1)));
    EXPECT_EQ(m.controls().FieldDate->currentText(), QStringLiteral("01/07/2025"));
    ASSERT_EQ(m.editor().editorState().InvoiceDate, QDate(2025, 7, 1));
    EXPECT_TRUE(m.controls().DateInvoiceOK->isVisible());

    QDate opened;
    TestWait::when(&m.widget(), calendarOpen, [&] {
        opened = m.controls().BVCalender1->CalDate;
        // July 2025 with Monday first: 1 July, a Tuesday, is cell 1.
        QTest::mouseClick(m.controls().BVCalender1->CanvasJour(9), Qt::LeftButton, {}, QPoint(17, 12));
    });
    QTest::mouseClick(m.controls().FieldDate, Qt::LeftButton, {}, button(m.controls().FieldDate));
    EXPECT_EQ(opened, QDate(2025, 7, 1));
    EXPECT_EQ(m.editor().editorState().InvoiceDate, QDate(2025, 7, 9));
    EXPECT_EQ(m.controls().FieldDate->currentText(), QStringLiteral("09/07/2025"));
    EXPECT_TRUE(m.controls().DateInvoiceOK->isVisible());
}

TEST_F(FormWindow, AmountKeysSignAndEcho)
{
    useLocale("en_US");
    m.controls().FieldAmount->setFocus();
    QTest::keyClicks(m.controls().FieldAmount, QStringLiteral("12.50"));
    EXPECT_EQ(m.controls().LabelAmount->text(), QStringLiteral("12.50"));
    m.controls().FieldAmount->setCursorPosition(2);
    QTest::keyClick(m.controls().FieldAmount, Qt::Key_Minus);
    EXPECT_EQ(m.controls().FieldAmount->text(), QStringLiteral("-12.50"));
    EXPECT_EQ(m.controls().FieldAmount->cursorPosition(), 3);
    EXPECT_EQ(m.controls().LabelAmount->text(), QStringLiteral("-12.50"));
    QTest::keyClick(m.controls().FieldAmount, Qt::Key_Plus);
    EXPECT_EQ(m.controls().FieldAmount->text(), QStringLiteral("12.50"));
    EXPECT_EQ(m.controls().FieldAmount->cursorPosition(), 2);
    beeps = 0;
    for (const Qt::Key key : {Qt::Key_E, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(m.controls().FieldAmount, key);
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(m.controls().FieldAmount->text(), QStringLiteral("12.50"));
    QTest::keyClick(m.controls().FieldAmount, Qt::Key_Delete);
    QTest::keyClicks(m.controls().FieldAmount, QStringLiteral("' "));
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(m.controls().FieldAmount->text(), QStringLiteral("12' 50"));

    // What the loader writes comes back unchanged beside the field.
    for (const char *locale : {"fr_FR", "de_CH", "en_US"}) {
        useLocale(locale);
        for (const double amount : {-1234.5, 0.0, 987654.32}) {
            const QString shown = Forms::amountDisplay(amount);
            m.controls().FieldAmount->setText(shown);
            EXPECT_EQ(m.controls().LabelAmount->text(), shown) << locale << " " << amount;
        }
    }
    m.controls().FieldAmount->setText(QString());
    EXPECT_EQ(m.controls().LabelAmount->text(), QStringLiteral(".00"));
}

TEST_F(FormWindow, ContractStateShowsItsDateOnlyForDatedStates)
{
    ASSERT_EQ(m.controls().PopupContract->count(), 5);
    EXPECT_EQ(m.controls().PopupContract->itemText(3), QStringLiteral("À résilier avant le"));
    EXPECT_TRUE(m.controls().FieldDateContract->isHidden());

    m.controls().PopupContract->setCurrentIndex(2);
    EXPECT_TRUE(m.controls().FieldDateContract->isVisible());
    EXPECT_FALSE(m.controls().DateContractOK->isVisible());
    m.controls().FieldDateContract->setEditText(QStringLiteral("01/06/2025"));
    EXPECT_TRUE(m.controls().DateContractOK->isVisible());

    m.controls().PopupContract->setCurrentIndex(1);
    EXPECT_TRUE(m.controls().FieldDateContract->isHidden());
    EXPECT_TRUE(m.controls().DateContractOK->isHidden());
    EXPECT_EQ(m.editor().editorState().ContractDate, QDate(2025, 6, 1)) << "the hidden field keeps its date";

    m.controls().PopupContract->setCurrentIndex(3);
    EXPECT_TRUE(m.controls().DateContractOK->isVisible());
    EXPECT_EQ(m.controls().FieldDateContract->currentText(), QStringLiteral("01/06/2025"));
    m.controls().PopupContract->setCurrentIndex(4);
    EXPECT_TRUE(m.controls().FieldDateContract->isVisible());
}

TEST_F(FormWindow, FolderPopupSetsTheFolderColourTitleAndUnticksTheWarranty)
{
    auto row = [&](const QString &tag) { return m.controls().PopupType->findData(tag); };
    m.controls().CheckWarranty->setChecked(true);
    m.editor().newRecordStarted();
    m.editor().documentPageShown();
    m.controls().PopupType->setCurrentIndex(row(QStringLiteral("SelFolder|WA")));
    EXPECT_EQ(m.editor().editorState().DocType, QStringLiteral("WA"));
    EXPECT_EQ(m.editor().DocColor(), Pictures::folderColor(33));
    EXPECT_FALSE(m.controls().CheckWarranty->isChecked()) << "the warranty folder unticks it too";
    EXPECT_FALSE(m.controls().FieldWarranty->isEnabled());
    EXPECT_TRUE(m.editor().editorState().TypeChanged);
    EXPECT_TRUE(m.editor().editorState().DataNotSaved);
    EXPECT_EQ(m.controls().TextTitle->text(), QStringLiteral("Ajouter dans Bons de garantie"));

    // Another folder, its own colour.
    m.controls().PopupType->setCurrentIndex(row(QStringLiteral("SelFolder|07")));
    EXPECT_EQ(m.editor().editorState().DocType, QStringLiteral("07"));
    EXPECT_EQ(m.editor().DocColor(), Pictures::folderColor(66));

    // The new-folder row changes nothing but starts the folder window's timer.
    m.controls().CheckWarranty->setChecked(true);
    m.controls().TimerOpenWinAddFolder->stop();
    m.controls().PopupType->setCurrentIndex(row(QStringLiteral("AddNew")));
    EXPECT_EQ(m.editor().editorState().DocType, QStringLiteral("07"));
    EXPECT_TRUE(m.controls().CheckWarranty->isChecked());
    EXPECT_TRUE(m.controls().TimerOpenWinAddFolder->isActive());
    EXPECT_TRUE(m.controls().TimerOpenWinAddFolder->isSingleShot());
    EXPECT_EQ(m.controls().TextTitle->text(), QStringLiteral("Ajouter dans Voiture"));
    m.controls().TimerOpenWinAddFolder->stop();

    // A stored record on the form.
    m.editor().SubRecordEdit(QStringLiteral("1"));
    ASSERT_TRUE(waitForForm(m));
    m.controls().PopupType->setCurrentIndex(row(QStringLiteral("SelFolder|IN")));
    EXPECT_EQ(m.controls().TextTitle->text(), QStringLiteral("Modifier"));
}

TEST_F(FormWindow, WarrantyBoxDurationMenuAndLabel)
{
    EXPECT_FALSE(m.controls().FieldWarranty->isEnabled());
    m.controls().CheckWarranty->setChecked(true);
    EXPECT_TRUE(m.controls().FieldWarranty->isEnabled());
    EXPECT_TRUE(m.controls().LabelMonth->isEnabled());
    EXPECT_TRUE(focused(m.controls().FieldWarranty));

    const std::pair<const char *, const char *> typed[] = {
        {"12", "12 mois"}, {"0", "Indéterminée"}, {"18", "18 mois"},
        {"24", "2 ans"},       {"30", "30 mois"}, {"36", "3 ans"},
    };
    for (const auto &[months, label] : typed) {
        m.editor().documentPageShown();
        m.controls().FieldWarranty->setEditText(QString::fromUtf8(months));
        EXPECT_EQ(m.controls().LabelMonth->text(), QString::fromUtf8(label)) << months;
        EXPECT_TRUE(m.editor().editorState().DataNotSaved);
    }
    m.controls().CheckWarranty->setChecked(false);
    EXPECT_FALSE(m.controls().FieldWarranty->isEnabled());
    EXPECT_EQ(m.controls().FieldWarranty->currentText(), QStringLiteral("36"));
    m.controls().CheckWarranty->setChecked(true);
    EXPECT_EQ(m.controls().FieldWarranty->currentText(), QStringLiteral("36"));

    // A press at width - 20 or further left is the field's own.
    FormDrive::clickAt(m.controls().FieldWarranty, QPoint(m.controls().FieldWarranty->width() - 20, 10));
    EXPECT_EQ(qobject_cast<QMenu *>(QApplication::activePopupWidget()), nullptr) << "no duration menu";
    // What the box itself opened closes.
    if (QWidget *own = QApplication::activePopupWidget())
        own->close();

    // The menu: choosing "2 ans" writes 24 months.
    const TestWait::LoopDeadline deadline;
    const auto menuOpen = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; };
    QStringList captions;
    TestWait::when(&m.widget(), menuOpen, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *action : menu->actions()) {
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text() == QStringLiteral("2 ans"))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    m.controls().FieldCompany->setFocus();
    QTest::mouseClick(m.controls().FieldWarranty, Qt::LeftButton, {}, button(m.controls().FieldWarranty));
    EXPECT_EQ(captions.size(), 26);
    EXPECT_EQ(m.controls().FieldWarranty->currentText(), QStringLiteral("24"));
    EXPECT_EQ(m.controls().LabelMonth->text(), QStringLiteral("2 ans"));
    EXPECT_TRUE(focused(m.controls().FieldWarranty));

    // Dismissed: nothing changes but the focus.
    TestWait::when(&m.widget(), menuOpen, [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
    m.controls().FieldCompany->setFocus();
    QTest::mouseClick(m.controls().FieldWarranty, Qt::LeftButton, {}, button(m.controls().FieldWarranty));
    EXPECT_EQ(m.controls().FieldWarranty->currentText(), QStringLiteral("24"));
    EXPECT_TRUE(focused(m.controls().FieldWarranty));
}

TEST_F(FormWindow, DetailNoteOpensWithTextAndTheFormScrollsByEightPixels)
{
    m.setContentSize(1096, 680);
    m.controls().TextAreaDetail->setPlainText(QStringLiteral("  \n "));
    EXPECT_EQ(m.controls().TextAreaDetail->height(), 22);
    const int rangeShut = m.controls().ScrollAdd->maximum();
    m.controls().TextAreaDetail->setPlainText(QStringLiteral("Garantie prolongée"));
    EXPECT_EQ(m.controls().TextAreaDetail->height(), 140);
    EXPECT_GT(m.controls().ScrollAdd->maximum(), rangeShut) << "the form was laid out again";
    ASSERT_TRUE(m.controls().ScrollAdd->isVisible());
    ASSERT_GT(m.controls().ScrollAdd->maximum(), 4);

    // A wheel notch towards the user over the form scrolls every field.
    const int top = m.controls().FieldCompany->y();
    const QPointF at = m.controls().FieldCompany->geometry().center();
    QWheelEvent notch(at, m.controls().CanvasScroll->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m.controls().CanvasScroll, &notch);
    EXPECT_EQ(m.controls().ScrollAdd->value(), 1);
    EXPECT_EQ(m.controls().FieldCompany->y(), top - 8);
    EXPECT_EQ(m.editor().editorState().ScrollPos, 8);
    // Over a pop-up the wheel scrolls the form too, never the pop-up's rows.
    const int folder = m.controls().PopupType->currentIndex();
    QWheelEvent overPopup(QPointF(20, 10), m.controls().PopupType->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m.controls().PopupType, &overPopup);
    EXPECT_EQ(m.controls().PopupType->currentIndex(), folder);
    EXPECT_EQ(m.controls().ScrollAdd->value(), 2);
    EXPECT_FALSE(FormDrive::wheel(m.controls().CanvasScroll, -3));
    EXPECT_EQ(m.controls().ScrollAdd->value(), 0) << "never past the top";
    EXPECT_EQ(m.controls().FieldCompany->y(), top);

    // Over the note: the form only while the note has no focus.
    m.controls().FieldCompany->setFocus();
    FormDrive::wheel(m.controls().TextAreaDetail->viewport(), 2);
    EXPECT_EQ(m.controls().ScrollAdd->value(), 2);
    m.controls().TextAreaDetail->setFocus();
    EXPECT_TRUE(m.editor().editorState().TextAreaDetailHasFocus);
    FormDrive::wheel(m.controls().TextAreaDetail->viewport(), 2);
    EXPECT_EQ(m.controls().ScrollAdd->value(), 2);

    // While the calendar is shown the wheel moves nothing and is taken.
    m.controls().BVCalender1->show();
    EXPECT_TRUE(FormDrive::wheel(m.controls().CanvasScroll, 3));
    EXPECT_EQ(m.controls().ScrollAdd->value(), 2);
    m.controls().BVCalender1->hide();
}

TEST_F(FormWindow, TextDraggedOverTheFormFocusesTheFieldUnderThePointer)
{
    QMimeData digits;
    digits.setText(QStringLiteral("1250"));
    QMimeData words;
    words.setText(QStringLiteral("Garage"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))});
    files.setText(QStringLiteral("/tmp/a.pdf"));

    const struct { QWidget *field; QMimeData *data; QWidget *focused; } cases[] = {
        {m.controls().FieldCategory, &words, m.controls().FieldCategory},
        {m.controls().FieldCompany, &words, m.controls().FieldCompany},
        {m.controls().FieldReference, &digits, m.controls().FieldReference},
        {m.controls().FieldDate, &words, m.controls().FieldDate},
        {m.controls().FieldAmount, &digits, m.controls().FieldAmount},
        {m.controls().FieldAmount, &words, m.controls().ListScan},
        {m.controls().FieldDate2, &digits, m.controls().ListScan},
        {m.controls().TextAreaDetail, &words, m.controls().TextAreaDetail},
        {m.controls().FieldDateContract, &words, m.controls().ListScan},   // hidden for contract state 0
    };
    for (const auto &c : cases) {
        m.controls().FieldDate2->setFocus();
        FormDrive::dragOver(c.field, c.data);
        EXPECT_TRUE(focused(c.focused)) << c.field->objectName().toStdString();
    }
    m.controls().CheckWarranty->setChecked(true);
    m.controls().FieldCompany->setFocus();
    FormDrive::dragOver(m.controls().FieldWarranty, &digits);
    EXPECT_TRUE(focused(m.controls().FieldWarranty));

    // Files carry their names as text: no focus change, as on another page.
    m.controls().FieldCompany->setFocus();
    FormDrive::dragOver(m.controls().FieldAmount, &files);
    EXPECT_TRUE(focused(m.controls().FieldCompany));

    // A real drag over a control reaches the handler; an empty date left so stays empty.
    m.controls().FieldDate->setEditText(QString());
    m.controls().FieldDate->setFocus();
    QDragEnterEvent enter(QPoint(30, 10), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.controls().FieldReference, &enter);
    EXPECT_TRUE(focused(m.controls().FieldReference));
    m.controls().FieldCompany->setFocus();
    QDragMoveEvent move(QPoint(30, 10), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.controls().FieldReference, &move);
    EXPECT_TRUE(focused(m.controls().FieldReference));
    EXPECT_EQ(m.controls().FieldDate->currentText(), QString());

    m.controls().MainPage->setValue(0);
    FormDrive::dragOver(m.controls().FieldAmount, &digits);
    EXPECT_FALSE(focused(m.controls().FieldAmount));
}

TEST_F(FormWindow, RenamedCaptionsAreStoredUnlessBlankOrTheDefault)
{
    m.docList().SubInit();
    ASSERT_EQ(m.controls().LabelCompany->Value(), QStringLiteral("Fournisseur"));
    auto rename = [&](BVEditLabel *caption, const QString &typed) {
        caption->SubEdit();
        caption->FieldEdit()->setText(typed);
        QTest::keyClick(caption->FieldEdit(), Qt::Key_Return);
        // The caption is written off the window's thread.
        EXPECT_TRUE(waitForWrites(m));
    };

    m.controls().BVSearchResult1->show();
    m.controls().BVRename1->show();
    rename(m.controls().LabelCompany, QStringLiteral("  Lieferant "));
    EXPECT_FALSE(m.controls().BVSearchResult1->isVisible()) << "renaming closes the suggestions";
    EXPECT_FALSE(m.controls().BVRename1->isVisible());
    EXPECT_EQ(config(QStringLiteral("#LabelCompany")), QStringLiteral("Lieferant"));
    EXPECT_EQ(m.docList().Var_Company(), QStringLiteral("Lieferant"));
    EXPECT_EQ(m.controls().LabelCheckCompagny->text(), QStringLiteral("Lieferant"));

    rename(m.controls().LabelDate2, QStringLiteral("Échéance"));
    EXPECT_EQ(config(QStringLiteral("#LabelDate2")), QStringLiteral("Échéance"));
    EXPECT_EQ(m.controls().LabelDate2->Value(), QStringLiteral("Échéance"));

    const struct { BVEditLabel *caption; const char *typed; const char *key; const char *shown; } cases[] = {
        {m.controls().LabelCompany, "   ", "#LabelCompany", "Fournisseur"},
        {m.controls().LabelReference, "Libellé", "#LabelReference", "Libellé"},
        {m.controls().LabelDate2, "Date 2", "#LabelDate2", "Date 2"},
        {m.controls().LabelCategory, "", "#LabelCategory", "Catégorie"},
    };
    for (const auto &c : cases) {
        rename(c.caption, QString::fromUtf8(c.typed));
        EXPECT_EQ(config(QString::fromUtf8(c.key)), QStringLiteral("none")) << c.key;
        EXPECT_EQ(c.caption->Value(), QString::fromUtf8(c.shown)) << c.key;
    }
}

// Share of the pixels of a picture whose hue lies within 20 degrees of a colour's.
double hueShare(const QImage &image, const QColor &colour)
{
    int hits = 0, inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128 || c.hsvSaturation() < 60)
                continue;
            ++inked;
            const int d = std::abs(c.hsvHue() - colour.hsvHue());
            hits += std::min(d, 360 - d) <= 20;
        }
    }
    return inked ? double(hits) / inked : 0;
}

TEST_F(FormWindow, AddPageDrawingEmptyFilledAndInEditMode)
{
    // Empty: Save disabled, the save icon's panel lists what is missing.
    m.docList().SubInit();
    m.controls().PopupType->setCurrentIndex(m.controls().PopupType->findData(QStringLiteral("SelFolder|IN")));
    m.editor().SubSaveCheckEnable();
    ASSERT_FALSE(m.controls().ButtonSave->isEnabled());
    emit m.controls().CanvasFloppy->MouseEnter();
    EXPECT_TRUE(m.controls().CanvasSaveInfo->isVisible());
    EXPECT_GT(hueShare(m.controls().CanvasAddTitle->grab().toImage(), QColor(200, 30, 30)), 0.9) << "the badge in red";
    TestWait::keepShot(m.widget().grab().toImage(), QStringLiteral("editfields_add_empty.png"));
    emit m.controls().CanvasFloppy->MouseExit();
    EXPECT_FALSE(m.controls().CanvasSaveInfo->isVisible());

    // The document bar: its three lines and no name while nothing is selected.
    const QImage bar = m.controls().CanvasFondAdd->grab().toImage();
    const int x = bar.width() - 5;
    EXPECT_EQ(bar.pixelColor(x, 0), QColor(32, 32, 32));
    EXPECT_EQ(bar.pixelColor(x, 1), QColor(92, 92, 92));
    EXPECT_EQ(bar.pixelColor(x, 12), QColor(62, 62, 62));
    EXPECT_EQ(bar.pixelColor(x, bar.height() - 1), QColor(32, 32, 32));
    auto whiteInBar = [&] {
        const QImage shot = m.controls().CanvasFondAdd->grab().toImage();
        int white = 0;
        for (int y = 2; y < shot.height() - 1; ++y)
            for (int x = 40; x < shot.width(); ++x)
                white += qGray(shot.pixel(x, y)) > 230;
        return white;
    };
    EXPECT_EQ(whiteInBar(), 0);

    // Filled in.
    for (const char *name : {"Facture garage mars.pdf", "Garantie lave-linge.jpg"}) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, QString::fromUtf8(name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        m.controls().ListScan->addTopLevelItem(item);
    }
    m.controls().ListScan->setCurrentItem(m.controls().ListScan->topLevelItem(0));
    m.controls().FieldCategory->setEditText(QStringLiteral("Voiture"));
    m.controls().FieldCompany->setText(QStringLiteral("Garage du Lac"));
    m.controls().FieldReference->setText(QStringLiteral("Service 60 000 km"));
    m.controls().FieldDate->setEditText(QStringLiteral("140324"));
    m.controls().FieldAmount->setText(QStringLiteral("1234,5"));
    m.controls().CheckWarranty->setChecked(true);
    m.controls().FieldWarranty->setEditText(QStringLiteral("24"));
    m.controls().PopupContract->setCurrentIndex(3);
    m.controls().FieldDateContract->setEditText(QStringLiteral("310325"));
    m.controls().TextAreaDetail->setPlainText(QStringLiteral("Pneus d'hiver montés."));
    m.editor().SubSaveCheckEnable();
    EXPECT_TRUE(m.controls().ButtonSave->isEnabled());
    emit m.controls().CanvasFloppy->MouseEnter();
    EXPECT_FALSE(m.controls().CanvasSaveInfo->isVisible()) << "nothing is missing";
    EXPECT_GT(whiteInBar(), 20) << "the selected file is named";
    TestWait::keepShot(m.widget().grab().toImage(), QStringLiteral("editfields_add_filled.png"));

    // Edit mode: the title, and a folder change repaints the badge.
    m.editor().SubRecordEdit(QStringLiteral("1"));
    ASSERT_TRUE(waitForForm(m));
    m.controls().PopupType->setCurrentIndex(m.controls().PopupType->findData(QStringLiteral("SelFolder|WA")));
    EXPECT_EQ(m.controls().TextTitle->text(), QStringLiteral("Modifier"));
    EXPECT_GT(hueShare(m.controls().CanvasAddTitle->grab().toImage(), QColor(30, 160, 60)), 0.9) << "the badge in green";
    TestWait::keepShot(m.widget().grab().toImage(), QStringLiteral("editfields_add_edit.png"));
}

TEST(BVEditLabelControl, PencilReleaseOrDoubleClickOpensOnlyARenamableCaption)
{
    QWidget host;
    host.resize(200, 60);
    auto *caption = new BVEditLabel(&host);
    caption->move(10, 10);
    caption->setValue(QStringLiteral("Fournisseur"));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget *canvas = caption->CanvasLabel();
    int edits = 0;
    QObject::connect(caption, &BVEditLabel::Edit, [&] {
        EXPECT_TRUE(caption->FieldEdit()->isVisible()) << "Edit comes after the field shows";
        ++edits;
    });

    const struct { int press, release; bool opens; } clicks[] = {
        {85, 85, true}, {81, 95, true}, {80, 85, false}, {85, 40, false}, {40, 85, false},
    };
    for (const auto &c : clicks) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(c.press, 10));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(c.release, 10));
        EXPECT_EQ(caption->FieldEdit()->isVisible(), c.opens) << c.press << " -> " << c.release;
        caption->Reset();
    }
    EXPECT_EQ(edits, 2);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_TRUE(caption->FieldEdit()->isVisible());
    EXPECT_EQ(caption->FieldEdit()->text(), QStringLiteral("Fournisseur"));
    caption->Reset();

    caption->isEditable = false;
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(90, 10));
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(caption->FieldEdit()->isVisible());
    EXPECT_EQ(edits, 3);
}

TEST(BVEditLabelControl, ReturnConfirmsTheTrimmedTextEscapeAndFocusLossDropIt)
{
    QWidget host;
    host.resize(300, 60);
    auto *caption = new BVEditLabel(&host);
    auto *other = new QLineEdit(&host);
    other->move(150, 10);
    caption->setValue(QStringLiteral("Date"));
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QStringList actions;
    QObject::connect(caption, &BVEditLabel::Action, [&] {
        EXPECT_TRUE(caption->FieldEdit()->isVisible()) << "Action comes before the field hides";
        actions << caption->Value();
    });

    caption->SubEdit();
    EXPECT_TRUE(caption->FieldEdit()->hasFocus());
    caption->FieldEdit()->setText(QStringLiteral("Échéance"));
    QTest::keyClick(caption->FieldEdit(), Qt::Key_Escape);
    EXPECT_FALSE(caption->FieldEdit()->isVisible());
    EXPECT_EQ(caption->Value(), QStringLiteral("Date"));

    caption->SubEdit();
    EXPECT_EQ(caption->FieldEdit()->text(), QStringLiteral("Date")) << "the dropped text does not come back";
    caption->FieldEdit()->setText(QStringLiteral("Échéance"));
    other->setFocus();
    EXPECT_FALSE(caption->FieldEdit()->isVisible());
    EXPECT_EQ(caption->Value(), QStringLiteral("Date"));
    EXPECT_TRUE(actions.isEmpty());

    for (const auto &[typed, value] : {std::pair{"  Échéance  ", "Échéance"}, std::pair{"   ", ""}}) {
        caption->SubEdit();
        caption->FieldEdit()->setText(QString::fromUtf8(typed));
        QTest::keyClick(caption->FieldEdit(), Qt::Key_Enter);
        EXPECT_EQ(caption->Value(), QString::fromUtf8(value));
        EXPECT_FALSE(caption->FieldEdit()->isVisible());
    }
    EXPECT_EQ(actions, (QStringList{QStringLiteral("Échéance"), QString()}));
}

TEST(BVEditLabelControl, TheCaptionIsShortenedAndMakesRoomForThePencil)
{
    QWidget host;
    host.resize(120, 30);
    auto *caption = new BVEditLabel(&host);
    const QString value = QStringLiteral("Une légende bien plus longue que la place");
    caption->setValue(value);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget *canvas = caption->CanvasLabel();
    const int w = canvas->width();
    // Rightmost column left of `limit` that holds dark text pixels.
    const auto inkRight = [](const QImage &shot, int limit) {
        int right = -1;
        for (int x = 0; x < std::min(limit, shot.width()); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (qGray(shot.pixel(x, y)) < 100)
                    right = std::max(right, x);
        return right;
    };
    // Where the ink of a text drawn from x = 2 ends in the caption's own
    // font and on its background, so the check holds with any font.
    const QFontMetrics metrics(canvas->font());
    const QColor background = canvas->grab().toImage().pixelColor(w - 1, 0);
    const auto inkOf = [&](const QString &text) {
        QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter g(&image);
        g.setFont(canvas->font());
        g.setPen(Qt::black);
        g.drawText(2, metrics.ascent(), text);
        g.end();
        return inkRight(image, w);
    };
    const int idle = inkOf(metrics.elidedText(value, Qt::ElideRight, w - 5));
    const int hovered = inkOf(metrics.elidedText(value, Qt::ElideRight, w - 20));
    ASSERT_GE(idle - hovered, 3) << "this font shortens the caption alike for both widths";

    // The pointer of the test screen may lie over the caption when it shows.
    caption->Over = false;
    caption->OverEdit = false;
    EXPECT_NEAR(inkRight(canvas->grab().toImage(), w), idle, 1) << "shortened to end 5 pixels before the edge";
    caption->Over = true;
    TestWait::keepShot(canvas->grab().toImage(), QStringLiteral("editfields_caption_hover.png"));
    EXPECT_NEAR(inkRight(canvas->grab().toImage(), w - 18), hovered, 1) << "the pencil has the last 20 pixels";
    EXPECT_EQ(BVEditLabel::baseline(22, 15), 17);
}

} // namespace
