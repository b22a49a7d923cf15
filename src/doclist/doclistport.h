#pragma once

#include <QMainWindow>
#include <QMap>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>

#include <QColor>
#include <QDate>

#include "app/settings.h"
#include "archive/tagdictionary.h"
#include "platform/result.h"

class ArchiveSession;
class Database;
class QTimer;
// State that only one folder's share of Main uses, declared in that folder.
struct DocListState;
struct EditorState;
struct IntakeState;
struct NavigationState;
struct ViewerState;
namespace IndexRebuild { struct Rebuilt; }
namespace ListQuery { class RowReader; struct BatchRead; struct Input; }
namespace NavCounts { class Cache; }
class ReadWorker;

// Controls of the main window (mainwindow group below).
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;
class QTreeWidget;
class Anchors;
class BVCalender;
class BVListBox;
class BVSearchField;
class BVSwitch;
class Button;
class MenuButton;
class MenuSplitter;
class RetinaCanvas;
class Splitter;
class VSplit;
class Canvas;
class DocView;
class PagePanel;
class RoundRectangle;
class BVEditLabel;
class BVInfoList;
class BVPreview;
class BVRename;
class BVSearchResult;
class BVTags;

// What the other parts of the window ask of the doclist controller.
class DocListPort
{
public:
    virtual QString &DefaultCurrency() = 0;  // the first code of the currency pop-up
    virtual QMap<QString, double> &CurrencyTotal() = 0;  // doclist: currency -> sum of the listed records
    virtual QMap<QString, double> &CurrencySel() = 0;  // doclist: currency -> sum of the selected records
    // Reloads the list: the ordered IDs of the records to show and the
    // first page are read on ListReads, off the window's thread, and shown
    // when they arrive (a newer reload stops an older one, whose rows are
    // never shown); the rest comes by TimerUpdateSearch in batches.
    virtual void SubReadItem() = 0;
    // The record whose save the editor is announcing, -1 otherwise.
    virtual qint64 &OwnSave() = 0;
    // Runs `step` once the newest reload's first page is shown; at once when
    // no reload is on its way.
    virtual void afterListShown(std::function<void()> step) = 0;
    virtual QString &UserItemsSort() = 0;  // ORDER BY of the last heading click; "": the default sort
    virtual QString &Var_Company() = 0;  // the five field captions of the open archive
    virtual QString &Var_Reference() = 0;
    virtual QString &Var_Category() = 0;
    virtual QString &Var_Date() = 0;
    virtual QString &Var_Date2() = 0;
    // Totals line, currency pop-over and the currency pop-up's codes.
    virtual void SubCurrencyTotal() = 0;
    virtual void PopupCurrency_Change() = 0;
    // After an archive opened: currencies, headings, captions, hidden columns.
    virtual void SubInit() = 0;
    virtual void SubDBSaveLabel() = 0;
    // Display modes: place 0..2 the modes, 3 the document page, -1 none.
    virtual void SubSelectView(int place) = 0;

protected:
    ~DocListPort() = default;
};
