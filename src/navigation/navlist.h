#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

#include "archive/sqlcondition.h"
#include "navigation/navrows.h"

class QPainter;
class QTreeWidget;
class QTreeWidgetItem;

// The navigation behaviour of the sidebar's tree (WindowControls::ListDB): rows kept
// as NavigationRow cells and addressed by their flat index (top-level rows
// and the sub-rows of expanded rows, top to bottom), its own drawing of every
// row with picture, caption, count badge and the two markers, the disclosure
// triangle, clicks, double clicks, keys, expansion (sub-rows live only while
// their row is expanded) and the in-place edit of a caption.
//
// The navigation list attaches itself to the plain tree the window makes;
// the tree keeps it as a child. What the events do is the host's: the
// handlers below are called on the main thread.
class NavList : public QObject
{
    Q_OBJECT

public:
    // Attaches to `tree` once; later calls return the same object.
    static NavList *attach(QTreeWidget *tree);

    QTreeWidget *tree() const { return m_tree; }

    // Rows by flat index; an index out of range reads "" and writes nothing.
    int rowCount() const;
    QString cell(int row, int cell) const;
    void setCell(int row, int cell, const QString &text);
    SqlCondition condition(int row) const;
    // A row at the end of the first level; returns its index.
    int addRow(const NavRows::Row &row);
    // A sub-row as the last child of the row `parent`; returns its index.
    int addChildRow(int parent, const NavRows::Row &row);
    void removeAllRows();
    // Removes the sub-rows of `row` without running a handler: the row
    // stays open, for sub-rows added again at once.
    void removeChildRows(int row);
    // Moves the first-level row `row`, with its sub-rows, its cells and its
    // open state, to the place `place` of the first level, without running a
    // handler; the selected row stays selected.
    void moveFirstLevel(int row, int place);
    // The vertical scroll position of the list, in its own units.
    int scrollTop() const;
    void setScrollTop(int top);
    // Depth of a row: 0 first level, 1 sub-row.
    int depth(int row) const;
    // The row a sub-row lies under; -1 for a first-level row.
    int parentRow(int row) const;
    bool expandable(int row) const;
    bool expanded(int row) const;
    // Opening or closing a row runs the expand or collapse handler, as a click
    // on its triangle does; a row without triangle does nothing.
    void setExpanded(int row, bool open);
    // -1 clears the selection. A change runs the change handler.
    int selectedRow() const;
    void setSelectedRow(int row);
    // First row, from the top, whose cell holds `text` (ignoring case); -1 when none.
    int findRow(int cell, const QString &text) const;
    // Opens the in-place editor on the row's caption, with the keyboard
    // focus; its end runs the cell-action handler.
    void editCaption(int row);
    // The open caption editor; null when none is open.
    QWidget *captionEditor() const;
    // Repaints every row.
    void refresh();

    // Where a row's caption place is: x moves right with the depth and
    // leaves room for the triangle; y is the baseline.
    static int textX(int depth) { return 12 + 12 * depth; }
    static int baseline() { return 15; }

    // The count badge for a count text of width w: width B and the text's offset o.
    struct Badge
    {
        int width = 0;
        int textOffset = 0;
    };
    static Badge badge(double textWidth);
    // Whether a count text shows a badge (its leading number above 0).
    static bool hasCount(const QString &count);

    // What the host does with the list's events.
    struct Handlers
    {
        std::function<void(int row, bool contextual)> cellClick;
        std::function<void()> doubleClick;
        std::function<void(int row)> expandRow;
        // Called while the sub-rows are still there; they go right after.
        std::function<void(int row)> collapseRow;
        std::function<void()> change;
        std::function<void(const QString &key)> keyDown;
        std::function<void(int row, int column)> cellAction;
        // The folder icon of a code (a null image when it is no folder's).
        std::function<QImage(const QString &code)> folderIcon;
    };
    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    bool hasHandlers() const { return bool(m_handlers.cellClick); }

    // Draws one row into a cell of width x 20 (used by the tree's delegate).
    void paintRow(QPainter &painter, int row, int width, int height) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NavList(QTreeWidget *tree);
    QTreeWidgetItem *item(int row) const;
    void openCaptionEditor(int row);
    int rowOf(const QTreeWidgetItem *item) const;
    QVector<QTreeWidgetItem *> items() const;
    void fillItem(QTreeWidgetItem *item, const NavRows::Row &row) const;
    void paintBackground(QPainter &painter, int row, int width, int height) const;
    void paintEmptyArea(QPainter &painter) const;
    bool activeLook() const;
    QImage pictureOf(const QString &code, const QString &count) const;

    QTreeWidget *m_tree;
    // The watched widgets, kept as plain widgets: the filter still sees their
    // events while the tree is being undone, when it is no longer a tree.
    QObject *m_treeObject;
    QObject *m_viewport;
    Handlers m_handlers;
    // The rows in flat order, made again after any change of the tree's rows.
    mutable QVector<QTreeWidgetItem *> m_items;
    mutable bool m_itemsValid = false;
};
