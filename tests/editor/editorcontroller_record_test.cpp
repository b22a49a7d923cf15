#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <mutex>
#include <sys/resource.h>

#include "kit/menubutton.h"
#include "kit/button.h"
#include "app/app.h"
#include "app/bvmodule.h"
#include "app/forms.h"
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "intake/intakelist.h"
#include "common/intakecontrols.h"
#include "common/windowstate.h"
#include "common/archivebuilder.h"
#include "common/faultydisk.h"
#include "common/heldstep.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "common/itemrule.h"
#include "common/standinprograms.h"
#include "common/writewords.h"
#include "intake/pickedfiles.h"
#include "editor/recordstore.h"
#include "editor/editorstate.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "kit/windowshell.h"
#include "editor/formtexts.h"
#include "kit/canvas.h"
#include "common/listwait.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "viewer/bvpreview.h"
#include "viewer/docview.h"
#include "viewer/viewercontroller.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "editor/tagruns.h"
#include "intake/docfiles.h"
#include "intake/intakecontroller.h"
#include "intake/intakelist.h"
#include "intake/intakerow.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "common/printers.h"
#include "common/messagelog.h"

namespace {

// A main window on a temporary archive, with a scan folder and a caches
// folder, and the pop-ups the rest of the form fills.
class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("scan")));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("caches")));
        savedCaches = App::CachesPath;
        App::CachesPath = dir.filePath(QStringLiteral("caches"));
        const QString file = dir.filePath(QStringLiteral("test.kartovexdb"));
        ASSERT_TRUE(ArchiveBuilder().write(file));
        TestSql::setFile(m.session().connection(), file);
        ASSERT_TRUE(TestSql::connect(m.session().connection()));
        useFolders(m, {{1, QStringLiteral("Factures"), QStringLiteral("IN"), 0, true, 0},
                       {2, QStringLiteral("Documents"), QStringLiteral("DO"), 0, false, 50}});
        m.controls().PopupCurrency->addItems({QStringLiteral("CHF"), QStringLiteral("EUR")});
        m.controls().PopupContract->addItems({QStringLiteral("Non"), QStringLiteral("En cours"), QStringLiteral("En cours jusqu'au"),
                                   QStringLiteral("À résilier avant le"), QStringLiteral("Expiré le")});
        m.changeSettings([&](SettingsValues &s) { s.ScanPath = scan(); });
        m.editor().SubConnectEditor();
        // The window takes files dropped on it, as once its start ran.
        m.shell().takeDrops();
        // The intake rows here are made by hand: the scan folder's poll,
        // which ticks on the add page, would list the same files again.
        QObject::disconnect(m.controls().TimerScan, nullptr, &m.intake(), nullptr);
    }

    void TearDown() override
    {
        App::CachesPath = savedCaches;
    }

    QString scan() const { return dir.filePath(QStringLiteral("scan")); }

    // A picture file in the scan folder, or in `folder`.
    QString picture(const QString &name, const QString &folder = QString())
    {
        const QString path = QDir(folder.isEmpty() ? scan() : folder).filePath(name);
        const QByteArray png = TestBytes::picture({.size = {40, 30}, .fill = Qt::darkYellow, .format = "PNG"});
        EXPECT_TRUE(TestBytes::writeFile(path, png));
        return path;
    }

    // An intake row as the intake list keeps it.
    void addIntakeRow(const QString &path, const QString &source, bool checked)
    {
        auto *item = new QTreeWidgetItem;
        item->setText(0, QFileInfo(path).fileName());
        item->setText(1, path);
        item->setText(2, source);
        item->setText(4, QStringLiteral("image/png"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        m.controls().ListScan->addTopLevelItem(item);
    }

    void fillRequiredFields()
    {
        m.controls().FieldCompany->setText(QStringLiteral("Garage"));
        m.controls().FieldReference->setText(QStringLiteral("F-1"));
        m.controls().FieldDate->setEditText(Forms::displayDate(QDate(2024, 3, 15)));
        ASSERT_EQ(m.editor().editorState().InvoiceDate, QDate(2024, 3, 15));
    }

    // Sets or (with an empty function) removes a watcher of a save's file work.
    using FileWatch = std::function<void(std::function<void(const QString &path)>)>;

    // Starts a save whose file work at `file`, told to the watcher `watch`
    // sets, is held on `gate`: a success once the save's thread (never the
    // window's) reached the gate and a 5 ms timer of the window's thread
    // ticked on while it was held.
    testing::AssertionResult saveHeldAt(HeldStep &gate, const FileWatch &watch, const QString &file)
    {
        watch([arrive = gate.arrival(), file](const QString &path) {
            if (path == file)
                arrive();
        });
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        messages.shown.clear();
        emit m.controls().ButtonSave->clicked();
        if (!QTest::qWaitFor(
                [&] { return gate.reached() > 0 || gate.onWindow() || Worker::unsettled() == 0; }, 10000))
            return testing::AssertionFailure() << "the save never came to the file";
        if (gate.onWindow())
            return testing::AssertionFailure() << "the file's work ran on the window's thread";
        if (gate.reached() != 1)
            return testing::AssertionFailure() << "the save came to the file " << gate.reached() << " times";
        const int held = ticks;
        if (!QTest::qWaitFor([&] { return ticks >= held + 3; }, 10000))
            return testing::AssertionFailure() << "the window's timer stood still while the save was held";
        return testing::AssertionSuccess();
    }

    // Opens `gate`, waits for the save and removes the watcher `watch` set
    // when the test leaves, however it leaves.
    auto releaseOnLeave(HeldStep &gate, const FileWatch &watch)
    {
        return qScopeGuard([this, &gate, watch] {
            gate.open();
            waitForSave(m);
            watch({});
        });
    }

    // A stored record of "Garage" with one page; its ID ("" when not stored).
    QString storeRecord()
    {
        const RecordStore::NewRecord stored = RecordStore::addRecord(
            m.session().connection(),
            RecordRules::itemRow(RecordForm{.docType = QStringLiteral("IN"), .company = QStringLiteral("Garage")},
                                 QDateTime::currentDateTime()),
            {{true, QStringLiteral("one.png"), picture(QStringLiteral("one.png")), QStringLiteral("SCAN"), 0,
              QStringLiteral("image/png")}},
            RecordStore::PageSources());
        return stored.stage == RecordStore::NewRecord::Done ? QString::number(stored.id) : QString();
    }

    QString text(const QString &sql, const QVariantList &params = {})
    {
        auto set = TestSql::select(m.session().connection(), sql, params);
        return set && set->RowCount() ? set->text(0) : QStringLiteral("none");
    }

    QTemporaryDir dir;
    QString savedCaches;
    TestWindow m;
    MessageLog messages;
};

TEST_F(EditorWindow, SaveCheckDrivesTheButtonAndTheFloppyPicture)
{
    m.widget().show();
    m.controls().MainPage->setValue(2);
    fillRequiredFields();
    m.editor().SubSaveCheckEnable();
    EXPECT_FALSE(m.controls().ButtonSave->isEnabled());
    EXPECT_EQ(m.controls().CanvasFloppy->backdrop(), Pictures::PicSaveWarning());
    TestWait::keepShot(m.controls().RoundRectangleSave->grab().toImage(), QStringLiteral("editor_save_disabled.png"));

    addIntakeRow(picture(QStringLiteral("a.png")), QStringLiteral("SCAN"), true);
    m.editor().SubSaveCheckEnable();
    EXPECT_TRUE(m.controls().ButtonSave->isEnabled());
    EXPECT_EQ(m.controls().CanvasFloppy->backdrop(), Pictures::PicSave());
    TestWait::keepShot(m.controls().RoundRectangleSave->grab().toImage(), QStringLiteral("editor_save_enabled.png"));
}

TEST_F(EditorWindow, LeavingAsksOnlyAboutUnsavedChanges)
{
    struct Case
    {
        const char *name;
        bool changed;
        const char *answer;
        bool asked;
        bool left;
    };
    const Case cases[] = {
        {"unchanged form leaves at once", false, "yes", false, true},
        {"yes keeps the form", true, "yes", true, false},
        {"cancel keeps the form", true, "cancel", true, false},
        {"no leaves", true, "no", true, true},
    };
    // A merge of the stored record waiting for its save; the form lacks its
    // company, so an answer of "yes" saves nothing.
    const QString merged = storeRecord();
    ASSERT_FALSE(merged.isEmpty());
    for (const Case &c : cases) {
        m.controls().MainPage->setValue(2);
        m.editor().SubEditMerge(merged.toLongLong(), {}, [](Database &) { return true; });
        ASSERT_TRUE(waitForForm(m)); // the merged pages are written aside
        ASSERT_TRUE(m.editor().RecordGroup());
        m.controls().FieldCompany->setText(QString());
        messages.shown.clear();
        messages.answer = QString::fromLatin1(c.answer);
        if (c.changed)
            m.editor().formEdited();
        else
            m.editor().documentPageShown();
        emit m.controls().ButtonAddClose->Action();
        EXPECT_EQ(!messages.shown.isEmpty(), c.asked) << c.name;
        EXPECT_EQ(m.controls().MainPage->Value() == 0, c.left) << c.name;
        // Leaving drops a pending merge.
        EXPECT_EQ(m.editor().RecordGroup(), !c.left) << c.name;
        EXPECT_EQ(bool(m.editor().editorState().RecordGroupPlan), !c.left) << c.name;
    }
}

TEST_F(EditorWindow, ClickingCancelLeavesWithoutTheQuestionEscapeAsks)
{
    m.widget().show();
    messages.answer = QStringLiteral("cancel");
    m.controls().MainPage->setValue(2);
    m.editor().formEdited();
    emit m.controls().ButtonCancel->clicked();  // Escape presses the button from the keyboard
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(m.controls().MainPage->Value(), 2);

    messages.shown.clear();
    QTest::mouseClick(m.controls().ButtonCancel, Qt::LeftButton);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(m.controls().MainPage->Value(), 0);
}

TEST_F(EditorWindow, ANewRecordKeepsTheFormWhenItsRowIsRefused)
{
    ASSERT_TRUE(TestSql::refuseNewRows(TestSql::file(m.session().connection()), QStringLiteral("Item"),
                                       QStringLiteral("item refused")));
    const QString file = picture(QStringLiteral("a.png"));
    addIntakeRow(file, QStringLiteral("SCAN"), true);
    fillRequiredFields();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("item refused")));
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage"));
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(file));
}

// A save refused before anything was stored leaves the add page as it was,
// its view too: the selected row's file shows again (an empty file its
// placeholder and sentence), not a white page.
TEST_F(EditorWindow, ARefusedSaveShowsTheRowsFileInTheViewAgain)
{
    m.setContentSize(1096, 680);
    const struct {
        const char *why;
        QString file;
        bool refused; // the record's row refused
        Languages::Text said;
    } cases[] = {
        {"an empty file", QDir(scan()).filePath(QStringLiteral("empty.pdf")), false, DocFiles::Cons_FileEmpty},
        {"a refused row", picture(QStringLiteral("a.png")), true, {}},
    };
    ASSERT_TRUE(TestBytes::writeFile(cases[0].file, {}));
    DocView *view = m.controls().HTMLScan;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.refused) {
            ASSERT_TRUE(TestSql::refuseNewRows(TestSql::file(m.session().connection()), QStringLiteral("Item"),
                                               QStringLiteral("item refused")));
        }
        m.controls().ListScan->clear();
        addIntakeRow(c.file, QStringLiteral("SCAN"), true);
        IntakeDrive::intakeList(m).setListIndex(0);
        fillRequiredFields();
        m.controls().MainPage->setValue(2);
        m.viewer().SubReadScanView();
        const QString notice = c.said.key.isEmpty() ? QString() : Languages::text(DocView::Cons_FileEmpty);
        ASSERT_TRUE(waitForSettled());
        ASSERT_EQ(view->file(), c.file);
        ASSERT_EQ(view->notice(), notice);

        messages.shown.clear();
        emit m.controls().ButtonSave->clicked();
        ASSERT_TRUE(waitForSave(m));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Error"));
        EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 1);
        EXPECT_EQ(view->file(), c.file) << "the view shows the row's file again";
        ASSERT_TRUE(waitForSettled());
        EXPECT_NE(view->kind(), DocView::Kind::Blank);
        EXPECT_EQ(view->notice(), notice);
        if (c.said.key.isEmpty())
            EXPECT_TRUE(QTest::qWaitFor([&] { return !view->picture().isNull(); }, 10000));
        else
            EXPECT_TRUE(messages.shown.at(0).text.contains(Languages::text(c.said))) << messages.shown.at(0).text.toStdString();
    }
}

// A page run that fails half-way (the second text row is refused)
// leaves no record to be saved twice: the form, the rows and the files stay,
// nothing is stamped, and the message names the file.
TEST_F(EditorWindow, ANewRecordWhosePageFailsStoresNothingAndKeepsTheForm)
{
    // The archive holds no text row yet: the second is numbered 2.
    ASSERT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM DocIndex")), QStringLiteral("0"));
    ASSERT_TRUE(TestSql::refuseRows(TestSql::file(m.session().connection()), QStringLiteral("DocIndex"),
                                    QStringLiteral("rowid > 1"), QStringLiteral("text refused")));
    const QString stamp = text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'"));
    m.changeSettings([&](SettingsValues &s) { s.DelFilesInScanFolder = true; });
    const QString first = picture(QStringLiteral("first.png"));
    const QString second = picture(QStringLiteral("second.png"));
    addIntakeRow(first, QStringLiteral("SCAN"), true);
    addIntakeRow(second, QStringLiteral("SCAN"), true);
    fillRequiredFields();
    m.controls().MainPage->setValue(2);
    m.editor().formEdited();

    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Error"));
    EXPECT_TRUE(messages.shown.at(0).title.endsWith(QStringLiteral("second.png"))) << messages.shown.at(0).title.toStdString();
    EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("text refused")));
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage"));
    EXPECT_TRUE(m.editor().editorState().DataNotSaved);
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 2);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")), stamp);
}

// Save stores no value other than the one the form shows: an amount that
// reads two ways and a second date that reads as none keep the form, and the
// message names each; once the texts are mended the record is saved as shown.
TEST_F(EditorWindow, SaveRefusesAnAmountOrASecondDateItCannotRead)
{
    const QLocale saved;
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{saved};
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    m.editor().SubReadDateSep();
    m.widget().show();
    m.widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    m.controls().MainPage->setValue(2);
    addIntakeRow(picture(QStringLiteral("a.png")), QStringLiteral("SCAN"), true);
    fillRequiredFields();
    m.controls().FieldDate2->setEditText(QStringLiteral("14.03.2025"));
    EXPECT_FALSE(m.editor().editorState().InvoiceDate2.isValid());
    EXPECT_FALSE(m.controls().DateInvoiceOK2->isVisible());
    m.controls().FieldAmount->setText(QStringLiteral("1,2345"));
    EXPECT_EQ(m.controls().LabelAmount->text(), Languages::text(QStringLiteral("Main.Cons_AmountUnread"), {}));
    EXPECT_NE(m.controls().FieldAmount->palette().color(QPalette::Text), QApplication::palette(m.controls().FieldAmount).color(QPalette::Text));

    emit m.controls().ButtonSave->clicked();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Warning"));
    const QStringList lines = messages.shown.at(0).text.split(u'\r');
    ASSERT_EQ(lines.size(), 2) << messages.shown.at(0).text.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(Languages::text(Languages::Cons_Date) + QStringLiteral(" 2"))
                && lines.at(0).contains(QStringLiteral("14.03.2025")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).startsWith(Languages::text(Languages::Cons_Amount))
                && lines.at(1).contains(QStringLiteral("1,2345")))
        << lines.at(1).toStdString();
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("0"));
    // The first field named takes the keyboard focus.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.controls().FieldDate2->isAncestorOf(QApplication::focusWidget()); }));

    messages.shown.clear();
    m.controls().FieldDate2->setEditText(QStringLiteral("3/14/2025"));
    EXPECT_TRUE(m.controls().DateInvoiceOK2->isVisible());
    m.controls().FieldAmount->setText(QStringLiteral("1234,56"));
    EXPECT_EQ(m.controls().LabelAmount->text(), QStringLiteral("1,234.56"));
    EXPECT_EQ(m.controls().FieldAmount->palette().color(QPalette::Text), QApplication::palette(m.controls().FieldAmount).color(QPalette::Text));
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(text(QStringLiteral("SELECT Amount FROM Item")), QStringLiteral("1234.56"));
    EXPECT_EQ(text(QStringLiteral("SELECT ItemDate2 FROM Item")), QStringLiteral("2025-03-14"));
}

// The folder pop-up lists the folders as the navigation does, by name, and
// a new record starts in the invoices when no folder is chosen, not in
// the user's folder whose code comes first.
TEST_F(EditorWindow, TypePopupFollowsTheNavigationAndStartsInTheInvoices)
{
    ASSERT_TRUE(TestSql::insert(m.session().connection(), QStringLiteral("Book"), {{QStringLiteral("ID"), 6},
                                                                 {QStringLiteral("Name"), QStringLiteral("Assurances")},
                                                                 {QStringLiteral("Typ"), QStringLiteral("01")},
                                                                 {QStringLiteral("Option"), 0},
                                                                 {QStringLiteral("Total"), false},
                                                                 {QStringLiteral("Color"), 80}}));
    ASSERT_TRUE(TestSql::commit(m.session().connection()));
    m.navigation().SubDBReadBook();
    m.editor().SubPopupType();

    QStringList shown;
    for (int i = 0; i < m.controls().PopupType->count(); ++i) {
        if (!m.controls().PopupType->itemData(i).toString().isEmpty())
            shown << m.controls().PopupType->itemText(i);
    }
    QStringList navigation;
    for (const QString &code : m.navigation().BookOrder())
        navigation << m.navigation().Var_Book().value(code);
    navigation << Languages::text(Languages::Cons_AddFolder);
    EXPECT_EQ(shown, navigation);
    EXPECT_EQ(shown.first(), QStringLiteral("Assurances"));
    EXPECT_EQ(m.controls().PopupType->currentData().toString(), QStringLiteral("SelFolder|IN"));
    EXPECT_EQ(m.editor().editorState().DocType, QStringLiteral("IN"));
}

TEST_F(EditorWindow, PreviewWarningsComeOncePerSaveAndNameTheirFiles)
{
    const QString first = QDir(scan()).filePath(QStringLiteral("locked.pdf"));
    const QString second = QDir(scan()).filePath(QStringLiteral("odd.png"));
    ASSERT_TRUE(TestBytes::writeFile(first, "%PDF-1.7 no body"));
    ASSERT_TRUE(TestBytes::writeFile(second, "not a picture"));
    addIntakeRow(first, QStringLiteral("SCAN"), true);
    addIntakeRow(second, QStringLiteral("SCAN"), true);
    addIntakeRow(picture(QStringLiteral("fine.png")), QStringLiteral("SCAN"), true);
    fillRequiredFields();

    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Warning"));
    EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("locked.pdf")));
    EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("odd.png")));
    EXPECT_FALSE(messages.shown.at(0).text.contains(QStringLiteral("fine.png")));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Scan")), QStringLiteral("3"));
}

// A page that is a PDF bomb gets its preview from the text program within
// its bounds: the placeholder is stored, the save's warning names the file,
// and this process's memory does not grow with the bomb.
TEST_F(EditorWindow, ABombPageGetsThePlaceholderPreviewMadeOutOfProcess)
{
    // The real program takes half a minute to draw the bomb up to its
    // memory cap; its stand-in aborts at once, as the program does there.
    StandInPrograms programs;
    const QString preview = programs.filePath(QStringLiteral("drawn.jpg"));
    ASSERT_TRUE(TestBytes::writeFile(preview, TestBytes::jpeg()));
    ASSERT_TRUE(programs.add(QStringLiteral("kartovex-pdftext"),
                             PdfTextStandIn{.preview = preview, .overBound = "/X Do"}.script()));
    const QString bomb = QDir(scan()).filePath(QStringLiteral("bombe.pdf"));
    ASSERT_TRUE(TestBytes::writeFile(bomb, TestBytes::pdfBomb(7)));
    addIntakeRow(bomb, QStringLiteral("SCAN"), true);
    addIntakeRow(picture(QStringLiteral("fine.png")), QStringLiteral("SCAN"), true);
    fillRequiredFields();
    const auto peakKilobytes = [] {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return use.ru_maxrss;
    };
    const long before = peakKilobytes();

    emit m.controls().ButtonSave->clicked();
    // A loaded machine draws the bomb up to its cap slowly: the save waits for it.
    ASSERT_TRUE(waitForSave(m, 120000));
    EXPECT_LT(peakKilobytes() - before, 200 * 1024) << "the bomb was drawn in this process";
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Warning"));
    EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("bombe.pdf")));
    EXPECT_FALSE(messages.shown.at(0).text.contains(QStringLiteral("fine.png")));
    EXPECT_EQ(text(QStringLiteral("SELECT length(Preview) FROM Scan WHERE FileName = 'bombe.pdf'")),
              QString::number(DocFiles::placeholderPng().size()));
    EXPECT_NE(text(QStringLiteral("SELECT length(Preview) FROM Scan WHERE FileName = 'fine.png'")),
              QString::number(DocFiles::placeholderPng().size()));
}

TEST_F(EditorWindow, ANewRecordTakesItsSavedFilesOutOfTheList)
{
    m.changeSettings([&](SettingsValues &s) { s.DelFilesInScanFolder = true; });
    const QString scanned = picture(QStringLiteral("scanned.png"));
    // A dropped file comes from elsewhere; the save's next step lists the scan folder again.
    const QString dropped = picture(QStringLiteral("dropped.png"), dir.path());
    const QString waiting = picture(QStringLiteral("waiting.png"));
    addIntakeRow(scanned, QStringLiteral("SCAN"), true);
    addIntakeRow(waiting, QStringLiteral("SCAN"), false);
    addIntakeRow(dropped, QStringLiteral("DRAG"), true);
    fillRequiredFields();
    m.controls().BVTags1->setValue(QStringLiteral("Auto</tags>Été"));
    m.editor().formEdited();

    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_FALSE(m.editor().editorState().DataNotSaved);
    ASSERT_EQ(m.controls().ListScan->topLevelItemCount(), 1);
    EXPECT_EQ(m.controls().ListScan->topLevelItem(0)->text(1), waiting);
    EXPECT_FALSE(QFileInfo::exists(scanned));
    EXPECT_TRUE(QFileInfo::exists(dropped));
    EXPECT_TRUE(QFileInfo::exists(waiting));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Scan")), QStringLiteral("2"));
    ASSERT_TRUE(waitForList(m));
    EXPECT_TRUE(m.editor().Var_Tags().contains(QStringLiteral("été")));
    EXPECT_FALSE(text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")).isEmpty());
}

// After a save from the scan folder the form takes the next files; the
// preview panel then shows the row the intake list selects (none: no
// picture), never the saved file's picture nor the document list's row.
TEST_F(EditorWindow, AfterAScanFolderSaveThePreviewShowsTheSelectedIntakeRow)
{
    for (const bool selectFirstFile : {true, false}) {
        SCOPED_TRACE(selectFirstFile);
        m.changeSettings([&](SettingsValues &s) {
            s.DelFilesInScanFolder = true;
            s.SelectFirstFile = selectFirstFile;
        });
        const QHash<QString, QColor> colours = {
            {QStringLiteral("red.png"), Qt::red}, {QStringLiteral("green.png"), Qt::green}, {QStringLiteral("blue.png"), Qt::blue}};
        for (auto it = colours.cbegin(); it != colours.cend(); ++it)
            ASSERT_TRUE(TestBytes::writeFile(QDir(scan()).filePath(it.key()),
                                             TestBytes::picture({.size = {40, 30}, .fill = it.value(), .format = "PNG"})));
        m.intake().SubReadScanList(true);
        IntakeList *list = &IntakeDrive::intakeList(m);
        ASSERT_EQ(list->ListCount(), 3);
        // A picture by its strongest channel ("r", "g", "b"; "" for none):
        // the panel's copy is a shrunk, recompressed one.
        const auto channel = [](const QColor &c) {
            if (!c.isValid())
                return QString();
            return c.red() > c.green() && c.red() > c.blue() ? QStringLiteral("r")
                   : c.green() > c.blue()                    ? QStringLiteral("g")
                                                             : QStringLiteral("b");
        };
        const auto panelColour = [&] {
            const QImage shown = m.controls().BVPreview1->PicPreview();
            return channel(shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2));
        };
        const auto selectedColour = [&] {
            return channel(list->ListIndex() < 0 ? QColor()
                                                 : colours.value(QFileInfo(list->Row(list->ListIndex()).path).fileName()));
        };
        // Without the setting the user picks the row that the save takes.
        if (list->ListIndex() < 0) {
            list->setListIndex(0);
            list->setCellCheck(0, true);
            // The pointer leaves the list: the panel shows the selected row.
            emit list->MouseExit();
        }
        const QString saved = selectedColour();
        // The row's picture arrives from the text program.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panelColour() == saved; }, 10000)) << panelColour().toStdString();

        fillRequiredFields();
        emit m.controls().ButtonSave->clicked();
        ASSERT_TRUE(waitForSave(m));
        ASSERT_TRUE(waitForList(m));
        ASSERT_EQ(list->ListCount(), 2);
        EXPECT_EQ(list->ListIndex() >= 0, selectFirstFile);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panelColour() == selectedColour(); }, 10000))
            << panelColour().toStdString();
        EXPECT_NE(panelColour(), saved);

        QDir(scan()).removeRecursively();
        QDir().mkpath(scan());
        m.intake().SubReadScanList(true);
    }
}

TEST_F(EditorWindow, AnEditedRecordGoesThroughTheFormAndBack)
{
    RecordForm form;
    form.docType = QStringLiteral("DO");
    form.tags = QStringLiteral("a</tags>B");
    form.company = QStringLiteral("Garage");
    form.reference = QStringLiteral("F-1");
    form.invoiceDate = QDate(2021, 3, 4);
    form.amountText = QStringLiteral("-12.5");
    form.currency = QStringLiteral("EUR");
    form.warranty = true;
    form.warrantyText = QStringLiteral("24");
    form.contractState = 4;
    form.contractDate = QDate(2022, 1, 31);
    form.detail = QStringLiteral("line\nbreak");
    const RecordStore::NewRecord stored = RecordStore::addRecord(
        m.session().connection(), RecordRules::itemRow(form, QDateTime::currentDateTime()),
        {{true, QStringLiteral("one.png"), picture(QStringLiteral("one.png")), QStringLiteral("SCAN"), 0,
          QStringLiteral("image/png")},
         {true, QStringLiteral("two.png"), picture(QStringLiteral("two.png")), QStringLiteral("SCAN"), 0,
          QStringLiteral("image/png")}},
        RecordStore::PageSources());
    ASSERT_EQ(stored.stage, RecordStore::NewRecord::Done);
    QFile::remove(QDir(scan()).filePath(QStringLiteral("one.png")));
    QFile::remove(QDir(scan()).filePath(QStringLiteral("two.png")));
    const QString id = QString::number(stored.id);

    // Loaded as a merge with no other record: the save ends the merge.
    m.editor().SubEditMerge(stored.id, {}, [](Database &) { return true; });
    ASSERT_TRUE(waitForForm(m)); // the merged pages are written aside
    EXPECT_TRUE(m.editor().RecordGroup());
    EXPECT_TRUE(m.editor().editorState().RecordEdit);
    EXPECT_FALSE(m.editor().editorState().DataNotSaved);
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_EQ(m.controls().PopupType->currentData().toString(), QStringLiteral("SelFolder|DO"));
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage"));
    EXPECT_EQ(m.controls().FieldDate->currentText(), Forms::displayDate(QDate(2021, 3, 4)));
    EXPECT_EQ(m.editor().editorState().InvoiceDate, QDate(2021, 3, 4));
    EXPECT_EQ(m.controls().FieldAmount->text(), Forms::amountDisplay(-12.5));
    EXPECT_EQ(m.controls().LabelMonth->text(), QStringLiteral("2 ans"));
    EXPECT_EQ(m.controls().PopupCurrency->currentText(), QStringLiteral("EUR"));
    EXPECT_EQ(m.controls().PopupContract->currentIndex(), 4);
    EXPECT_EQ(m.editor().editorState().ContractDate, QDate(2022, 1, 31));
    EXPECT_EQ(m.controls().TextAreaDetail->toPlainText(), QStringLiteral("line\nbreak"));
    ASSERT_EQ(m.controls().ListScan->topLevelItemCount(), 2);
    EXPECT_EQ(m.controls().ListScan->topLevelItem(0)->text(2), QStringLiteral("CACHE"));
    EXPECT_EQ(m.controls().ListScan->topLevelItem(1)->text(0), QStringLiteral("two.png"));
    EXPECT_TRUE(m.controls().ButtonSave->isEnabled());

    // The folder pop-up's change rule sets the folder code from the row.
    emit m.controls().PopupType->currentIndexChanged(m.controls().PopupType->currentIndex());
    EXPECT_EQ(m.editor().editorState().DocType, QStringLiteral("DO"));
    m.controls().FieldCompany->setText(QStringLiteral("Garage Neuf"));
    m.controls().ListScan->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    m.editor().scanRowsChanged();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));

    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(m.controls().MainPage->Value(), 0);
    EXPECT_FALSE(m.editor().RecordGroup());
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage Neuf"));
    EXPECT_EQ(text(QStringLiteral("SELECT Tags FROM Item WHERE ID=?"), {id}), QStringLiteral("a</tags>B"));
    EXPECT_EQ(text(QStringLiteral("SELECT Typ FROM Item WHERE ID=?"), {id}), QStringLiteral("DO"));
    EXPECT_EQ(text(QStringLiteral("SELECT WRDate FROM Item WHERE ID=?"), {id}), QStringLiteral("2023-03-04"));
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(FileName) FROM Scan WHERE ItemID=?"), {id}),
              QStringLiteral("two.png"));
    EXPECT_TRUE(QFileInfo::exists(QDir(scan()).filePath(QStringLiteral("one.png"))));
    ASSERT_EQ(m.controls().ListScan->topLevelItemCount(), 1);
    EXPECT_EQ(m.controls().ListScan->topLevelItem(0)->text(0), QStringLiteral("one.png"));
}

// Leaving the form for the list hands the keyboard focus straight to the
// list: the navigation list never has it on the way (it would repaint twice).
TEST_F(EditorWindow, LeavingTheFormGivesTheFocusStraightToTheList)
{
    struct FocusCount : QObject
    {
        int in = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::FocusIn)
                ++in;
            return false;
        }
    } navigation;
    m.widget().show();
    m.widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    m.controls().MainPage->setValue(2);
    m.controls().FieldCompany->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m.controls().FieldCompany; }));
    m.controls().ListDB->installEventFilter(&navigation);

    m.shell().changePage(0);
    EXPECT_EQ(navigation.in, 0);
    EXPECT_TRUE(m.controls().BVListItems->isAncestorOf(QApplication::focusWidget()));
}

// A saved record that keeps its place in the list has its row rewritten
// where it stands (the rows around it are not read again, and it stays
// selected, its preview read once, from the new row); one that moves comes
// with a reload, still selected.
TEST_F(EditorWindow, ASavedRowIsRewrittenInPlaceUnlessItMoves)
{
    struct Case
    {
        const char *name;
        QString reference;
        QDate date;
        QStringList order; // references from the top, newest document first
        bool inPlace;
    };
    const QVector<Case> cases{
        {"same place", QStringLiteral("B-2"), QDate(2024, 2, 1), {QStringLiteral("A"), QStringLiteral("B-2"), QStringLiteral("C")}, true},
        {"moves to the top", QStringLiteral("B"), QDate(2024, 4, 1), {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}, false},
    };
    // Set before the preview panel's reader connects: it reports too.
    std::mutex mutex;
    QStringList statements;
    TestSql::setStatementObserver([&](const QString &sql) {
        std::lock_guard lock(mutex);
        statements.append(sql);
    });
    const auto unobserved = qScopeGuard([] { TestSql::setStatementObserver({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestSql::exec(m.session().connection(), QStringLiteral("DELETE FROM Item")));
        QString edited;
        for (const auto &[reference, date] : {std::pair{QStringLiteral("A"), QDate(2024, 3, 1)},
                                              std::pair{QStringLiteral("B"), QDate(2024, 2, 1)},
                                              std::pair{QStringLiteral("C"), QDate(2024, 1, 1)}}) {
            RecordForm form;
            form.docType = QStringLiteral("IN");
            form.company = QStringLiteral("Garage");
            form.reference = reference;
            form.invoiceDate = date;
            form.currency = QStringLiteral("EUR");
            const RecordStore::NewRecord stored = RecordStore::addRecord(
                m.session().connection(), RecordRules::itemRow(form, QDateTime::currentDateTime()), {}, RecordStore::PageSources());
            ASSERT_EQ(stored.stage, RecordStore::NewRecord::Done);
            if (reference == QLatin1String("B"))
                edited = QString::number(stored.id);
        }
        m.controls().MainPage->setValue(0);
        m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(m));
        ASSERT_EQ(m.controls().BVListItems->ListCount(), 3);
        ASSERT_EQ(m.controls().BVListItems->Cell(1, DocRow::CellID), edited);
        m.controls().BVListItems->setListIndex(1);
        ASSERT_TRUE(waitForPreview(m));
        // A mark only a reload of the list would take away.
        m.controls().BVListItems->setCell(2, DocRow::CellCompany, QStringLiteral("shown before the save"));

        m.editor().SubRecordEdit(edited);
        EXPECT_TRUE(waitForPages(m)) << "the pages listed";
        m.controls().FieldReference->setText(c.reference);
        m.controls().FieldDate->setEditText(Forms::displayDate(c.date));
        ASSERT_EQ(m.editor().editorState().InvoiceDate, c.date);
        {
            std::lock_guard lock(mutex);
            statements.clear();
        }
        // Only a connection opened with the observer set reports.
        TestSql::close(m.session().connection());
        ASSERT_TRUE(TestSql::connect(m.session().connection()));
        QList<QList<qint64>> told;
        const QMetaObject::Connection news = QObject::connect(
            &m.session(), &ArchiveSession::recordsChanged, [&told](const QList<qint64> &ids) { told.append(ids); });
        emit m.controls().ButtonSave->clicked();
        ASSERT_TRUE(waitForSave(m));
        ASSERT_TRUE(waitForList(m));
        ASSERT_TRUE(waitForPreview(m)); // the preview is read off the window's thread
        QObject::disconnect(news);

        EXPECT_EQ(told, QList<QList<qint64>>{{edited.toLongLong()}});

        EXPECT_EQ(m.controls().BVPreview1->reference, c.reference);
        if (c.inPlace) {
            const QString previewRead = QStringLiteral("SELECT SaveDate,Tags FROM Item where ID=") + edited;
            std::lock_guard lock(mutex);
            EXPECT_EQ(statements.count(previewRead), 1) << statements.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(m.controls().MainPage->Value(), 0);
        QStringList order;
        for (qint64 row = 0; row < m.controls().BVListItems->ListCount(); ++row)
            order.append(m.controls().BVListItems->Cell(row, DocRow::CellReference));
        EXPECT_EQ(order, c.order);
        const qint64 current = m.controls().BVListItems->ListIndex();
        ASSERT_GE(current, 0);
        EXPECT_EQ(m.controls().BVListItems->Cell(current, DocRow::CellID), edited);
        EXPECT_EQ(m.controls().BVListItems->Cell(current, DocRow::CellReference), c.reference);
        EXPECT_EQ(m.controls().BVListItems->SelCount(), 1);
        EXPECT_EQ(m.controls().BVListItems->Cell(2, DocRow::CellCompany) == QLatin1String("shown before the save"), c.inPlace);
    }
}

// Pages set in an order of the user's own keep it through an edit: the
// intake sort leaves them on top, and saving stores the rest in that order.
TEST_F(EditorWindow, AnEditedRecordKeepsItsPageOrder)
{
    RecordForm form;
    form.docType = QStringLiteral("IN");
    form.company = QStringLiteral("Garage");
    form.reference = QStringLiteral("F-1");
    form.invoiceDate = QDate(2024, 3, 15);
    form.currency = QStringLiteral("EUR");
    QVector<IntakeRow> pages;
    for (const char *name : {"ticket.png", "facture.png", "garage.png"})
        pages.append({true, QString::fromLatin1(name), picture(QString::fromLatin1(name)), QStringLiteral("SCAN"), 0,
                      QStringLiteral("image/png")});
    const RecordStore::NewRecord stored = RecordStore::addRecord(
        m.session().connection(), RecordRules::itemRow(form, QDateTime::currentDateTime()), pages, RecordStore::PageSources());
    ASSERT_EQ(stored.stage, RecordStore::NewRecord::Done);
    for (const IntakeRow &page : pages)
        QFile::remove(page.path);
    picture(QStringLiteral("a-scan.png")); // a file of the scan folder, sorting before them all
    const QString id = QString::number(stored.id);

    m.editor().SubRecordEdit(id);
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    const auto names = [&] {
        QStringList list;
        for (int i = 0; i < m.controls().ListScan->topLevelItemCount(); ++i)
            list << m.controls().ListScan->topLevelItem(i)->text(0);
        return list;
    };
    EXPECT_EQ(names(), QStringList({"ticket.png", "facture.png", "garage.png", "a-scan.png"}));
    m.changeSettings([&](SettingsValues &s) { s.InverseSortDirectionScan = true; });
    // The scan folder's next poll.
    QMetaObject::invokeMethod(m.controls().TimerScan, "timeout", Qt::DirectConnection);
    EXPECT_EQ(names(), QStringList({"ticket.png", "facture.png", "garage.png", "a-scan.png"}));

    m.controls().ListScan->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    m.controls().ListScan->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
    m.editor().scanRowsChanged();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(FileName, ',') FROM (SELECT FileName FROM Scan WHERE ItemID=? "
                                  "ORDER BY Page)"),
                   {id}),
              QStringLiteral("ticket.png,garage.png"));
}

// A change of the page set made on one record is not carried to the next
// record opened: saving that one keeps its pages and their text as stored.
TEST_F(EditorWindow, APageChangeLeftOnOneRecordIsNotSavedWithTheNext)
{
    QStringList ids;
    for (const char *company : {"Garage", "Banque"}) {
        QVector<IntakeRow> pages;
        for (const char *name : {"un.png", "deux.png"})
            pages.append({true, QString::fromLatin1(company) + QString::fromLatin1(name),
                          picture(QString::fromLatin1(company) + QString::fromLatin1(name)), QStringLiteral("SCAN"), 0,
                          QStringLiteral("image/png")});
        const RecordStore::NewRecord stored = RecordStore::addRecord(
            m.session().connection(),
            RecordRules::itemRow(RecordForm{.docType = QStringLiteral("IN"), .company = QString::fromLatin1(company)},
                                 QDateTime(QDate(2024, 5, 2), QTime(8, 0))),
            pages, RecordStore::PageSources());
        ASSERT_EQ(stored.stage, RecordStore::NewRecord::Done);
        for (const IntakeRow &page : pages)
            QFile::remove(page.path);
        ids << QString::number(stored.id);
    }
    const QString pagesOf = QStringLiteral("SELECT group_concat(rowid, ',') FROM Scan WHERE ItemID=?");
    const QString before = text(pagesOf, {ids.at(0)});

    m.editor().SubRecordEdit(ids.at(1));
    ASSERT_TRUE(waitForPages(m)) << "the first record's pages listed";
    emit qobject_cast<IntakeList *>(m.controls().ListScan)->DragReorderRows(0);
    ASSERT_TRUE(m.editor().editorState().ChangeRecordScan);
    emit m.controls().ButtonCancel->clicked();
    ASSERT_EQ(m.controls().MainPage->Value(), 0) << "the form left";

    m.editor().SubRecordEdit(ids.at(0));
    ASSERT_TRUE(waitForPages(m)) << "the second record's pages listed";
    EXPECT_FALSE(m.editor().editorState().ChangeRecordScan);
    m.controls().FieldReference->setText(QStringLiteral("R-2"));
    m.editor().formEdited();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_EQ(text(QStringLiteral("SELECT Info FROM Item WHERE ID=?"), {ids.at(0)}), QStringLiteral("R-2"));
    EXPECT_EQ(text(pagesOf, {ids.at(0)}), before) << "the pages were written again";
}

// A record of an archive from outside whose company and note are longer
// than the form edits: the pencil shows their beginning, read only, and
// says why; the save writes the other fields and leaves those texts whole.
TEST_F(EditorWindow, TextsTooLongToEditAreShownCutAndSavedWhole)
{
    const RecordStore::NewRecord stored = RecordStore::addRecord(
        m.session().connection(),
        RecordRules::itemRow(RecordForm{.docType = QStringLiteral("IN"), .company = QStringLiteral("Garage")},
                             QDateTime(QDate(2024, 5, 2), QTime(8, 0))),
        {{true, QStringLiteral("one.png"), picture(QStringLiteral("one.png")), QStringLiteral("SCAN"), 0,
          QStringLiteral("image/png")}},
        RecordStore::PageSources());
    ASSERT_EQ(stored.stage, RecordStore::NewRecord::Done);
    const QString id = QString::number(stored.id);
    const QString name = QStringLiteral("Fournisseur ").repeated(3000);
    const QString detail = QStringLiteral("Une ligne de la note.\n").repeated(RecordStore::EditChars / 22 + 1);
    ASSERT_GT(detail.size(), RecordStore::EditChars);
    ASSERT_TRUE(TestSql::exec(m.session().connection(), QStringLiteral("UPDATE Item SET Name=?, Detail=? WHERE ID=?"),
                              {name, detail, id}));
    ASSERT_TRUE(TestSql::commit(m.session().connection()));

    messages.shown.clear();
    m.editor().SubRecordEdit(id);
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    EXPECT_EQ(m.controls().FieldCompany->text(), name.left(255));
    EXPECT_TRUE(m.controls().FieldCompany->isReadOnly());
    EXPECT_EQ(m.controls().TextAreaDetail->toPlainText(), detail.left(RecordStore::EditChars));
    EXPECT_TRUE(m.controls().TextAreaDetail->isReadOnly());
    EXPECT_FALSE(m.controls().FieldReference->isReadOnly());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Warning"));
    EXPECT_EQ(messages.shown.at(0).title, Languages::text(FormTexts::Cons_FieldTooLongTitle));
    EXPECT_TRUE(messages.shown.at(0).text.contains(Languages::text(Languages::Cons_Company)));
    EXPECT_TRUE(messages.shown.at(0).text.contains(Languages::text(Languages::Cons_Detail)));
    EXPECT_FALSE(messages.shown.at(0).text.contains(Languages::text(Languages::Cons_Reference)));
    EXPECT_FALSE(m.controls().FieldCompany->toolTip().isEmpty());

    m.controls().FieldReference->setText(QStringLiteral("F-2"));
    m.editor().formEdited();
    messages.shown.clear();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}) == name);
    EXPECT_TRUE(text(QStringLiteral("SELECT Detail FROM Item WHERE ID=?"), {id}) == detail);
    EXPECT_EQ(text(QStringLiteral("SELECT Info FROM Item WHERE ID=?"), {id}), QStringLiteral("F-2"));

    // A new record's form edits every field again.
    m.editor().newRecordStarted();
    EXPECT_FALSE(m.controls().FieldCompany->isReadOnly());
    EXPECT_FALSE(m.controls().TextAreaDetail->isReadOnly());
}

// Two copies of the program on one archive file edit the same record: copy
// A (another connection) saves while this form holds the record. This save
// writes nothing until the user chooses: to overwrite, to reload, or neither.
TEST_F(EditorWindow, ASaveOverAChangeMadeElsewhereWaitsForTheUsersChoice)
{
    const RecordStore::NewRecord stored = RecordStore::addRecord(
        m.session().connection(), RecordRules::itemRow(RecordForm{.docType = QStringLiteral("IN"), .company = QStringLiteral("Garage")},
                                    QDateTime(QDate(2024, 5, 2), QTime(8, 0))),
        {{true, QStringLiteral("one.png"), picture(QStringLiteral("one.png")), QStringLiteral("SCAN"), 0,
          QStringLiteral("image/png")}},
        RecordStore::PageSources());
    ASSERT_EQ(stored.stage, RecordStore::NewRecord::Done);
    const QString id = QString::number(stored.id);
    TestSql::Connection copyA(TestSql::file(m.session().connection()));
    ASSERT_TRUE(TestSql::connect(copyA));
    const QString name = QStringLiteral("SELECT Name FROM Item WHERE ID=?");
    struct Case
    {
        const char *answer;
        const char *stored;    // the record's name after the answer
        const char *inForm;    // the company field after the answer
        int page;
    };
    const Case cases[] = {
        {"cancel", "Garage A1", "Garage B", 2},
        {"no", "Garage A2", "Garage A2", 2},
        {"yes", "Garage B", "Garage B", 0},
    };
    int minute = 0;
    for (const Case &c : cases) {
        m.controls().MainPage->setValue(0);
        m.editor().SubRecordEdit(id);
        EXPECT_TRUE(waitForPages(m)) << "the pages listed";
        ASSERT_EQ(m.controls().MainPage->Value(), 2);
        const QString nameOfA = QStringLiteral("Garage A%1").arg(++minute);
        ASSERT_TRUE(TestSql::exec(copyA, QStringLiteral("UPDATE Item SET Name=?, SaveDate=? WHERE ID=?"),
                                         {nameOfA, QStringLiteral("2024-05-02 09:%1:00").arg(minute, 2, 10, QLatin1Char('0')),
                                          stored.id}));
        ASSERT_TRUE(TestSql::commit(copyA));
        m.controls().FieldCompany->setText(QStringLiteral("Garage B"));
        m.editor().formEdited();
        messages.shown.clear();
        messages.answer = QString::fromLatin1(c.answer);
        emit m.controls().ButtonSave->clicked();
        ASSERT_TRUE(waitForSave(m)) << c.answer;
        ASSERT_TRUE(waitForForm(m)) << c.answer; // "no" reads the record again
        ASSERT_FALSE(messages.shown.isEmpty()) << c.answer;
        EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Ask")) << c.answer;
        EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("modifié ailleurs"))) << c.answer;
        EXPECT_EQ(text(name, {id}), QLatin1String(c.stored)) << c.answer;
        EXPECT_EQ(m.controls().FieldCompany->text(), QLatin1String(c.inForm)) << c.answer;
        EXPECT_EQ(m.controls().MainPage->Value(), c.page) << c.answer;
    }
    // After a reload the form holds what is stored: its save goes through.
    m.editor().SubRecordEdit(id);
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    m.controls().FieldCompany->setText(QStringLiteral("Garage C"));
    messages.shown.clear();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(text(name, {id}), QStringLiteral("Garage C"));
}

// The save writes on a thread of its own: while it waits for the archive
// (another connection holds the write lock) the window's thread runs on,
// the window takes no input yet keeps its look (it is not disabled, which
// would redraw every control), and the Save button says that it saves.
TEST_F(EditorWindow, TheSaveWritesOffTheWindowsThreadAndTheWindowShowsIt)
{
    m.widget().show();
    m.controls().MainPage->setValue(2);
    addIntakeRow(picture(QStringLiteral("a.png")), QStringLiteral("SCAN"), true);
    fillRequiredFields();
    m.editor().SubSaveCheckEnable();
    ASSERT_TRUE(m.controls().ButtonSave->isEnabled());
    TestSql::Connection holder(TestSql::file(m.session().connection()));
    ASSERT_TRUE(TestSql::connect(holder));
    ASSERT_TRUE(TestSql::exec(holder, QStringLiteral("UPDATE Config SET Value=Value")));
    ASSERT_TRUE(TestSql::inTransaction(holder));

    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(saveUnderWay(m));
    bool windowThreadRan = false;
    QTimer::singleShot(0, &m.widget(), [&] { windowThreadRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowThreadRan; }, 2000));
    EXPECT_TRUE(saveUnderWay(m));
    EXPECT_TRUE(m.widget().isEnabled());
    const QString company = m.controls().FieldCompany->text();
    QTest::keyClicks(m.controls().FieldCompany, QStringLiteral("xyz"));
    EXPECT_EQ(m.controls().FieldCompany->text(), company);
    QTest::mouseClick(m.controls().ButtonCancel, Qt::LeftButton);
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_TRUE(saveUnderWay(m));
    EXPECT_EQ(m.controls().ButtonSave->text(), QStringLiteral("Enregistrement…"));
    EXPECT_EQ(m.widget().cursor().shape(), Qt::BusyCursor);
    TestWait::keepShot(m.widget().grab().toImage(), QStringLiteral("editor_saving.png"));
    emit m.controls().ButtonSave->clicked();  // a second save is not started
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("0"));

    ASSERT_TRUE(TestSql::commit(holder));
    ASSERT_TRUE(waitForSave(m));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("1"));
    EXPECT_EQ(m.controls().ButtonSave->text(), Languages::text(Languages::Cons_Save));
    EXPECT_EQ(m.widget().cursor().shape(), Qt::ArrowCursor);
    // The window takes input again.
    m.controls().FieldCompany->setFocus();
    const QString after = m.controls().FieldCompany->text();
    QTest::keyClicks(m.controls().FieldCompany, QStringLiteral("xyz"));
    EXPECT_EQ(m.controls().FieldCompany->text(), after + QStringLiteral("xyz"));
}

// Another copy of the program deletes the record while this form holds it.
TEST_F(EditorWindow, SavingARecordDeletedMeanwhileKeepsTheFormAndStampsNothing)
{
    const QString id = storeRecord();
    ASSERT_FALSE(id.isEmpty());
    m.editor().SubRecordEdit(id);
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    ASSERT_EQ(m.controls().ListScan->topLevelItemCount(), 2);
    const QString cached = m.controls().ListScan->topLevelItem(0)->text(1);
    const QString stamp = text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'"));

    TestSql::Connection other(TestSql::file(m.session().connection()));
    ASSERT_TRUE(TestSql::connect(other));
    ASSERT_TRUE(TestSql::exec(other, QStringLiteral("DELETE FROM Scan WHERE ItemID=?"), {id.toLongLong()}));
    ASSERT_TRUE(TestSql::exec(other, QStringLiteral("DELETE FROM Item WHERE ID=?"), {id.toLongLong()}));
    ASSERT_TRUE(TestSql::commit(other));

    m.controls().FieldCompany->setText(QStringLiteral("Garage Neuf"));
    m.editor().scanRowsChanged();
    m.editor().formEdited();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Error"));
    EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("n'existe plus")));
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_TRUE(m.editor().editorState().RecordEdit);
    EXPECT_TRUE(m.editor().editorState().DataNotSaved);
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage Neuf"));
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 2);
    EXPECT_TRUE(QFileInfo::exists(cached));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")), stamp);
}

// The archive's folder is moved away while a record is being edited: the
// save keeps the form with the user's text and says in words why, naming
// the file; once the folder is back, the same save goes through.
TEST_F(EditorWindow, ASaveAfterTheArchivesFolderWentKeepsTheFormAndARetrySaves)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("DB")));
    const QString file = dir.filePath(QStringLiteral("DB/papers.kartovexdb"));
    ASSERT_TRUE(ArchiveBuilder().write(file));
    TestSql::close(m.session().connection());
    TestSql::setFile(m.session().connection(), file);
    ASSERT_TRUE(TestSql::connect(m.session().connection()));
    const QString id = storeRecord();
    ASSERT_FALSE(id.isEmpty());
    m.editor().SubRecordEdit(id);
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    m.controls().FieldCompany->setText(QStringLiteral("Garage Neuf"));
    m.editor().formEdited();

    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("DB"), QStringLiteral("DB.gone")));
    messages.shown.clear();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Error"));
    EXPECT_EQ(messages.shown.at(0).text, Languages::text(FormTexts::Cons_ArchiveUnreachable) + QStringLiteral("\r")
                                       + QDir::toNativeSeparators(file));
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_TRUE(m.editor().editorState().RecordEdit);
    EXPECT_TRUE(m.editor().editorState().DataNotSaved);
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage Neuf"));

    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("DB.gone"), QStringLiteral("DB")));
    messages.shown.clear();
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_EQ(messages.shown.size(), 0);
    EXPECT_FALSE(m.editor().editorState().RecordEdit);
    TestSql::Connection saved(file);
    ASSERT_TRUE(TestSql::connect(saved));
    auto name = TestSql::select(saved, QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id});
    ASSERT_TRUE(name && name->RowCount() == 1);
    EXPECT_EQ(name->text(0), QStringLiteral("Garage Neuf"));
}

// Each refusal below waits out the seconds every connection gives a lock:
// a suite of its own, run beside the others.
class LockedArchive : public EditorWindow
{
};

// Another copy of the program holds the archive's write lock (its long
// save): each write of this window waits, is refused, says so in words and
// keeps what the user had; once the lock is let go, the same command goes
// through.
TEST_F(LockedArchive, AWriteRefusedWhileAnotherCopyWritesSaysSoAndARetryWorks)
{
    const QString id = storeRecord();
    ASSERT_FALSE(id.isEmpty());
    const auto selectStored = [&] {
        BVListBox *list = m.controls().BVListItems;
        list->DeleteAllRows();
        list->AddRow(QStringLiteral("IN"));
        list->setCell(list->LastIndex(), DocRow::CellID, id);
        list->setListIndex(list->LastIndex());
        list->setSelected(list->LastIndex(), true);
    };
    const auto save = [&] {
        emit m.controls().ButtonSave->clicked();
        ASSERT_TRUE(waitForSave(m));
    };
    // The errors shown; the trash's question comes first.
    const auto errors = [&] {
        QStringList texts;
        for (const BVMsg::Shown &shown : std::as_const(messages.shown))
            if (shown.operation == QStringLiteral("Error"))
                texts.append(shown.text);
        return texts;
    };
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> command;
        std::function<bool()> written;
        std::function<void()> kept; // what the user had, after the refusal
        bool formKept = false;      // the message says that the form keeps the record
    };
    const Case cases[] = {
        {"a new record's save",
         [&] {
             m.controls().MainPage->setValue(2);
             // Taken as the window takes a file, so the scan folder's poll
             // knows it and never lists it twice.
             ASSERT_TRUE(IntakeDrive::drop(&m.widget(), {picture(QStringLiteral("new.png"))}));
             fillRequiredFields();
             m.controls().FieldCompany->setText(QStringLiteral("Neuf"));
         },
         save, [&] { return text(QStringLiteral("SELECT COUNT(*) FROM Item WHERE Name='Neuf'")) == QStringLiteral("1"); },
         [&] {
             EXPECT_EQ(m.controls().MainPage->Value(), 2);
             EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Neuf"));
             // The scan folder's poll may list its files meanwhile.
             EXPECT_EQ(m.controls().ListScan->findItems(QStringLiteral("new.png"), Qt::MatchExactly).size(), 1);
         },
         true},
        {"an edited record's save",
         [&] {
             m.editor().SubRecordEdit(id);
             EXPECT_TRUE(waitForPages(m)) << "the pages listed";
             m.controls().FieldCompany->setText(QStringLiteral("Garage Neuf"));
             m.editor().formEdited();
         },
         save, [&] { return text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}) == QStringLiteral("Garage Neuf"); },
         [&] {
             EXPECT_EQ(m.controls().MainPage->Value(), 2);
             EXPECT_TRUE(m.editor().editorState().RecordEdit);
             EXPECT_TRUE(m.editor().editorState().DataNotSaved);
             EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage Neuf"));
         },
         true},
        {"a tag run", [] {},
         [&] {
             selectStored();
             m.editor().SubUpdateTag({{QStringLiteral("neu")}, {}});
         },
         [&] { return text(QStringLiteral("SELECT Tags FROM Item WHERE ID=?"), {id}) == QStringLiteral("neu"); }, [] {}},
        {"a trash run", [] {},
         [&] {
             selectStored();
             m.navigation().SubRemoveSelection();
         },
         [&] { return text(QStringLiteral("SELECT ToDel FROM Item WHERE ID=?"), {id}) == QStringLiteral("1"); }, [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        TestSql::Connection holder(TestSql::file(m.session().connection()));
        ASSERT_TRUE(TestSql::connect(holder));
        ASSERT_TRUE(TestSql::exec(holder, QStringLiteral("UPDATE Config SET Value=Value")));
        messages.shown.clear();
        c.command();
        ASSERT_TRUE(waitForList(m));
        // The sentence first, what the user still has, then SQLite's own words.
        const QString said = Languages::text(WriteFailure::Cons_ArchiveInUse)
                             + (c.formKept ? u'\r' + Languages::text(WriteFailure::Cons_FormKept) : QString());
        EXPECT_EQ(errors(), QStringList{said + QStringLiteral("\r\r") + detailLine("database is locked")});
        EXPECT_FALSE(c.written());
        c.kept();

        ASSERT_TRUE(TestSql::commit(holder));
        messages.shown.clear();
        c.command();
        ASSERT_TRUE(waitForList(m));
        EXPECT_EQ(errors(), QStringList());
        EXPECT_TRUE(c.written());
    }
}

// A save of a large file onto a disk that fills up, or into a folder where
// no journal can be made: the user is told why in words, the form stays,
// and the archive file is as it was, with no journal left beside it.
TEST_F(EditorWindow, ASaveTheDiskRefusesSaysWhyAndLeavesTheFileAsItWas)
{
    struct Case
    {
        const char *name;
        FaultyDisk::Faults faults;
        Languages::Text told;
        const char *sqliteWords; // shown after the sentence
    };
    const QString file = TestSql::file(m.session().connection());
    const qint64 before = QFileInfo(file).size();
    const Case cases[] = {
        {"a full disk", {.fullAt = before + 64 * 1024}, WriteFailure::Cons_ArchiveDiskFull, "database or disk is full"},
        {"a read-only folder", {.journals = false}, WriteFailure::Cons_ArchiveReadOnly, "unable to open database file"},
    };
    const QString big = QDir(scan()).filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(TestBytes::writeFile(big, QByteArray(8'000'000, 'x')));
    m.controls().MainPage->setValue(2);
    addIntakeRow(big, QStringLiteral("SCAN"), true);
    fillRequiredFields();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        {
            const FaultyDisk disk(c.faults);
            emit m.controls().ButtonSave->clicked();
            ASSERT_TRUE(waitForSave(m));
        }
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.at(0).text, Languages::text(c.told) + u'\r' + Languages::text(WriteFailure::Cons_FormKept)
                                           + QStringLiteral("\r\r") + detailLine(c.sqliteWords));
        EXPECT_EQ(m.controls().MainPage->Value(), 2);
        EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage"));
        EXPECT_EQ(m.controls().ListScan->findItems(QStringLiteral("big.png"), Qt::MatchExactly).size(), 1);
        EXPECT_EQ(QFileInfo(file).size(), before);
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
        EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("0"));
    }
}

// An archive made or changed by another program may carry a rule of its
// own, here a CHECK constraint on the company. A save it refuses was told
// in SQLite's English alone; it now says in words what refused it, that
// nothing was saved and that the form keeps the record, SQLite's sentence
// only as the detail after them, and the archive is as it was.
TEST_F(EditorWindow, ASaveTheArchivesOwnRuleRefusesIsToldInWordsAndTheFormStays)
{
    const QString id = storeRecord();
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(limitItemNames(TestSql::file(m.session().connection()), 12));
    const QString tooLong = QStringLiteral("Garage du Centre-Ville");
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"a new record",
         [&] {
             m.controls().MainPage->setValue(2);
             addIntakeRow(picture(QStringLiteral("new.png")), QStringLiteral("SCAN"), true);
             fillRequiredFields();
         }},
        {"an edited record",
         [&] {
             m.editor().SubRecordEdit(id);
             ASSERT_TRUE(waitForPages(m));
             m.editor().formEdited();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        m.controls().FieldCompany->setText(tooLong);
        messages.shown.clear();
        emit m.controls().ButtonSave->clicked();
        ASSERT_TRUE(waitForSave(m));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Error"));
        EXPECT_EQ(messages.shown.at(0).title, Languages::text(Languages::Cons_Error));
        EXPECT_EQ(messages.shown.at(0).text.toStdString(),
                  (Languages::text(WriteFailure::Cons_RefusedCheck) + u'\r' + Languages::text(WriteFailure::Cons_FormKept)
                   + QStringLiteral("\r\r") + detailLine("CHECK constraint failed: short_name"))
                      .toStdString());
        EXPECT_EQ(m.controls().MainPage->Value(), 2);
        EXPECT_EQ(m.controls().FieldCompany->text(), tooLong);
        EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("1"));
        EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage"));
    }
}

TEST_F(EditorWindow, AFolderMoveThatFailsHalfWayLeavesEveryRecordWhereItWas)
{
    constexpr int kRecords = 30;
    for (int i = 0; i < kRecords; ++i)
        ASSERT_TRUE(TestSql::insert(m.session().connection(), QStringLiteral("Item"), {{QStringLiteral("Typ"), QStringLiteral("IN")}}));
    ASSERT_TRUE(TestSql::exec(m.session().connection(), QStringLiteral("UPDATE Config SET Value='100' WHERE Name='DBLastChange'")));
    ASSERT_TRUE(TestSql::commit(m.session().connection()));
    // The 20th record refuses its move.
    ASSERT_TRUE(TestSql::refuseRows(TestSql::file(m.session().connection()), QStringLiteral("Item"),
                                    QStringLiteral("ID = 20 AND Typ = 'DO'"), QStringLiteral("record refused")));
    for (int id = 1; id <= kRecords; ++id) {
        m.controls().BVListItems->AddRow(QStringLiteral("IN"));
        const qint64 row = m.controls().BVListItems->LastIndex();
        m.controls().BVListItems->setCell(row, DocRow::CellID, QString::number(id));
        m.controls().BVListItems->setSelected(row, true);
    }

    m.editor().SubUpdateTypeAll(QStringLiteral("DO"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 10000));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Error"));
    EXPECT_TRUE(messages.shown.at(0).text.contains(QStringLiteral("record refused")));
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM Item WHERE Typ='IN'")), QString::number(kRecords));
    EXPECT_EQ(text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")), QStringLiteral("100"));
}

// C's own short date names the month ("14 Mar 2025"): the form must still
// read what is typed, what it loads and what it writes back.
TEST_F(EditorWindow, ARecordIsAddedAndEditedUnderTheCLocale)
{
    struct LocaleGuard
    {
        QLocale saved;
        ~LocaleGuard() { QLocale::setDefault(saved); }
    } guard;
    QLocale::setDefault(QLocale::c());
    m.editor().SubReadDateSep();
    m.widget().show();
    m.widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    m.controls().MainPage->setValue(2);
    addIntakeRow(picture(QStringLiteral("scan.png")), QStringLiteral("SCAN"), true);
    m.controls().FieldCompany->setText(QStringLiteral("Garage"));
    m.controls().FieldReference->setText(QStringLiteral("F-1"));
    m.controls().FieldDate->setFocus();
    QTest::keyClicks(m.controls().FieldDate, QStringLiteral("14.03.2025"));
    EXPECT_EQ(m.controls().FieldDate->currentText(), QStringLiteral("14/03/2025"));
    ASSERT_TRUE(m.controls().ButtonSave->isEnabled());
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    const QString id = text(QStringLiteral("SELECT MAX(ID) FROM Item"));
    EXPECT_EQ(text(QStringLiteral("SELECT ItemDate FROM Item WHERE ID=?"), {id}), QStringLiteral("2025-03-14"));

    m.editor().SubRecordEdit(id);
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    EXPECT_EQ(m.controls().FieldDate->currentText(), QStringLiteral("14/03/2025"));
    EXPECT_EQ(m.editor().editorState().InvoiceDate, QDate(2025, 3, 14));
    EXPECT_TRUE(m.controls().ButtonSave->isEnabled());
    m.controls().FieldDate->setFocus();
    m.controls().FieldDate->lineEdit()->selectAll();
    QTest::keyClicks(m.controls().FieldDate, QStringLiteral("150325"));
    EXPECT_EQ(m.controls().FieldDate->currentText(), QStringLiteral("15/03/2025"));
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(text(QStringLiteral("SELECT ItemDate FROM Item WHERE ID=?"), {id}), QStringLiteral("2025-03-15"));
}

TEST_F(EditorWindow, APageThatCannotBeCachedLeavesEditMode)
{
    const RecordStore::NewRecord stored = RecordStore::addRecord(
        m.session().connection(), RecordRules::itemRow(RecordForm(), QDateTime::currentDateTime()),
        {{true, QStringLiteral("one.png"), picture(QStringLiteral("one.png")), QStringLiteral("SCAN"), 0,
          QStringLiteral("image/png")}},
        RecordStore::PageSources());
    ASSERT_EQ(stored.stage, RecordStore::NewRecord::Done);
    const QString blocker = dir.filePath(QStringLiteral("plain"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    App::CachesPath = QDir(blocker).filePath(QStringLiteral("caches"));

    m.editor().SubRecordEdit(QString::number(stored.id));
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    ASSERT_EQ(messages.shown.size(), 1);
    // What befell the form in words; the technical line only after them.
    EXPECT_TRUE(messages.shown.at(0).text.startsWith(Languages::text(FormTexts::Cons_PagesNotListed) + QStringLiteral("\r\r")));
    EXPECT_TRUE(messages.shown.at(0).text.contains(detailLine("IOException in class RecordEdit: ")));
    EXPECT_EQ(m.controls().MainPage->Value(), 0);
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 0);
}

} // namespace

// The stored pages' bytes may be a hundred megabytes each: the form shows at
// once and lists them once their files are written off the window's thread;
// meanwhile it cannot be saved without them, and a form left (or an archive
// closed) meanwhile drops them.
TEST_F(EditorWindow, TheStoredPagesAreWrittenOffTheWindowsThreadForTheFormThatAskedThem)
{
    const QString id = storeRecord();
    ASSERT_FALSE(id.isEmpty());
    const auto cachedRows = [this] {
        int n = 0;
        for (int i = 0; i < m.controls().ListScan->topLevelItemCount(); ++i)
            n += m.controls().ListScan->topLevelItem(i)->text(2) == QLatin1String("CACHE");
        return n;
    };

    const QString savedAt = text(QStringLiteral("SELECT SaveDate FROM Item WHERE ID=?"), {id});
    m.editor().SubRecordEdit(id);
    EXPECT_EQ(m.controls().MainPage->Value(), 2) << "the form shows at once";
    // No event ran since: the record and its pages are still being read.
    EXPECT_GT(Worker::unsettled(), 0);
    EXPECT_FALSE(m.controls().FieldCompany->isEnabled());
    EXPECT_EQ(cachedRows(), 0);
    m.editor().formEdited();
    // Save's click, whatever the button shows meanwhile: a save would have
    // started its write at once.
    const int reads = Worker::unsettled();
    emit m.controls().ButtonSave->clicked();
    EXPECT_EQ(Worker::unsettled(), reads) << "no save without the stored pages";
    EXPECT_NE(m.controls().ButtonSave->text(), Languages::text(FormTexts::Cons_Saving));
    EXPECT_TRUE(waitForPages(m));
    EXPECT_EQ(cachedRows(), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT SaveDate FROM Item WHERE ID=?"), {id}), savedAt) << "the record was not saved";

    // Left meanwhile: nothing is listed on a form that went on.
    m.editor().SubRecordEdit(id);
    m.editor().documentPageShown();
    emit m.controls().ButtonAddClose->Action();
    ASSERT_EQ(m.controls().MainPage->Value(), 0);
    EXPECT_TRUE(waitForPages(m));
    EXPECT_EQ(cachedRows(), 0);

    // The archive closed meanwhile.
    m.editor().SubRecordEdit(id);
    m.session().close();
    EXPECT_TRUE(waitForPages(m));
    EXPECT_EQ(cachedRows(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A record's texts may be hundreds of megabytes stored before its other
// columns: the form's record and its save dates are read off the window's
// thread and shown only on the form that asked for them.
TEST_F(EditorWindow, TheFormsRecordIsReadOffTheWindowsThread)
{
    const QString garage = storeRecord();
    ASSERT_FALSE(garage.isEmpty());
    QFile::remove(QDir(scan()).filePath(QStringLiteral("one.png"))); // its page alone is listed
    const RecordStore::NewRecord bakery = RecordStore::addRecord(
        m.session().connection(),
        RecordRules::itemRow(RecordForm{.docType = QStringLiteral("IN"), .company = QStringLiteral("Boulangerie")},
                             QDateTime::currentDateTime()),
        {}, RecordStore::PageSources());
    ASSERT_EQ(bakery.stage, RecordStore::NewRecord::Done);
    const QString bread = QString::number(bakery.id);
    TestSql::StatementCount itemReads(QStringLiteral("FROM Item"));
    // Only a connection opened with the observer set reports.
    TestSql::close(m.session().connection());
    ASSERT_TRUE(TestSql::connect(m.session().connection()));

    // Left before the answer: the form stays empty and lists no page.
    m.editor().SubRecordEdit(garage);
    m.editor().documentPageShown();
    emit m.controls().ButtonAddClose->Action();
    ASSERT_EQ(m.controls().MainPage->Value(), 0);
    EXPECT_TRUE(waitForPages(m));
    EXPECT_TRUE(m.controls().FieldCompany->text().isEmpty());
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 0);

    // Another record picked before the answer: the form shows that one alone.
    m.editor().SubRecordEdit(garage);
    m.editor().SubRecordEdit(bread);
    EXPECT_TRUE(waitForPages(m));
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Boulangerie"));
    EXPECT_EQ(m.editor().editorState().loaded.keys(), QList<qint64>{bakery.id});
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 0);

    m.editor().SubRecordEdit(garage);
    EXPECT_TRUE(waitForPages(m));
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage"));
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 1);
    EXPECT_GE(itemReads.all(), 2);
    EXPECT_EQ(itemReads.onWindow(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A save emptied the add page's view at its start, which stayed white until
// the list came back (seconds for a large page). The view now shows the
// record's page while the save reads its files, and the window's timers
// tick while that reading is held.
TEST_F(EditorWindow, TheViewShowsTheRecordsPageWhileTheSaveReadsItsFiles)
{
    m.setContentSize(1096, 680);
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "an edited record" : "a new record");
        m.controls().ListScan->clear();
        if (edited) {
            const QString id = storeRecord();
            ASSERT_FALSE(id.isEmpty());
            // The scan folder's files would join the form's pages.
            QDir(scan()).removeRecursively();
            QDir().mkpath(scan());
            m.editor().SubRecordEdit(id);
            ASSERT_TRUE(waitForForm(m));
            ASSERT_EQ(m.controls().ListScan->topLevelItemCount(), 1);
            // A page set that changed is written anew, from its file.
            m.editor().scanRowsChanged();
        } else {
            addIntakeRow(picture(QStringLiteral("a.png")), QStringLiteral("SCAN"), true);
        }
        IntakeDrive::intakeList(m).setListIndex(0);
        const QString file = IntakeDrive::intakeList(m).Row(0).path;
        fillRequiredFields();
        m.controls().MainPage->setValue(2);
        m.viewer().SubReadScanView();
        DocView *view = m.controls().HTMLScan;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->picture().isNull(); }, 10000));

        HeldStep gate;
        const auto release = releaseOnLeave(gate, DocFiles::setReadWatcher);
        ASSERT_TRUE(saveHeldAt(gate, DocFiles::setReadWatcher, file));
        EXPECT_EQ(view->file(), file);
        EXPECT_EQ(view->kind(), DocView::Kind::Picture);
        EXPECT_FALSE(view->picture().isNull()) << "the view was emptied by the save";

        gate.open();
        ASSERT_TRUE(waitForSave(m));
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        ASSERT_TRUE(waitForList(m));
    }
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Item")), QStringLiteral("2"));
}

// Keys pressed on a record's form before its record is in would be replaced
// by the record's values, or saved over them unseen: the fields take no
// input and show so until the record and its pages are in, then take it.
TEST_F(EditorWindow, NothingTypedBeforeTheRecordArrivesIsLostOrSavedOverIt)
{
    m.widget().show();
    const QString garage = storeRecord();
    ASSERT_FALSE(garage.isEmpty());

    m.editor().SubRecordEdit(garage);
    // No event ran since: the record is still being read.
    ASSERT_GT(Worker::unsettled(), 0);
    EXPECT_FALSE(m.controls().FieldCompany->isEnabled());
    QTest::keyClicks(m.controls().FieldCompany, QStringLiteral("typed"));
    QTest::keyClicks(m.controls().TextAreaDetail, QStringLiteral("typed"));
    EXPECT_TRUE(m.controls().FieldCompany->text().isEmpty());
    EXPECT_TRUE(m.controls().TextAreaDetail->toPlainText().isEmpty());

    ASSERT_TRUE(waitForForm(m));
    EXPECT_TRUE(m.controls().FieldCompany->isEnabled());
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage"));
    EXPECT_FALSE(m.editor().editorState().DataNotSaved);
    QTest::keyClicks(m.controls().FieldCompany, QStringLiteral(" typed"));
    EXPECT_EQ(m.controls().FieldCompany->text(), QStringLiteral("Garage typed"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A save deleted its scan-folder files on the window's thread once it had
// written them: letting go of a 50 MB scan the system holds took tens of
// milliseconds of the window each. They are now deleted on the save's
// thread after the commit, the window's timers ticking meanwhile, and the
// saved rows leave the list once they are gone.
TEST_F(EditorWindow, ASaveDeletesItsScanFilesOffTheWindowsThread)
{
    m.changeSettings([&](SettingsValues &s) { s.DelFilesInScanFolder = true; });
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "an edited record" : "a new record");
        m.controls().ListScan->clear();
        QString id;
        if (edited) {
            id = storeRecord();
            ASSERT_FALSE(id.isEmpty());
            m.editor().SubRecordEdit(id);
            ASSERT_TRUE(waitForForm(m));
            m.editor().scanRowsChanged();
        }
        const QString file = picture(QStringLiteral("scanned.png"));
        addIntakeRow(file, QStringLiteral("SCAN"), true);
        fillRequiredFields();
        m.controls().MainPage->setValue(2);

        HeldStep gate;
        const auto release = releaseOnLeave(gate, RecordStore::setDeleteWatcher);
        ASSERT_TRUE(saveHeldAt(gate, RecordStore::setDeleteWatcher, file));
        EXPECT_TRUE(QFileInfo::exists(file));

        gate.open();
        ASSERT_TRUE(waitForSave(m));
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
        for (int i = 0; i < m.controls().ListScan->topLevelItemCount(); ++i)
            EXPECT_NE(IntakeDrive::intakeList(m).Row(i).path, file);
        ASSERT_TRUE(waitForList(m));
    }
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE FileName='scanned.png'")), QStringLiteral("2"));
}

// A save deletes the scan folder's files it stored only where the
// preferences allow it, and exactly those: a name made to look like a
// command's arguments touches no other file. A file that cannot be deleted
// is told by its path and its cause in words. The saved row leaves the
// list; the scan folder read again lists a file kept there.
TEST_F(EditorWindow, ASaveDeletesExactlyItsOwnScanFilesWhereAllowed)
{
    const QString name = QStringLiteral("-f \"$HOME\" `touch x` 'q'.png");
    const QString neighbour = QDir(scan()).filePath(QStringLiteral("-f"));
    ASSERT_TRUE(TestBytes::writeFile(neighbour, "kept"));
    const struct
    {
        const char *what;
        bool allowed;
        bool blocked; // a folder takes the file's place before its deletion
    } cases[] = {
        {"not allowed", false, false},
        {"allowed", true, false},
        {"a folder in the file's place", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m.changeSettings([&](SettingsValues &s) { s.DelFilesInScanFolder = c.allowed; });
        m.controls().ListScan->clear();
        const QString file = picture(name);
        addIntakeRow(file, QStringLiteral("SCAN"), true);
        fillRequiredFields();
        m.controls().MainPage->setValue(2);
        messages.shown.clear();
        if (c.blocked) {
            HeldStep gate;
            const auto release = releaseOnLeave(gate, RecordStore::setDeleteWatcher);
            ASSERT_TRUE(saveHeldAt(gate, RecordStore::setDeleteWatcher, file));
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir(scan()).mkpath(name + QStringLiteral("/inner")));
        } else {
            emit m.controls().ButtonSave->clicked();
        }
        ASSERT_TRUE(waitForSave(m));
        EXPECT_EQ(QFileInfo(file).isFile(), !c.allowed);
        EXPECT_TRUE(QFileInfo::exists(neighbour));
        EXPECT_FALSE(QFileInfo::exists(QDir(scan()).filePath(QStringLiteral("x"))));
        if (c.blocked) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].operation, QStringLiteral("Warning"));
            EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_RemoveError));
            EXPECT_TRUE(messages.shown[0].text.startsWith(file + u'\r'));
            // The cause in words after the file, never a bare code.
            const QString cause = messages.shown[0].text.section(u'\r', 1);
            EXPECT_TRUE(std::any_of(cause.begin(), cause.end(), [](QChar ch) { return ch.isLetter(); }))
                << cause.toStdString();
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        }
        // The scan folder is read again: a kept file is listed anew.
        ASSERT_EQ(m.controls().ListScan->topLevelItemCount(), c.allowed ? 0 : 1);
        if (!c.allowed)
            EXPECT_EQ(IntakeDrive::intakeList(m).Row(0).path, file);
        ASSERT_TRUE(waitForList(m));
        QDir(file).removeRecursively();
        QFile::remove(file);
    }
}
