#pragma once

#include <QSet>
#include <QTimer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

#include "kit/dialogowner.h"
#include "platform/result.h"

class EditorController;
class ReadWorker;
#include "editor/tagruns.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The floating tag window: every tag of the open archive as a checklist for
// the records selected in the document list (a tag is checked when all of
// them carry it, unchecked when none does, mixed when some do), new names
// added with "+", a tag deleted everywhere from a row's context menu, and
// Apply adding each tag set to checked to every selected record and
// removing each tag set to unchecked, every other tag of a record left as
// it is. Nothing is written before Apply; any refresh (a change of
// the selection, a reload of the list, the archive session's news of the
// tag names or of a record it shows) drops the pending checks and rows.
// The selected records' tags are read off the window's thread; until they
// are in, the window shows no rows and both buttons are off.
// One instance, made on first use and made anew after it was closed.
// Escape and Ctrl+W close it like its close button, but not while it holds
// checks or rows not applied yet. While the tag names are read again after
// a change it shows no rows and both buttons are off, until they are in.
class WinTags : public Owned<QWidget>
{
    Q_OBJECT

public:
    // Shows the window (made when none is open) or brings it to the front.
    static WinTags *Open(EditorController &main);

    QLabel *Label1 = nullptr;
    QTreeWidget *ListTags = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QLabel *LabelAdd = nullptr;
    QPushButton *ButtonApply = nullptr;

    // Empties the checklist and turns both buttons off at once; rebuilds it
    // for the selection and sets both buttons once the selection has
    // settled (the list's rows are in) and the selected records' tags are
    // read.
    void SubRefresh();
    // A read of the selected records' tags waits or is under way.
    bool reading() const;
    void ButtonApply_Action();
    void ButtonAdd_Action();
    // A click on row r: a plain click turns its check (TagRuns::nextCheck),
    // a contextual one offers to delete the tag; a click below the rows
    // does nothing.
    void ListTags_CellClick(int row, bool contextual);
    // The end of the in-place edit of row r's name.
    void ListTags_CellLostFocus(int row);

    // Row access: the name (cell 1) and the state (cell 2: "1" checked,
    // "0" unchecked, "2" mixed), and the state the last refresh showed.
    int rowCount() const;
    QString rowName(int row) const;
    bool rowChecked(int row) const;
    TagRuns::Check rowCheck(int row) const;
    TagRuns::Check firstCheck(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WinTags(EditorController &main);
    ~WinTags() override;
    // What a read of the selected records brings: the rows' states for the
    // keys asked, the records it read; or the read's failure.
    struct Shown
    {
        QVector<TagRuns::Check> states;
        std::shared_ptr<const QSet<qint64>> ids;
        Error failure;
    };
    // Reads what the selected records carry, once the list's rows are in.
    void readSelection();
    // The checklist for the keys `keys`, from what the records carry.
    void showCarried(const QStringList &keys, Shown shown);
    QTreeWidgetItem *addRow(const QString &name, TagRuns::Check first, TagRuns::Check check);
    void setCheck(QTreeWidgetItem *item, TagRuns::Check check);
    // Rows added or checks changed since the last refresh.
    bool holdsChanges() const;

    EditorController &m;
    int m_editedRow = -1;
    int m_shownRows = 0;                          // the rows the last refresh showed
    std::shared_ptr<const QSet<qint64>> m_shownIds; // the records it read
    std::unique_ptr<ReadWorker> m_reads;
    QTimer m_settle; // a refresh waits for the selection to settle
};
