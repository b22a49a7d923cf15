#include <QString>

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "archive/archiveport.h"
#include "common/testwindow.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "doclist/doclistport.h"
#include "editor/editorcontroller.h"
#include "editor/editorport.h"
#include "intake/intakecontroller.h"
#include "intake/intakelist.h"
#include "intake/intakeport.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navigationport.h"
#include "navigation/navlist.h"
#include "kit/windowshell.h"
#include "output/outputcontroller.h"
#include "output/outputport.h"
#include "preferences/preferencescontroller.h"
#include "preferences/preferencesport.h"
#include "search/searchcontroller.h"
#include "search/searchport.h"
#include "sync/synccontroller.h"
#include "sync/syncport.h"
#include "viewer/viewercontroller.h"
#include "viewer/viewerport.h"

namespace {

// A getter that hands out its value, or a reference that cannot change it.
template <typename R>
constexpr bool readOnly = !std::is_reference_v<R> || std::is_const_v<std::remove_reference_t<R>>;

#define READ_ONLY(Class, getter)                                                                                \
    static_assert(readOnly<decltype(std::declval<Class &>().getter())>, #Class "::" #getter " hands out its state")

// Another controller, or the window, changes a controller's state only by a
// call on it: what the controllers and their ports hand out is to read. The
// build of these tests fails where one hands out something to change.
static_assert(std::is_const_v<std::remove_pointer_t<decltype(std::declval<IntakePort &>().scanList())>>);
static_assert(std::is_const_v<std::remove_pointer_t<decltype(std::declval<NavigationPort &>().navigationList())>>);
static_assert(std::is_const_v<std::remove_pointer_t<decltype(std::declval<DocListPort &>().documentList())>>);
READ_ONLY(AppController, FirstRun);
READ_ONLY(AppController, TimerOpen);
READ_ONLY(DocListController, DefaultCurrency);
READ_ONLY(DocListController, CurrencyTotal);
READ_ONLY(DocListController, CurrencySel);
READ_ONLY(DocListController, UserItemsSort);
READ_ONLY(DocListController, Var_Company);
READ_ONLY(DocListController, Var_Reference);
READ_ONLY(DocListController, Var_Category);
READ_ONLY(DocListController, Var_Date);
READ_ONLY(DocListController, Var_Date2);
READ_ONLY(EditorController, dateSep);
READ_ONLY(EditorController, DocType);
READ_ONLY(EditorController, RecordEdit);
READ_ONLY(EditorController, RecordID);
READ_ONLY(EditorController, RecordGroup);
READ_ONLY(EditorController, RecordGroupPlan);
READ_ONLY(EditorController, ChangeRecordScan);
READ_ONLY(EditorController, DataNotSaved);
READ_ONLY(EditorController, TypeChanged);
READ_ONLY(EditorController, InvoiceDate);
READ_ONLY(EditorController, Var_Tags);
READ_ONLY(EditorController, editorState);
READ_ONLY(EditorController, LastSelectedScan);
READ_ONLY(IntakeController, DicScanPath);
READ_ONLY(IntakeController, ThreadIndexMax);
READ_ONLY(IntakeController, ThreadIndexValue);
READ_ONLY(IntakeController, NoMsg);
READ_ONLY(IntakeController, SelfDraged);
READ_ONLY(IntakeController, intakeState);
READ_ONLY(NavigationController, Var_Book);
READ_ONLY(NavigationController, Var_Option);
READ_ONLY(NavigationController, Var_Total);

// Each setting belongs to one folder, which holds its part of the settings
// and alone changes it: the window and the ports hand out a copy of their
// owner's part, and no controller is handed the whole settings to change.
template <typename Port, typename Part>
constexpr bool handsItsPart = std::is_same_v<decltype(std::declval<const Port &>().settings()), Part>;
static_assert(handsItsPart<WindowShell, ShellSettings>);
static_assert(handsItsPart<ArchivePort, ArchiveSettings>);
static_assert(handsItsPart<DocListPort, DocListSettings>);
static_assert(handsItsPart<EditorPort, EditorSettings>);
static_assert(handsItsPart<ViewerPort, ViewerSettings>);
static_assert(handsItsPart<SearchPort, SearchSettings>);
static_assert(handsItsPart<OutputPort, OutputSettings>);
static_assert(handsItsPart<SyncPort, SyncSettings>);
static_assert(handsItsPart<PreferencesPort, PreferencesSettings>);
template <typename C>
concept SharesTheSettings = requires(C &c) { c.settings.LastOpenDB; };
static_assert(!SharesTheSettings<WindowController>);
static_assert(!SharesTheSettings<AppController>);

// Each controller is handed the controls of its own folder and no others: a
// controller that names another folder's control does not build, and these
// fail where a controller is handed more (the whole window's, or another
// folder's part). Another folder's controls are reached through its port.
template <typename C>
concept HasControls = requires(C &c) { c.ui; };
template <typename C, typename Controls>
constexpr bool ownsOnly = std::is_same_v<decltype(std::declval<C &>().ui), Controls &>
                          && !std::is_base_of_v<WindowControls, Controls>
                          && std::is_base_of_v<Controls, WindowControls>;
static_assert(ownsOnly<ArchiveController, ArchiveControls>);
static_assert(ownsOnly<DocListController, DocListControls>);
static_assert(ownsOnly<EditorController, EditorControls>);
static_assert(ownsOnly<IntakeController, IntakeControls>);
static_assert(ownsOnly<NavigationController, NavigationControls>);
static_assert(ownsOnly<OutputController, OutputControls>);
static_assert(ownsOnly<SearchController, SearchControls>);
static_assert(ownsOnly<ViewerController, ViewerControls>);
static_assert(!HasControls<AppController>);
static_assert(!HasControls<PreferencesController>);
static_assert(!HasControls<SyncController>);

// The company detection's text joins its file's row wherever the row is,
// and never replaces a text the row holds.
TEST(Ownership, AReadTextJoinsOnlyItsRowWithoutAText)
{
    TestWindow m;
    IntakePort &intake = m.intake();
    IntakeRow bare;
    bare.name = QStringLiteral("a.pdf");
    bare.path = QStringLiteral("/scan/a.pdf");
    IntakeRow read = bare;
    read.name = QStringLiteral("b.pdf");
    read.path = QStringLiteral("/scan/b.pdf");
    read.text = QStringLiteral("kept");
    intake.SubAddScanRow(read);
    intake.SubAddScanRow(bare);
    ASSERT_EQ(intake.scanList()->ListCount(), 2);
    intake.SubKeepScanText(bare.path, QStringLiteral("Garage du Lac"));
    intake.SubKeepScanText(read.path, QStringLiteral("replaced"));
    EXPECT_EQ(intake.scanList()->Cell(1, 6), QStringLiteral("Garage du Lac"));
    EXPECT_EQ(intake.scanList()->Cell(0, 6), QStringLiteral("kept"));
}

} // namespace
