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

// What the other parts of the window ask of the viewer controller.
class ViewerPort
{
public:
    // The page of the selected record shown (from 1) and its page count: 0
    // until the preview panel has counted the record's pages.
    virtual qint64 &ActualPage() = 0;
    virtual qint64 &TotalPage() = 0;
    // Shows page ActualPage of the record `id` (cell 20) on the document page.
    virtual void SubReadView(const QString &id) = 0;
    virtual void SubClearScanView() = 0;
    // Shows the selected intake file on the add page.
    virtual void SubReadScanView() = 0;
    // Fills the preview panel with the selected record (page ActualPage).
    virtual void SubReadPreview() = 0;
    // Writes every page of the record `id` into the caches folder and opens
    // each in its default application.
    virtual void SubOpenInPreview(const QString &id) = 0;

protected:
    ~ViewerPort() = default;
};
