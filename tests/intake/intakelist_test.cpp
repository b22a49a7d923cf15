#include <QToolButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "app/forms.h"
#include "common/intakecontrols.h"
#include "common/formdrive.h"
#include "common/listwait.h"
#include "common/windowstate.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/app.h"
#include "archive/archivesession.h"
#include "common/temparchive.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "archive/worker.h"
#include "common/standinprograms.h"
#include "common/testbytes.h"
#include "intake/docfiles.h"
#include "intake/intakelist.h"
#include "intake/pickedfiles.h"
#include "kit/bvmsg.h"
#include "kit/bvswitch.h"
#include "kit/languages.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include "common/messagelog.h"
#include "mainwindow/mainmenu.h"
#include <QMainWindow>
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "platform/dialogs.h"
#include "viewer/bvpreview.h"
#include "viewer/docview.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"

namespace {

IntakeRow row(const QString &name, const QString &source = QStringLiteral("DRAG"), bool checked = false)
{
    IntakeRow r;
    r.name = name;
    r.path = QStringLiteral("/nowhere/") + name;
    r.source = source;
    r.type = QStringLiteral("application/pdf");
    r.checked = checked;
    return r;
}

QStringList names(const IntakeList &list)
{
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i)
        out << list.Cell(i, 0);
    return out;
}

QStringList ticks(const IntakeList &list)
{
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i)
        out << (list.CellCheck(i) ? QStringLiteral("x") : QStringLiteral("-"));
    return out;
}

// A shown list at its designed size with rows a, b, c (row height 18).
class ListTest : public ::testing::Test
{
protected:
    IntakeList list;
    void SetUp() override
    {
        list.resize(314, 183);
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
            list.AddRow(row(QString::fromLatin1(name)));
        list.show();
        QApplication::processEvents();
    }
    QWidget *view() { return list.viewport(); }
    static QPoint nameOf(int r) { return QPoint(120, r * IntakeList::RowHeight + 9); }
    static QPoint boxOf(int r) { return QPoint(9, r * IntakeList::RowHeight + 9); }
};

} // namespace

TEST(IntakeListRows, KeepEveryCellOfARow)
{
    IntakeList list;
    IntakeRow r = row(QStringLiteral("Scan 1.pdf"), QStringLiteral("CACHE"), true);
    r.fileDate = 3700000000;
    r.storedName = QStringLiteral("Stored.pdf");
    r.text = QStringLiteral("texte");
    r.preview = QByteArray("\xff\xd8jpeg", 6);
    list.AddRow(r);
    list.AddRow(row(QStringLiteral("dateless.pdf")));
    const IntakeRow back = list.Row(0);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.path, r.path);
    EXPECT_EQ(back.source, r.source);
    EXPECT_EQ(back.fileDate, r.fileDate);
    EXPECT_EQ(back.type, r.type);
    EXPECT_EQ(back.storedName, r.storedName);
    EXPECT_EQ(back.text, r.text);
    EXPECT_EQ(back.preview, r.preview);
    EXPECT_TRUE(back.checked);
    EXPECT_EQ(list.Cell(0, 3), QStringLiteral("3700000000"));
    EXPECT_EQ(list.Cell(1, 3), QString());
    EXPECT_EQ(list.CheckedCount(), 1);
}

TEST_F(ListTest, SortMovesSelectionAndTicksWithTheirRowsSilently)
{
    list.DeleteAllRows();
    for (const char *name : {"c.pdf", "A.pdf", "b.pdf"})
        list.AddRow(row(QString::fromLatin1(name)));
    list.setCellCheck(1, true);
    list.setListIndex(0);
    QSignalSpy change(&list, &IntakeList::Change);
    list.SortRows(0, false);
    EXPECT_EQ(names(list), (QStringList{"A.pdf", "b.pdf", "c.pdf"}));
    EXPECT_EQ(ticks(list), (QStringList{"x", "-", "-"}));
    EXPECT_EQ(list.ListIndex(), 2);
    list.SortRows(0, true);
    EXPECT_EQ(names(list), (QStringList{"c.pdf", "b.pdf", "A.pdf"}));
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(change.count(), 0);
}

TEST_F(ListTest, AClickOnTheBoxTicksWithoutSelecting)
{
    QSignalSpy action(&list, &IntakeList::CellAction);
    QSignalSpy change(&list, &IntakeList::Change);
    QTest::mouseClick(view(), Qt::LeftButton, {}, boxOf(1));
    EXPECT_EQ(ticks(list), (QStringList{"-", "x", "-"}));
    ASSERT_EQ(action.count(), 1);
    EXPECT_EQ(action.at(0).at(0).toLongLong(), 1);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(change.count(), 0);

    // A click on the name selects and ticks nothing.
    QTest::mouseClick(view(), Qt::LeftButton, {}, nameOf(2));
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_GE(change.count(), 1);
    EXPECT_EQ(action.count(), 1);
    EXPECT_EQ(ticks(list), (QStringList{"-", "x", "-"}));
}

TEST_F(ListTest, SpaceTicksTheSelectedRowAndIsSwallowedWithoutOne)
{
    QSignalSpy action(&list, &IntakeList::CellAction);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(ticks(list), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(action.count(), 0);
    EXPECT_EQ(list.ListIndex(), -1);

    list.setListIndex(1);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(ticks(list), (QStringList{"-", "x", "-"}));
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(ticks(list), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(action.count(), 2);
    EXPECT_EQ(list.ListIndex(), 1);
}

TEST_F(ListTest, ADoubleClickOnANameIsReportedAndOnABoxTicksTwice)
{
    QSignalSpy doubleClick(&list, &IntakeList::DoubleClick);
    QSignalSpy action(&list, &IntakeList::CellAction);
    QTest::mouseDClick(view(), Qt::LeftButton, {}, nameOf(1));
    EXPECT_EQ(doubleClick.count(), 1);
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(action.count(), 0);

    // As the platform sends a double click: press, release, double click, release.
    QTest::mouseClick(view(), Qt::LeftButton, {}, boxOf(2));
    QMouseEvent second(QEvent::MouseButtonDblClick, boxOf(2), view()->mapToGlobal(boxOf(2)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &second);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, boxOf(2));
    EXPECT_EQ(doubleClick.count(), 1);
    EXPECT_EQ(action.count(), 2);
    EXPECT_EQ(ticks(list), (QStringList{"-", "-", "-"}));
}

TEST_F(ListTest, DraggingARowMovesItAndKeepsItSelected)
{
    list.setCellCheck(0, true);
    QSignalSpy reorder(&list, &IntakeList::DragReorderRows);
    QTest::mousePress(view(), Qt::LeftButton, {}, nameOf(0));
    QMouseEvent move(QEvent::MouseMove, nameOf(2), view()->mapToGlobal(nameOf(2)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view(), &move);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, nameOf(2));
    EXPECT_EQ(names(list), (QStringList{"b.pdf", "c.pdf", "a.pdf"}));
    EXPECT_EQ(ticks(list), (QStringList{"-", "-", "x"}));
    EXPECT_EQ(list.ListIndex(), 2);
    ASSERT_EQ(reorder.count(), 1);
    EXPECT_EQ(reorder.at(0).at(0).toLongLong(), 2);

    // A plain click moves nothing.
    QTest::mouseClick(view(), Qt::LeftButton, {}, nameOf(0));
    EXPECT_EQ(reorder.count(), 1);
    EXPECT_EQ(names(list), (QStringList{"b.pdf", "c.pdf", "a.pdf"}));
}

TEST_F(ListTest, ThePointerIsReportedAndRowsAreFoundByHeight)
{
    QSignalSpy moved(&list, &IntakeList::MouseMove);
    QTest::mouseMove(view(), nameOf(1));
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().at(1).toLongLong(), nameOf(1).y());
    EXPECT_EQ(list.RowAt(0), 0);
    EXPECT_EQ(list.RowAt(17), 0);
    EXPECT_EQ(list.RowAt(18), 1);
    EXPECT_EQ(list.RowAt(3 * 18 + 1), -1);
    EXPECT_EQ(list.RowAt(-1), -1);
}

TEST(IntakeListMenu, EntriesFollowTheRow)
{
    const struct {
        const char *source;
        const char *text;
        QStringList tags;
    } cases[] = {
        {"SCAN", "", {"Delete", "", "SelectAll", "SelectNone"}},
        {"DRAG", "", {"Remove", "", "SelectAll", "SelectNone"}},
        {"CACHE", "", {"Remove", "", "SelectAll", "SelectNone"}},
        {"SCAN", "texte", {"Delete", "", "SelectAll", "SelectNone", "", "ShowOCR"}},
    };
    for (const auto &c : cases) {
        QStringList tags;
        for (const MenuModel::Entry &e :
             IntakeList::menuEntries(QString::fromLatin1(c.source), QString::fromLatin1(c.text)))
            tags << e.tag;
        EXPECT_EQ(tags, c.tags) << c.source << c.text;
    }
    const auto entries = IntakeList::menuEntries(QStringLiteral("SCAN"), QString());
    EXPECT_EQ(entries.at(0).text, Languages::text(Languages::Cons_DeleteFile));
    EXPECT_TRUE(entries.at(1).isSeparator());
}

TEST_F(ListTest, NoMenuWithoutASelectedRow)
{
    EXPECT_EQ(list.buildContextMenu(), nullptr);
    list.setCell(1, 6, QStringLiteral("texte"));
    list.setListIndex(1);
    std::unique_ptr<QMenu> menu(list.buildContextMenu());
    ASSERT_TRUE(menu);
    QStringList tags;
    for (QAction *a : menu->actions())
        tags << (a->isSeparator() ? QStringLiteral("-") : a->data().toString());
    EXPECT_EQ(tags, (QStringList{"Remove", "-", "SelectAll", "SelectNone", "-", "ShowOCR"}));
}

TEST(IntakeListPaint, RowsShowTheirMarks)
{
    const struct {
        bool selected, hovered, active;
        QColor mark;
    } cases[] = {
        {true, false, true, QColor(56, 116, 216)},
        {true, false, false, QColor(216, 216, 216)},
        {false, false, true, QColor(242, 242, 242)},
        // The pale hover mark over the grey, only while the window is active.
        {false, true, true, QColor(212, 222, 235)},
        {false, true, false, QColor(242, 242, 242)},
    };
    for (const auto &c : cases) {
        QImage image(300, 18, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        IntakeList::RowLook look;
        look.selected = c.selected;
        look.hovered = c.hovered;
        look.windowActive = c.active;
        IntakeList::paintRow(p, image.rect(), look, nullptr);
        p.end();
        const QColor mark = image.pixelColor(200, 9);
        EXPECT_NEAR(mark.red(), c.mark.red(), 2) << c.selected << c.hovered << c.active;
        EXPECT_NEAR(mark.green(), c.mark.green(), 2) << c.selected << c.hovered << c.active;
        EXPECT_NEAR(mark.blue(), c.mark.blue(), 2) << c.selected << c.hovered << c.active;
        // The check box's strip and the right edge stay grey.
        EXPECT_EQ(image.pixelColor(299, 9), QColor(242, 242, 242));
        EXPECT_EQ(image.pixelColor(19, 0), QColor(242, 242, 242));
    }
}

TEST(IntakeListPaint, TheBadgeCountsFromTwoTickedFiles)
{
    EXPECT_EQ(IntakeList::badgeWidth(6), 22);
    EXPECT_EQ(IntakeList::badgeWidth(13), 22);
    EXPECT_EQ(IntakeList::badgeWidth(14), 23);
    EXPECT_EQ(IntakeList::badgeWidth(20), 32);
    for (int ticked : {0, 1, 2, 10}) {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        IntakeList::paintImportBadge(p, QColor(0, 128, 0), ticked);
        p.end();
        // Inside the pill, left of the number.
        const QColor pill = image.pixelColor(27, 39);
        EXPECT_EQ(pill == QColor(200, 50, 50), ticked >= 2) << ticked;
    }
}

TEST_F(ListTest, TheHoverRowIsMarkedUnlessSelected)
{
    // The hover mark shows only in the active window.
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.setMouseOverListScan(1);
    QImage shot = list.grab().toImage();
    EXPECT_NE(shot.pixelColor(200, 18 + 9), QColor(242, 242, 242));
    EXPECT_EQ(shot.pixelColor(200, 2 * 18 + 9), QColor(242, 242, 242));
    list.setListIndex(1);
    shot = list.grab().toImage();
    EXPECT_EQ(shot.pixelColor(200, 18 + 9), QColor(56, 116, 216));
}

namespace {

// A main window with its intake wired, over a scan folder of its own.
class IntakeMainTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString scan = dir.filePath(QStringLiteral("scan"));
    QString picked = dir.filePath(QStringLiteral("picked"));
    TestWindow m;
    IntakeList *list = nullptr;
    QStringList shown;
    QList<Dialogs::Request> asked;
    QStringList answer;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(scan));
        ASSERT_TRUE(QDir().mkpath(picked));
        m.intake().SubConnectIntake();
        // The window takes files dropped on it, as once its start ran.
        m.shell().takeDrops();
        list = &IntakeDrive::intakeList(m);
        ASSERT_TRUE(list);
        m.changeSettings([&](SettingsValues &s) {
            s.ScanPath = scan;
            s.SelectFirstFile = false;
            s.DelFilesInScanFolder = true;
        });
        BVMsg::setScript([this](const BVMsg::Shown &s) {
            shown << s.operation + u'|' + s.title + u'|' + s.text;
            return QStringLiteral("yes");
        });
        Dialogs::setScript([this](const Dialogs::Request &r) {
            asked << r;
            return answer;
        });
    }
    void TearDown() override
    {
        BVMsg::setScript({});
        Dialogs::setScript({});
    }

    QString write(const QString &folder, const QString &name)
    {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        return QDir::toNativeSeparators(path);
    }

    // Picks `answer` in the file dialog; the files join the list once read.
    void pick()
    {
        m.controls().ButtonAddScan->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !IntakeDrive::pickCancelButton(m); }, 10000));
    }

    // A form that may be saved once a page is ticked.
    void fillForm()
    {
        m.controls().FieldCompany->setText(QStringLiteral("Garage"));
        m.controls().FieldReference->setText(QStringLiteral("F-1"));
        m.controls().FieldDate->setEditText(Forms::displayDate(QDate(2024, 2, 1)));
        ASSERT_EQ(m.editor().editorState().InvoiceDate, QDate(2024, 2, 1));
    }
};

} // namespace

TEST_F(IntakeMainTest, TheResetListsTheFolderSortedAndSelectsALoneFile)
{
    const struct {
        bool selectFirstFile;
        QStringList files;
        int selected;
    } cases[] = {
        {false, {"one.pdf"}, 0},
        {false, {"b.pdf", "a.jpg"}, -1},
        {true, {"b.pdf", "a.jpg"}, 0},
        {true, {}, -1},
    };
    for (const auto &c : cases) {
        QDir(scan).removeRecursively();
        QDir().mkpath(scan);
        for (const QString &f : c.files)
            write(scan, f);
        m.changeSettings([&](SettingsValues &s) { s.SelectFirstFile = c.selectFirstFile; });
        m.controls().MainPage->setValue(0);
        m.intake().SubReadScanList(true);
        EXPECT_EQ(m.controls().MainPage->Value(), 2);
        QStringList sorted = c.files;
        sorted.sort();
        EXPECT_EQ(names(*list), sorted);
        EXPECT_EQ(list->ListIndex(), c.selected) << c.selectFirstFile << c.files.size();
        EXPECT_EQ(list->CheckedCount(), c.selected >= 0 ? 1 : 0);
        EXPECT_EQ(IntakeDrive::badgeCount(m), IntakeDrive::badgeCountFor(list->CheckedCount()));
        EXPECT_TRUE(m.controls().TimerScan->isActive());
        // The folder's next poll knows every listed file: none comes twice.
        m.intake().SubUpdateScanList();
        EXPECT_EQ(names(*list), sorted);
    }
}

TEST_F(IntakeMainTest, TheResetEmptiesTheFormForANewRecord)
{
    // A file listed from the scan folder, gone from it since.
    const QString old = write(scan, QStringLiteral("old.pdf"));
    m.intake().SubReadScanList(true);
    ASSERT_EQ(names(*list), QStringList{"old.pdf"});
    ASSERT_TRUE(QFile::remove(old));
    fillForm();
    m.editor().formEdited();
    // Rows reordered by hand: a file the poll finds comes last, unsorted.
    emit list->DragReorderRows(0);
    const QString early = write(scan, QStringLiteral("0.pdf"));
    m.intake().SubUpdateScanList();
    ASSERT_EQ(names(*list), (QStringList{"old.pdf", "0.pdf"}));
    ASSERT_TRUE(QFile::remove(early));
    m.intake().SubReadScanList(true);
    EXPECT_TRUE(m.controls().FieldCompany->text().isEmpty());
    EXPECT_TRUE(m.controls().FieldReference->text().isEmpty());
    EXPECT_TRUE(m.controls().FieldDate->currentText().isEmpty());
    EXPECT_FALSE(m.editor().editorState().InvoiceDate.isValid());
    EXPECT_FALSE(m.editor().editorState().RecordEdit);
    EXPECT_FALSE(m.editor().editorState().DataNotSaved);
    EXPECT_FALSE(m.editor().editorState().TypeChanged);
    EXPECT_EQ(list->ListCount(), 0);
    // The reset forgot the listed paths and the order by hand: the old file
    // is listed anew, and a later one takes its place in the sort.
    write(scan, QStringLiteral("old.pdf"));
    m.intake().SubUpdateScanList();
    EXPECT_EQ(names(*list), QStringList{"old.pdf"});
    write(scan, QStringLiteral("0.pdf"));
    m.intake().SubUpdateScanList();
    EXPECT_EQ(names(*list), (QStringList{"0.pdf", "old.pdf"}));

    // A stored record on the form, changed: the reset ends its edit too.
    ASSERT_TRUE(FormDrive::editStoredRecord(m, dir.filePath(QStringLiteral("test.kartovexdb"))));
    fillForm();
    m.editor().formEdited();
    // Another folder chosen on the form.
    QComboBox *folders = m.controls().PopupType;
    for (int i = 0; i < folders->count(); ++i) {
        if (i != folders->currentIndex() && folders->itemData(i).toString().startsWith(QStringLiteral("SelFolder|"))) {
            folders->setCurrentIndex(i);
            break;
        }
    }
    ASSERT_TRUE(m.editor().editorState().TypeChanged);
    m.intake().SubReadScanList(true);
    EXPECT_FALSE(m.editor().editorState().RecordEdit);
    EXPECT_FALSE(m.editor().editorState().DataNotSaved);
    EXPECT_FALSE(m.editor().editorState().TypeChanged);
}

TEST_F(IntakeMainTest, ThePollAppendsAndNeverMovesTheSelection)
{
    write(scan, QStringLiteral("b.pdf"));
    m.intake().SubReadScanList(true);
    ASSERT_EQ(list->ListIndex(), 0);
    write(scan, QStringLiteral("a.pdf"));
    m.intake().SubUpdateScanList();
    EXPECT_EQ(names(*list), (QStringList{"a.pdf", "b.pdf"}));
    EXPECT_EQ(list->ListIndex(), 1);
    EXPECT_EQ(ticks(*list), (QStringList{"-", "x"}));

    // A file gone from the folder keeps its row; after a reorder by hand new
    // files come at the end.
    QFile::remove(QDir(scan).filePath(QStringLiteral("b.pdf")));
    emit list->DragReorderRows(0);
    write(scan, QStringLiteral("0.pdf"));
    m.intake().SubUpdateScanList();
    EXPECT_EQ(names(*list), (QStringList{"a.pdf", "b.pdf", "0.pdf"}));

    // With nothing selected and the option on, the first ticked row is taken.
    list->setListIndex(-1);
    m.changeSettings([&](SettingsValues &s) { s.SelectFirstFile = true; });
    m.intake().SubUpdateScanList();
    EXPECT_EQ(list->ListIndex(), 1);
}

namespace {

// What the user sees of the intake list: the rows in order with their
// ticks, the selected file, the file at the top of the view.
struct ListView
{
    QStringList names;
    QMap<QString, bool> ticked;
    QString selected;
    QString top;
    bool operator==(const ListView &) const = default;
};

[[maybe_unused]] void PrintTo(const ListView &v, std::ostream *os)
{
    QStringList rows;
    for (const QString &name : v.names)
        rows << (v.ticked.value(name) ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + name;
    *os << "selected " << v.selected.toStdString() << ", top " << v.top.toStdString() << ", rows "
        << rows.join(u' ').toStdString();
}

ListView seen(const IntakeList &list)
{
    ListView v;
    v.names = names(list);
    for (int i = 0; i < list.ListCount(); ++i)
        v.ticked.insert(list.Cell(i, 0), list.CellCheck(i));
    v.selected = list.ListIndex() >= 0 ? list.Cell(list.ListIndex(), 0) : QString();
    v.top = list.RowAt(0) >= 0 ? list.Cell(list.RowAt(0), 0) : QString();
    return v;
}

} // namespace

// The poll runs every five seconds while the user works in the list: when
// the folder did not change it touches nothing, and when files came or went
// the rows that stay keep their ticks, the selection and their place on
// screen, so that the next click lands on the row the user aimed at.
TEST_F(IntakeMainTest, ThePollLeavesTheRowsThatStayWhereTheUserSeesThem)
{
    for (int i = 1; i <= 40; ++i)
        write(scan, QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
    m.intake().SubReadScanList(true);
    m.widget().resize(1096, 980);
    m.widget().show();
    QApplication::processEvents();
    ASSERT_EQ(list->ListCount(), 40);
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list must scroll";

    // The selected row is scrolled out of view; rows further down are ticked.
    list->setListIndex(1);
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    for (int i = 30; i < 40; i += 3)
        list->setCellCheck(i, true);
    const ListView before = seen(*list);
    ASSERT_NE(before.top, before.names.at(0));
    const int scrolled = bar->value();

    QAbstractItemModel *model = list->model();
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy change(list, &IntakeList::Change);
    m.intake().SubUpdateScanList();
    QApplication::processEvents();
    EXPECT_EQ(removed.count() + inserted.count() + moved.count() + reset.count(), 0) << "nothing changed in the folder";
    EXPECT_EQ(change.count(), 0);
    EXPECT_EQ(seen(*list), before);
    EXPECT_EQ(bar->value(), scrolled);

    // One file comes, sorted above every row; one goes and keeps its row.
    bar->setValue(bar->maximum() / 2);
    list->setListIndex(list->RowAt(0) + 2);
    QApplication::processEvents();
    const ListView middle = seen(*list);
    change.clear();
    ASSERT_TRUE(QFile::remove(QDir(scan).filePath(QStringLiteral("f38.pdf"))));
    write(scan, QStringLiteral("a00.pdf"));
    m.intake().SubUpdateScanList();
    QApplication::processEvents();
    ListView expected = middle;
    expected.names.prepend(QStringLiteral("a00.pdf"));
    expected.ticked.insert(QStringLiteral("a00.pdf"), false);
    EXPECT_EQ(seen(*list), expected);
    EXPECT_EQ(change.count(), 0);
}

// Each case in a window of its own: the form's page set starts unchanged.
struct PickedCase
{
    int count;
    bool ticked;
};
class IntakePickedFiles : public IntakeMainTest, public ::testing::WithParamInterface<PickedCase>
{
};

TEST_P(IntakePickedFiles, AreTickedUpToTwo)
{
    const PickedCase c = GetParam();
    m.intake().SubReadScanList(true);
    answer.clear();
    for (int i = 0; i < c.count; ++i)
        answer << write(picked, QStringLiteral("p%1-%2.pdf").arg(c.count).arg(i));
    ASSERT_FALSE(m.editor().editorState().ChangeRecordScan);
    pick();
    ASSERT_EQ(list->ListCount(), c.count);
    EXPECT_EQ(list->CheckedCount(), c.ticked ? c.count : 0) << c.count;
    EXPECT_EQ(list->Cell(list->ListIndex(), 1), answer.last()) << c.count;
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("DRAG"));
    EXPECT_TRUE(m.editor().editorState().ChangeRecordScan);
    EXPECT_EQ(IntakeDrive::badgeCount(m), IntakeDrive::badgeCountFor(list->CheckedCount())) << c.count;
    EXPECT_EQ(asked.last().kind, Dialogs::Kind::OpenFiles);
    EXPECT_TRUE(asked.last().filter.contains(QStringLiteral("*.pdf")));
}
INSTANTIATE_TEST_SUITE_P(Counts, IntakePickedFiles,
                         ::testing::Values(PickedCase{1, true}, PickedCase{2, true}, PickedCase{3, false}));

// A sound PDF picked whose text alone goes over the bounds (200,000 pages)
// is listed with its preview, and said in true words: its text could not be
// read, so it will not be found by its content. Nothing calls it locked.
TEST_F(IntakeMainTest, APickedPdfWhoseTextGoesOverTheBoundsIsListedWithItsPreviewAndTrueWords)
{
    const QByteArray jpeg = TestBytes::jpeg();
    // The real program takes a minute to meet its bounds on such a text;
    // its stand-in draws every preview and aborts at every text, as the
    // program does at its memory cap.
    StandInPrograms programs;
    const QString drawn = programs.filePath(QStringLiteral("drawn.jpg"));
    ASSERT_TRUE(TestBytes::writeFile(drawn, jpeg));
    ASSERT_TRUE(programs.add(QStringLiteral("kartovex-pdftext"),
                             PdfTextStandIn{.preview = drawn, .textOverBound = true}.script()));
    m.intake().SubReadScanList(true);
    const QString pdf = QDir::toNativeSeparators(QDir(picked).filePath(QStringLiteral("long.pdf")));
    ASSERT_TRUE(TestBytes::writeFile(pdf, TestBytes::pdf({QStringLiteral("Garage Dupont")})));
    answer = QStringList{pdf};
    pick();
    ASSERT_EQ(list->ListCount(), 1);
    EXPECT_EQ(list->Preview(0), jpeg);
    EXPECT_FALSE(DocFiles::isOverBound(pdf)) << "the view would not draw it";
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("long.pdf\n") + Languages::text(PickedFiles::Cons_TextOverBound)))
        << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(Languages::text(Languages::Cons_PreviewError))) << shown[0].toStdString();
}

// Picked files are read off the window's thread: an event posted as the
// dialog closed is handled before any of them is listed, the reading shows
// its progress at the foot of the list, and the files join the list once
// read, each with its preview and the current one with its text. A cancel
// drops the files being read.
TEST_F(IntakeMainTest, PickedFilesAreReadWhileTheWindowGoesOn)
{
    m.intake().SubReadScanList(true);
    QStringList files;
    for (const QString &name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}) {
        const QString path = QDir(picked).filePath(name);
        ASSERT_TRUE(TestBytes::writeFile(path, TestBytes::pdf({QStringLiteral("Facture ") + name, QStringLiteral("Page 2")})));
        files << QDir::toNativeSeparators(path);
    }
    int rowsWhenTheEventRan = -1;
    Dialogs::setScript([&](const Dialogs::Request &) {
        QTimer::singleShot(0, &m.widget(), [&] { rowsWhenTheEventRan = list->ListCount(); });
        return files;
    });
    const auto cancelButton = [this] { return IntakeDrive::pickCancelButton(m); };

    m.controls().ButtonAddScan->click();
    ASSERT_TRUE(cancelButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cancelButton(); }, 10000));
    EXPECT_EQ(rowsWhenTheEventRan, 0) << "the window's thread waited for the reading";
    EXPECT_EQ(names(*list), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    for (int row = 0; row < list->ListCount(); ++row)
        EXPECT_FALSE(list->Preview(row).isEmpty()) << row;
    EXPECT_EQ(list->Cell(list->ListIndex(), 1), files.last());
    EXPECT_TRUE(list->Cell(list->ListIndex(), 6).contains(QStringLiteral("facture c")))
        << list->Cell(list->ListIndex(), 6).toStdString();
    EXPECT_FALSE(cancelButton());

    files = QStringList{write(picked, QStringLiteral("late.pdf"))};
    m.controls().ButtonAddScan->click();
    ASSERT_TRUE(cancelButton());
    cancelButton()->click();
    EXPECT_FALSE(cancelButton());
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->ListCount(), 3) << "the cancelled file was listed";
}

TEST_F(IntakeMainTest, AFileAlreadyListedIsNotAddedAgain)
{
    const QString inScan = write(scan, QStringLiteral("s.pdf"));
    m.intake().SubReadScanList(true);
    const QString other = write(picked, QStringLiteral("d.pdf"));
    answer = QStringList{inScan, other, other};
    pick();
    EXPECT_EQ(names(*list), (QStringList{"d.pdf", "s.pdf"}));
    EXPECT_EQ(list->Cell(1, 2), QStringLiteral("SCAN"));
    // Both are known as listed: picked again, neither comes twice.
    answer = QStringList{inScan, other};
    pick();
    EXPECT_EQ(names(*list), (QStringList{"d.pdf", "s.pdf"}));
    // A file of another type is refused too.
    IntakeDrive::drop(&m.widget(), {write(picked, QStringLiteral("notes.txt"))});
    EXPECT_EQ(list->ListCount(), 2);
}

// A FIFO and a device named like documents, picked by hand: neither is
// listed, neither is ever opened (the opening of a FIFO waits for a writer,
// holding the window), and one message names both with the reason.
TEST_F(IntakeMainTest, APickedFifoOrDeviceIsRefusedWithoutBeingOpened)
{
    m.intake().SubReadScanList(true);
    m.controls().SwitchDataAnalysis->Value(true); // the detection reads the text of a new row
    const QString fifo = QDir(picked).filePath(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = QDir(picked).filePath(QStringLiteral("zero.pdf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString letter = write(picked, QStringLiteral("letter.pdf"));

    // A writer that does not wait gets in only while a reader holds the
    // FIFO open; getting in, it also lets a waiting reader go on.
    std::atomic<bool> done{false};
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::yield();
        }
    });
    answer = QStringList{fifo, zero, letter};
    pick();
    done = true;
    writer.join();

    EXPECT_FALSE(opened) << "the FIFO was opened";
    EXPECT_EQ(names(*list), QStringList{"letter.pdf"});
    ASSERT_EQ(shown.size(), 1);
    const QString notRegular = DocFiles::failureText({DocFiles::FileRead::NotRegular});
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Warning|")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("pipe.pdf\n") + notRegular)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("zero.pdf\n") + notRegular)) << shown[0].toStdString();

    // A drop goes through the same checks.
    shown.clear();
    IntakeDrive::drop(&m.widget(), {fifo});
    EXPECT_EQ(names(*list), QStringList{"letter.pdf"});
    EXPECT_EQ(shown.size(), 1);

    // The FIFO's path is not taken as listed: a document there later is.
    ASSERT_TRUE(QFile::remove(fifo));
    ASSERT_EQ(write(picked, QStringLiteral("pipe.pdf")), fifo);
    answer = QStringList{fifo};
    pick();
    EXPECT_EQ(names(*list), (QStringList{"letter.pdf", "pipe.pdf"}));
}

// The reset says which documents of the scan folder it passes over and why,
// each once.
TEST_F(IntakeMainTest, TheResetSaysOnceWhichDocumentsItPassesOver)
{
    const auto latin1 = [this](const QByteArray &name) {
        const int fd = ::open((QFile::encodeName(scan) + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    };
    latin1("re\xe7u.pdf");
    write(scan, QStringLiteral("a.pdf"));
    m.intake().SubReadScanList(true);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Info|")));
    EXPECT_TRUE(shown[0].contains(QString::fromUtf8("re\xef\xbf\xbdu.pdf : "))) << shown[0].toStdString();
    EXPECT_EQ(names(*list), QStringList{"a.pdf"});

    m.intake().SubReadScanList(true);
    EXPECT_EQ(shown.size(), 1);
    latin1("devis\xe9.pdf");
    m.intake().SubReadScanList(true);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QString::fromUtf8("devis\xef\xbf\xbd.pdf")));
    EXPECT_FALSE(shown[1].contains(QString::fromUtf8("re\xef\xbf\xbdu.pdf")));
}

// A hidden file of the scan folder (a scanning program writes one while it
// works) is passed over without a word.
TEST_F(IntakeMainTest, AHiddenFileOfTheScanFolderIsPassedOverSilently)
{
    write(scan, QStringLiteral(".facture.pdf"));
    write(scan, QStringLiteral("a.pdf"));
    m.controls().MainPage->setValue(0);
    m.menu().choose(&m.widget(), QStringLiteral("FichierAdd"));
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_EQ(names(*list), QStringList{"a.pdf"});
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

TEST_F(IntakeMainTest, DropsOnTheWindowResetTheAddPageFirst)
{
    write(scan, QStringLiteral("s.pdf"));
    const QString one = write(picked, QStringLiteral("one.pdf"));
    const QString two = write(picked, QStringLiteral("two.pdf"));
    m.controls().FieldCompany->setText(QStringLiteral("left over"));
    m.controls().MainPage->setValue(0);
    m.widget().setAcceptDrops(true);   // as the window opens

    // The window takes a drag of documents or of text, not of other files.
    const struct {
        QList<QUrl> urls;
        QString text;
        bool taken;
    } drags[] = {
        {{QUrl::fromLocalFile(one)}, {}, true},
        {{QUrl::fromLocalFile(write(picked, QStringLiteral("n.txt")))}, {}, false},
        {{}, QStringLiteral("Garage"), true},
    };
    for (const auto &d : drags) {
        QMimeData data;
        if (!d.urls.isEmpty())
            data.setUrls(d.urls);
        if (!d.text.isEmpty())
            data.setText(d.text);
        QDragEnterEvent enter(QPoint(400, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(&m.widget(), &enter);
        EXPECT_EQ(enter.isAccepted(), d.taken) << d.text.toStdString();
    }

    // The drop itself, as it reaches the window.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
    QDropEvent drop(QPointF(400, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(&m.widget(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_TRUE(m.controls().FieldCompany->text().isEmpty());
    EXPECT_EQ(names(*list), (QStringList{"one.pdf", "s.pdf", "two.pdf"}));
    // The lone scan-folder file was taken by the reset itself.
    EXPECT_EQ(ticks(*list), (QStringList{"x", "x", "x"}));
    EXPECT_EQ(list->Cell(list->ListIndex(), 1), two);
    EXPECT_TRUE(m.editor().editorState().DataNotSaved);

    // A drop of a listed file adds nothing but marks the form.
    m.editor().documentPageShown();
    IntakeDrive::drop(&m.widget(), {one});
    EXPECT_EQ(list->ListCount(), 3);
    EXPECT_TRUE(m.editor().editorState().DataNotSaved);
}

TEST_F(IntakeMainTest, DropsAreIgnoredWhileTheListIsDraggedOutOrWithoutAFile)
{
    m.intake().SubReadScanList(true);
    const QString one = write(picked, QStringLiteral("one.pdf"));
    m.intake().setSelfDraged(true);
    IntakeDrive::drop(&m.widget(), {one});
    emit m.controls().HTMLScan->filesDropped({one});
    EXPECT_EQ(list->ListCount(), 0);
    m.intake().setSelfDraged(false);
    IntakeDrive::drop(&m.widget(), {QString(), one});
    EXPECT_EQ(list->ListCount(), 0);

    // The document view takes files on the add page only.
    m.controls().MainPage->setValue(1);
    emit m.controls().HTMLScan->filesDropped({one});
    EXPECT_EQ(list->ListCount(), 0);
    m.controls().MainPage->setValue(2);
    emit m.controls().HTMLScan->filesDropped({one});
    EXPECT_EQ(names(*list), QStringList{"one.pdf"});
    EXPECT_TRUE(list->CellCheck(0));
}

TEST_F(IntakeMainTest, ADoubleClickMakesTheRowTheOnlyTickedOne)
{
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        list->AddRow(row(QString::fromLatin1(name)));
    list->setListIndex(1);
    emit list->DoubleClick();
    EXPECT_EQ(ticks(*list), (QStringList{"-", "x", "-"}));
    emit list->DoubleClick();
    EXPECT_EQ(ticks(*list), (QStringList{"-", "-", "-"}));
    list->setCellCheck(0, true);
    list->setCellCheck(2, true);
    ASSERT_EQ(IntakeDrive::badgeCount(m), 2);
    emit list->DoubleClick();
    EXPECT_EQ(ticks(*list), (QStringList{"-", "x", "-"}));
    // One ticked row: the badge drops its count.
    EXPECT_EQ(IntakeDrive::badgeCount(m), 0);
    // With no row selected nothing changes.
    list->setListIndex(-1);
    emit list->DoubleClick();
    EXPECT_EQ(ticks(*list), (QStringList{"-", "x", "-"}));
}

// Each change in a window of its own: the form's page set starts unchanged.
class IntakeRowChange : public IntakeMainTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(IntakeRowChange, UpdatesSaveFlagAndCount)
{
    fillForm();
    const std::function<void()> actions[] = {
        [&] { QTest::keyClick(list, Qt::Key_Space); },
        [&] { emit list->DoubleClick(); },
        [&] { emit list->ContextualMenuAction(QStringLiteral("SelectAll")); },
        [&] { emit list->ContextualMenuAction(QStringLiteral("SelectNone")); },
        [&] { emit list->ContextualMenuAction(QStringLiteral("Remove")); },
        [&] { emit list->ContextualMenuAction(QStringLiteral("Delete")); },
        [&] { emit list->DragReorderRows(0); },
        [&] { emit list->CellAction(0, 0); },
    };
    const int index = GetParam();
    list->DeleteAllRows();
    // A tick clicked in the empty list: nothing is counted.
    emit list->CellAction(0, 0);
    ASSERT_EQ(IntakeDrive::badgeCount(m), 0);
    // Two ticked rows: the badge shows a count before every change.
    list->AddRow(row(QStringLiteral("a.pdf"), QStringLiteral("SCAN"), true));
    list->AddRow(row(QStringLiteral("b.pdf")));
    list->AddRow(row(QStringLiteral("c.pdf"), QStringLiteral("DRAG"), true));
    list->setListIndex(1);
    ASSERT_EQ(IntakeDrive::badgeCount(m), 2);
    ASSERT_FALSE(m.editor().editorState().ChangeRecordScan);
    m.controls().ButtonSave->setEnabled(false);
    actions[index]();
    EXPECT_TRUE(m.editor().editorState().ChangeRecordScan) << index;
    EXPECT_EQ(IntakeDrive::badgeCount(m), IntakeDrive::badgeCountFor(list->CheckedCount())) << index;
    EXPECT_EQ(m.controls().ButtonSave->isEnabled(), list->CheckedCount() > 0) << index;
}
// Space, double click, select all, select none, remove, delete, reorder, a tick's click.
INSTANTIATE_TEST_SUITE_P(Changes, IntakeRowChange, ::testing::Range(0, 8));

TEST_F(IntakeMainTest, ATickOfALoneRowIsNoChangeOfPages)
{
    list->AddRow(row(QStringLiteral("a.pdf")));
    list->setCellCheck(0, true);
    emit list->CellAction(0, 0);
    EXPECT_FALSE(m.editor().editorState().ChangeRecordScan);
    EXPECT_EQ(list->CheckedCount(), 1);
    EXPECT_EQ(IntakeDrive::badgeCount(m), IntakeDrive::badgeCountFor(1));
}

TEST_F(IntakeMainTest, TheMenusDeleteMovesTheFileToTheTrash)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    const QString file = write(scan, QStringLiteral("s.pdf"));
    m.changeSettings([&](SettingsValues &s) { s.DelFilesInScanFolder = false; });
    m.intake().SubReadScanList(true);
    list->setListIndex(0);
    emit list->ContextualMenuAction(QStringLiteral("Delete"));
    qputenv("HOME", home);
    EXPECT_EQ(list->ListCount(), 0);
    EXPECT_FALSE(QFile::exists(file));
    QDirIterator it(dir.path(), {QStringLiteral("s.pdf")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    EXPECT_TRUE(it.next().contains(QStringLiteral("/Trash/files/")));
}

TEST_F(IntakeMainTest, ARemovedDropStaysKnownUntilTheReset)
{
    m.intake().SubReadScanList(true);
    const QString dropped = write(picked, QStringLiteral("d.pdf"));
    IntakeDrive::drop(&m.widget(), {dropped});
    emit list->ContextualMenuAction(QStringLiteral("Remove"));
    EXPECT_EQ(list->ListCount(), 0);
    EXPECT_TRUE(QFile::exists(dropped));
    IntakeDrive::drop(&m.widget(), {dropped});
    EXPECT_EQ(list->ListCount(), 0);
    m.intake().SubReadScanList(true);
    IntakeDrive::drop(&m.widget(), {dropped});
    EXPECT_EQ(list->ListCount(), 1);
}

TEST_F(IntakeMainTest, TheHoverShowsARowsPreviewMadeOnce)
{
    m.intake().SubReadScanList(true);
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"}) {
        IntakeRow r = row(QString::fromLatin1(name));
        r.path = write(picked, r.name);
        list->AddRow(r);
    }
    list->setListIndex(0);
    // The pointer leaves the list: the panel shows the selected row.
    emit list->MouseExit();
    EXPECT_EQ(list->MouseOverListScan(), 0);
    emit list->MouseMove(100, 2 * IntakeList::RowHeight + 4);
    EXPECT_EQ(list->MouseOverListScan(), 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list->Preview(2).isEmpty(); }, 10000));
    EXPECT_FALSE(m.controls().BVPreview1->PicPreview().isNull());
    EXPECT_TRUE(list->Preview(1).isEmpty());
    // Below the last row the selected row comes back.
    emit list->MouseMove(100, 10 * IntakeList::RowHeight);
    EXPECT_EQ(list->MouseOverListScan(), 0);
    list->setListIndex(-1);
    emit list->MouseExit();
    EXPECT_EQ(list->MouseOverListScan(), -1);
}

// A row's preview made once the add page was left is kept with its row but
// not shown: the list page's panel shows the list's record.
TEST_F(IntakeMainTest, APreviewMadeAfterTheAddPageWasLeftIsNotShown)
{
    m.intake().SubReadScanList(true);
    ASSERT_EQ(m.controls().MainPage->Value(), 2);
    IntakeRow r = row(QStringLiteral("a.pdf"));
    r.path = write(picked, r.name);
    list->AddRow(r);
    list->setListIndex(0);
    // The pointer leaves the list: the panel shows the selected row.
    emit list->MouseExit();
    // Left before the preview can come: it arrives through the event loop.
    m.shell().changePage(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list->Preview(0).isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.controls().BVPreview1->PicPreview().isNull());

    // On the add page it shows.
    m.intake().SubReadScanList(true);
    list->AddRow(r);
    list->setListIndex(0);
    // The pointer leaves the list: the panel shows the selected row.
    emit list->MouseExit();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m.controls().BVPreview1->PicPreview().isNull(); }, 10000));
}

namespace {

long peakKilobytes()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

// The text programs this process started that still run.
int programsRunning()
{
    int running = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> after = line.mid(close + 2).split(' ');
        if (line.contains("(kartovex-pdftex") && after.size() > 1 && after.at(1) == self.toLatin1())
            ++running;
    }
    return running;
}

} // namespace

// A bomb put in the scan folder and listed by the poll, shown as the row's
// preview: it is drawn by the text program off the window's thread, which
// keeps answering; this process's memory does not grow with it; the
// placeholder arrives, is kept with the row and shown, and the file is
// marked over the bounds.
TEST_F(IntakeMainTest, ABombsRowPreviewIsMadeOutOfProcessWhileTheWindowAnswers)
{
    // The real program draws the bomb for half a minute up to its memory
    // cap; its stand-in draws until the test opens the gate, then aborts as
    // the program does there.
    StandInPrograms programs;
    const QString drawn = programs.filePath(QStringLiteral("drawn.jpg"));
    ASSERT_TRUE(TestBytes::writeFile(drawn, TestBytes::jpeg()));
    const QString gate = programs.filePath(QStringLiteral("gate"));
    ASSERT_TRUE(programs.add(QStringLiteral("kartovex-pdftext"),
                             PdfTextStandIn{.preview = drawn, .overBound = "/X Do", .gate = gate}.script()));
    m.intake().SubReadScanList(true);
    const QString bomb = QDir::toNativeSeparators(QDir(scan).filePath(QStringLiteral("bombe.pdf")));
    ASSERT_TRUE(TestBytes::writeFile(bomb, TestBytes::pdfBomb(7)));
    const long before = peakKilobytes();
    int served = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (list->ListCount() == 1 && list->Preview(0).isEmpty())
            ++served;
    });
    tick.start();
    QMetaObject::invokeMethod(m.controls().TimerScan, "timeout", Qt::DirectConnection);
    ASSERT_EQ(list->ListCount(), 1);
    ASSERT_EQ(list->ListIndex(), 0);
    EXPECT_TRUE(list->Preview(0).isEmpty()) << "the preview was made on the window's thread";
    EXPECT_TRUE(m.controls().BVPreview1->PicPreview().isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return served > 10; }, 20000)) << "the window's thread waited for the preview";
    ASSERT_TRUE(TestBytes::writeFile(gate, {}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list->Preview(0).isEmpty(); }, 20000));
    tick.stop();
    EXPECT_EQ(list->Preview(0), DocFiles::placeholderPng());
    EXPECT_EQ(m.controls().BVPreview1->PicPreview().size(), QSize(DocFiles::PreviewWidth, DocFiles::PreviewHeight));
    EXPECT_TRUE(DocFiles::isOverBound(bomb));
    EXPECT_LT(peakKilobytes() - before, 200 * 1024) << "the bomb was drawn in this process";
}

// A newer row shown while a row's preview is read ends that reading (its
// program is ended at once): the newer row's preview arrives and is shown,
// the older row keeps none and is not taken for over the bounds.
TEST_F(IntakeMainTest, ANewerRowEndsTheReadingOfTheRowShownBefore)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitized build cannot cap the program's address space";
#endif
    m.intake().SubReadScanList(true);
    const QString bomb = QDir::toNativeSeparators(QDir(picked).filePath(QStringLiteral("a-bombe.pdf")));
    const QString letter = QDir::toNativeSeparators(QDir(picked).filePath(QStringLiteral("b-lettre.png")));
    ASSERT_TRUE(TestBytes::writeFile(bomb, TestBytes::pdfBomb(8)));
    ASSERT_TRUE(TestBytes::writeFile(letter, TestBytes::picture({.size = {40, 30}, .fill = Qt::red, .format = "PNG"})));
    for (const QString &path : {bomb, letter}) {
        IntakeRow r = row(QFileInfo(path).fileName());
        r.path = path;
        list->AddRow(r);
    }
    list->setListIndex(0);
    // The pointer leaves the list: the panel shows the selected row.
    emit list->MouseExit();
    ASSERT_TRUE(QTest::qWaitFor([] { return programsRunning() == 1; }, 10000));
    emit list->MouseMove(100, IntakeList::RowHeight + 4);
    ASSERT_EQ(list->MouseOverListScan(), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list->Preview(1).isEmpty(); }, 10000));
    const QImage shown = m.controls().BVPreview1->PicPreview();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(shown.pixelColor(shown.width() / 2, shown.height() / 2).red(), 200);
    // Left to run, the bomb's program would end at the bounds and the file
    // be marked over them.
    ASSERT_TRUE(QTest::qWaitFor([] { return programsRunning() == 0; }, 30000));
    EXPECT_FALSE(DocFiles::isOverBound(bomb)) << "the older reading went on";
    EXPECT_TRUE(list->Preview(0).isEmpty());
}

TEST_F(IntakeMainTest, TheScannerButtonStartsTheProgramByItsPath)
{
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString program = dir.filePath(QStringLiteral("scan 'app' $x.sh"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"" + QFile::encodeName(marker) + "\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m.changeSettings([&](SettingsValues &s) { s.ScanAppPath = program; });
    m.controls().ButtonOpenScan->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
}

TEST_F(IntakeMainTest, TheHelpNamesTheUsersCaptions)
{
    // The captions of an open archive.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("test.kartovexdb"));
    ASSERT_TRUE(ArchiveBuilder().write(file));
    TestSql::setFile(m.session().connection(), file);
    ASSERT_TRUE(TestSql::connect(m.session().connection()));
    useCaptions(m, {{Labels::Company, QStringLiteral("Fournisseur")}, {Labels::Category, QStringLiteral("Catégorie")}});
    m.controls().ButtonOCRHelp->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().count(QStringLiteral("Fournisseur")), 4);
    EXPECT_EQ(shown.first().count(QStringLiteral("Catégorie")), 1);
    EXPECT_FALSE(shown.first().contains(QStringLiteral("$$")));
}

TEST_F(IntakeMainTest, ShowOcrShowsTheRowsText)
{
    list->AddRow(row(QStringLiteral("a.pdf")));
    list->setCell(0, 6, QStringLiteral("texte extrait"));
    list->setListIndex(0);
    emit list->ContextualMenuAction(QStringLiteral("ShowOCR"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("InfoOCR|") + Languages::text(Languages::Cons_ShowOCRdata)
                                 + QStringLiteral("|texte extrait")});
}

TEST_F(IntakeMainTest, Screenshot)
{
    m.intake().SubReadScanList(true);
    const char *files[] = {"Facture garage 2024-03.pdf", "Quittance loyer.jpg", "Bon de garantie four.pdf",
                           "Contrat assurance auto.pdf", "Relevé banque mars.png"};
    QStringList dropped;
    for (const char *name : files)
        dropped << write(picked, QString::fromUtf8(name));
    ASSERT_TRUE(IntakeDrive::drop(&m.widget(), dropped));
    for (int i = 0; i < list->ListCount(); ++i)
        list->setCellCheck(i, false);
    list->setCellCheck(0, true);
    list->setCellCheck(2, true);
    list->setCellCheck(3, true);
    list->setListIndex(2);
    list->setMouseOverListScan(4);
    // A tick clicked: the ticks are counted.
    emit list->CellAction(0, 0);
    m.widget().resize(1096, 980);
    m.widget().show();
    m.widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    const QImage shot = m.controls().RoundRectangleScanFiles->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    TestWait::keepShot(shot, QStringLiteral("intake_list.png"));
    EXPECT_EQ(IntakeDrive::badgeCount(m), 3);
    // The selected row in the selection blue, the hovered one marked, a
    // plain one on the list's ground.
    const qreal dpr = shot.devicePixelRatio();
    const auto rowColour = [&](int row) {
        const QPoint at = list->viewport()->mapTo(m.controls().RoundRectangleScanFiles, QPoint(200, row * IntakeList::RowHeight + 9));
        return shot.pixelColor(int(at.x() * dpr), int(at.y() * dpr));
    };
    EXPECT_EQ(rowColour(2), QColor(56, 116, 216));
    EXPECT_NE(rowColour(4), rowColour(1)) << "the hover mark";
    EXPECT_NE(rowColour(1), rowColour(2));
}

namespace {

// A main window on a temporary archive holding a three-page record (1) and
// two one-page records (2, 3); messages are answered "yes".
class IntakeBadge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ArchiveRecord three;
        three.name = QStringLiteral("Trois");
        three.pages = {pdfPage(QStringLiteral("a")), pdfPage(QStringLiteral("b")), pdfPage(QStringLiteral("c"))};
        ArchiveRecord one;
        one.name = QStringLiteral("Un");
        one.pages = {pdfPage(QStringLiteral("un"))};
        ArchiveRecord other = one;
        other.name = QStringLiteral("Deux");
        ASSERT_EQ(a.add({three, one, other}), QVector<qint64>({1, 2, 3}));
        savedCaches = App::CachesPath;
        App::CachesPath = a.dir.filePath(QStringLiteral("caches"));
        ASSERT_TRUE(QDir().mkpath(App::CachesPath));
        TestSql::setFile(m.session().connection(), a.path);
        ASSERT_TRUE(TestSql::connect(m.session().connection()));
    }
    void TearDown() override
    {
        App::CachesPath = savedCaches;
    }

    TempArchive a;
    QString savedCaches;
    MessageLog messages;
    TestWindow m;
};

} // namespace

// The badge beside the intake list counts its ticked rows however the list
// was filled: by the editor too, after a cancelled edit and a merge.
TEST_F(IntakeBadge, CountsTheTickedPagesAfterACancelledEditAndAMerge)
{
    m.editor().SubRecordEdit(QStringLiteral("1"));
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    ASSERT_EQ(IntakeDrive::intakeList(m).CheckedCount(), 3);
    EXPECT_EQ(IntakeDrive::badgeCount(m), 3);
    emit m.controls().ButtonCancel->clicked();

    for (const char *id : {"2", "3"}) {
        m.controls().BVListItems->AddRow(QStringLiteral("IN"));
        const qint64 row = m.controls().BVListItems->LastIndex();
        m.controls().BVListItems->setCell(row, DocRow::CellID, QString::fromLatin1(id));
        m.controls().BVListItems->setSelected(row, true);
    }
    m.docList().SubGroupItems();
    // The merge is tried off the window's thread before the editor opens.
    ASSERT_TRUE(waitForForm(m));
    ASSERT_TRUE(m.editor().RecordGroup());
    ASSERT_EQ(IntakeDrive::intakeList(m).ListCount(), 2);
    EXPECT_EQ(IntakeDrive::intakeList(m).CheckedCount(), 2);
    EXPECT_EQ(IntakeDrive::badgeCount(m), 2);
    // A tick taken off by code is counted as well: one ticked shows no count.
    m.controls().ListScan->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(IntakeDrive::badgeCount(m), 0);
}
