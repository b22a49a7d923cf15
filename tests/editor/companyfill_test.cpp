// The editor controller alone on the controller host: a company taken from
// the suggestions fills the form from its records, read off the window's
// thread, and the fill leaves the focus and what the user typed meanwhile
// as they are.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "common/archivebuilder.h"
#include "common/controllerhost.h"
#include "common/heldstep.h"
#include "common/listwait.h"
#include "common/standinports.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "editor/bvsearchresult.h"
#include "editor/editorcontroller.h"
#include "editor/editorstate.h"
#include "intake/intakelist.h"
#include "kit/bvswitch.h"

namespace {

class CompanyFill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The garage's newest records carry a warranty of 24 months; the
        // bakery's none.
        ArchiveRecord garage;
        garage.name = QStringLiteral("Garage du Lac");
        garage.info = QStringLiteral("F-2");
        garage.category = QStringLiteral("Entretien");
        garage.typ = QStringLiteral("WA");
        garage.warranty = true;
        garage.warrantyTime = 24;
        ArchiveRecord bakery;
        bakery.name = QStringLiteral("Boulangerie");
        bakery.info = QStringLiteral("B-1");
        bakery.category = QStringLiteral("Pain");
        bakery.typ = QStringLiteral("IN");
        const QString path = dir.filePath(QStringLiteral("fill.kartovexdb"));
        ASSERT_TRUE(ArchiveBuilder().records({garage, bakery}).write(path));

        host.ports.docList = &docList;
        host.ports.archive = &archive;
        host.ports.navigation = &navigation;
        host.ports.intake = &intake;
        host.ports.preferences = &preferences;
        intake.list = qobject_cast<const IntakeList *>(host.ui.ListScan);
        ASSERT_NE(intake.list, nullptr);
        navigation.setFolders({{QStringLiteral("IN"), QStringLiteral("Factures")},
                               {QStringLiteral("WA"), QStringLiteral("Bons de garantie")}});
        ASSERT_TRUE(host.openArchive(path));
        editor.SubConnectEditor();
        editor.SubPopupType();
        host.ui.SwitchDataAnalysis->Value(true);
        preferences.settingsHeld.DisplaySearchList = false;
        host.changePage(2);
        host.window.show();
        host.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    }

    void TearDown() override { TestSql::setStatementObserver({}); }

    // Types `typed` into the company field and waits for its suggestions.
    void typeCompany(const QString &typed)
    {
        host.ui.FieldCompany->setFocus();
        ASSERT_TRUE(host.ui.FieldCompany->hasFocus());
        QTest::keyClicks(host.ui.FieldCompany, typed);
        ASSERT_TRUE(QTest::qWaitFor([this] { return host.ui.BVSearchResult1->isVisible(); }));
        ASSERT_EQ(host.ui.BVSearchResult1->ListCount(), 1);
    }

    // Holds the read of a company's records at its first statement until
    // the gate opens.
    void holdCompanyReads(const HeldStep &gate)
    {
        TestSql::setStatementObserver([arrival = gate.arrival()](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT Info,MAX(SaveDate)")))
                arrival();
        });
    }

    bool readsEnded() { return waitForSettled(); }

    QWidget *focused() const { return QApplication::focusWidget(); }

    QTemporaryDir dir;
    ControllerHost host;
    StandIn::DocList docList;
    StandIn::Archive archive;
    StandIn::Navigation navigation;
    StandIn::Intake intake;
    StandIn::Preferences preferences;
    EditorController editor{host, host.ui, host.session, host.ports};
};

} // namespace

// Taken by Return or by Tab: the reference holds the focus with its filled
// text selected whole, whatever the warranty of the company's records, and a
// key typed next replaces it.
TEST_F(CompanyFill, TheReferenceKeepsTheFocusWithItsTextSelected)
{
    const struct
    {
        const char *typed;
        const char *company;
        Qt::Key key;
        const char *reference;
        const char *category;
        bool warranty;
        const char *months;
    } cases[] = {
        {"gar", "Garage du Lac", Qt::Key_Return, "F-2", "Entretien", true, "24"},
        {"gar", "Garage du Lac", Qt::Key_Tab, "F-2", "Entretien", true, "24"},
        {"boul", "Boulangerie", Qt::Key_Return, "B-1", "Pain", false, "0"},
        {"boul", "Boulangerie", Qt::Key_Tab, "B-1", "Pain", false, "0"},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.typed) + (c.key == Qt::Key_Tab ? " + Tab" : " + Return");
        host.ui.FieldCompany->clear();
        host.ui.FieldCategory->setEditText(QString());
        host.ui.CheckWarranty->setChecked(false);
        host.ui.FieldWarranty->setEditText(QString());
        editor.newRecordStarted();
        typeCompany(QString::fromLatin1(c.typed));
        QTest::keyClick(host.ui.FieldCompany, Qt::Key_Down);
        QTest::keyClick(host.ui.FieldCompany, c.key);
        ASSERT_TRUE(readsEnded()) << what;

        EXPECT_EQ(host.ui.FieldReference->text(), QString::fromLatin1(c.reference)) << what;
        EXPECT_EQ(host.ui.FieldCategory->currentText(), QString::fromLatin1(c.category)) << what;
        EXPECT_EQ(host.ui.CheckWarranty->isChecked(), c.warranty) << what;
        EXPECT_EQ(host.ui.FieldWarranty->isEnabled(), c.warranty) << what;
        EXPECT_EQ(host.ui.FieldWarranty->currentText(), QString::fromLatin1(c.months)) << what;
        EXPECT_EQ(focused(), host.ui.FieldReference) << what;
        EXPECT_EQ(host.ui.FieldReference->selectedText(), QString::fromLatin1(c.reference)) << what;

        QTest::keyClicks(focused(), QStringLiteral("Z"));
        EXPECT_EQ(host.ui.FieldReference->text(), QStringLiteral("Z")) << what;
        EXPECT_EQ(host.ui.FieldWarranty->currentText(), QString::fromLatin1(c.months)) << what;
        EXPECT_EQ(host.ui.FieldCompany->text(), QString::fromLatin1(c.company)) << what;
    }
}

// What the user typed before the records came stays: the reference keeps
// its text and its caret, the warranty ticked meanwhile stays ticked; the
// fields the user left are filled, and the focus stays where it is.
TEST_F(CompanyFill, WhatWasTypedBeforeTheRecordsCameStays)
{
    typeCompany(QStringLiteral("gar"));
    HeldStep gate;
    holdCompanyReads(gate);
    QTest::keyClick(host.ui.FieldCompany, Qt::Key_Down);
    QTest::keyClick(host.ui.FieldCompany, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&gate] { return gate.reached() > 0; }));
    ASSERT_EQ(focused(), host.ui.FieldReference);
    QTest::keyClicks(focused(), QStringLiteral("Z"));
    gate.open();
    ASSERT_TRUE(readsEnded());

    EXPECT_EQ(host.ui.FieldReference->text(), QStringLiteral("Z"));
    EXPECT_EQ(focused(), host.ui.FieldReference);
    EXPECT_TRUE(host.ui.FieldReference->selectedText().isEmpty());
    EXPECT_EQ(host.ui.FieldReference->cursorPosition(), 1);
    EXPECT_EQ(host.ui.FieldCategory->currentText(), QStringLiteral("Entretien"));
    EXPECT_TRUE(host.ui.CheckWarranty->isChecked());
    EXPECT_EQ(host.ui.FieldWarranty->currentText(), QStringLiteral("24"));
    EXPECT_EQ(editor.editorState().DocType, QStringLiteral("WA"));

    // A warranty ticked and a category typed meanwhile stay too; the
    // reference left empty is filled.
    host.ui.FieldCompany->clear();
    host.ui.FieldReference->clear();
    host.ui.FieldCategory->setEditText(QString());
    host.ui.CheckWarranty->setChecked(false);
    host.ui.FieldWarranty->setEditText(QString());
    editor.newRecordStarted();
    typeCompany(QStringLiteral("boul"));
    HeldStep second;
    holdCompanyReads(second);
    QTest::keyClick(host.ui.FieldCompany, Qt::Key_Down);
    QTest::keyClick(host.ui.FieldCompany, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&second] { return second.reached() > 0; }));
    host.ui.CheckWarranty->setChecked(true);
    host.ui.FieldWarranty->setEditText(QStringLiteral("12"));
    host.ui.FieldCategory->setEditText(QStringLiteral("Mine"));
    host.ui.FieldReference->setFocus();
    second.open();
    ASSERT_TRUE(readsEnded());

    EXPECT_EQ(host.ui.FieldReference->text(), QStringLiteral("B-1"));
    EXPECT_EQ(host.ui.FieldReference->selectedText(), QStringLiteral("B-1"));
    EXPECT_EQ(focused(), host.ui.FieldReference);
    EXPECT_EQ(host.ui.FieldCategory->currentText(), QStringLiteral("Mine"));
    EXPECT_TRUE(host.ui.CheckWarranty->isChecked()) << "the folder's change does not clear it";
    EXPECT_EQ(host.ui.FieldWarranty->currentText(), QStringLiteral("12"));
    EXPECT_EQ(editor.editorState().DocType, QStringLiteral("IN"));
}

// The category menu opens once the archive's categories are read, unless
// the form was left meanwhile.
TEST_F(CompanyFill, TheCategoryMenuOpensOnceReadUnlessTheFormWasLeft)
{
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "form left" : "form kept");
        host.changePage(2);
        HeldStep gate;
        TestSql::setStatementObserver([arrival = gate.arrival()](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT Category FROM Item where Category<>''")))
                arrival();
        });
        QStringList offered;
        const TestWait::LoopDeadline deadline;
        if (!leave) {
            TestWait::when(&host.window, [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
                           [&offered] {
                               auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                               for (const QAction *a : menu->actions())
                                   offered << a->text();
                               menu->close();
                           });
        }
        QTest::mouseClick(host.ui.FieldCategory, Qt::LeftButton, {}, QPoint(host.ui.FieldCategory->width() - 5, 5));
        // The press opened the category menu, not the box's own list.
        EXPECT_FALSE(host.ui.FieldCategory->view()->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&gate] { return gate.reached() > 0; }));
        if (leave)
            host.changePage(0);
        gate.open();
        ASSERT_TRUE(readsEnded());
        if (leave) {
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&offered] { return !offered.isEmpty(); }));
            EXPECT_EQ(offered, QStringList({"Entretien", "Pain"}));
        }
    }
}
