#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QTreeWidget>
#include <QVector>

#include "intake/intakerow.h"
#include "kit/menumodel.h"

class QMenu;
class QPainter;

// The intake list of the add page: the files waiting to become the pages of
// the record on the form. A flat list without header; only the file name
// (cell 0, with its check box) shows, the other cells of an IntakeRow ride
// along as hidden columns (the cached preview as data of column 8).
//
// It paints its rows itself (grey, a rounded blue mark on the selected row,
// a pale one on the hover row), ticks a row by a click on its check box or by
// Space, reorders rows when one is dragged inside it, and tells its host what
// happened through the signals below. Rows never leave it by dragging.
class IntakeList : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 18;
    static constexpr int CheckAreaWidth = 20;
    static constexpr int PreviewColumn = 8;

    explicit IntakeList(QWidget *parent = nullptr);

    int ListCount() const;
    // The selected row, -1 for none. Setting it from code raises Change as a
    // click does; -1 leaves no row selected.
    int ListIndex() const;
    void setListIndex(int row);

    void AddRow(const IntakeRow &row);
    void RemoveRow(int row);
    void DeleteAllRows();
    IntakeRow Row(int row) const;
    QVector<IntakeRow> Rows() const;
    QString Cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // A tick set from code raises nothing.
    bool CellCheck(int row) const;
    void setCellCheck(int row, bool checked);
    int CheckedCount() const;
    QByteArray Preview(int row) const;
    void setPreview(int row, const QByteArray &bytes);

    // Puts the rows in the order of their texts in `column` (ignoring case,
    // the pages of the record being edited first, in their own order;
    // equal texts keeping their order); the selection and the ticks move
    // with their rows and no Change is raised.
    void SortRows(int column, bool descending);
    // Moves a row to another place; the selection stays on the moved row.
    void MoveRow(int from, int to);

    // The row at a height in the list (y from its top edge); -1 above the
    // first row or below the last one.
    int RowAt(int y) const;

    // The list's own enabled state for its host: while it is off, a change
    // of the selection made by moving rows around sets nothing off. It does
    // not take the keyboard focus away, as disabling the widget would.
    bool listEnabled() const { return m_listEnabled; }
    void setListEnabled(bool enabled) { m_listEnabled = enabled; }

    // The row whose picture the preview panel shows (-1 none); it carries
    // the hover mark unless it is the selected row.
    qint64 MouseOverListScan() const { return m_mouseOver; }
    void setMouseOverListScan(qint64 row);

    // The context menu of a row, from its source (cell 2) and extracted text (cell 6):
    // "Delete" for a scan-folder file, else "Remove"; "-"; "SelectAll";
    // "SelectNone"; and "-" with "ShowOCR" when the text is not empty.
    static QVector<MenuModel::Entry> menuEntries(const QString &source, const QString &text);

    // How one row is drawn.
    struct RowLook
    {
        QString name;
        bool checked = false;
        bool selected = false;
        bool hovered = false;     // the hover row, not the selected one
        bool windowActive = true;
    };
    // Paints a row into `rect` (the row's whole width, 18 high): the grey
    // background, the mark, the check box on the left 20 points, the name.
    static void paintRow(QPainter &painter, const QRect &rect, const RowLook &look, const QWidget *styleSource);
    // The badge beside the list: the import picture in the folder's colour
    // and, from two ticked files on, their count in a red pill.
    static void paintImportBadge(QPainter &painter, const QColor &docColor, qint64 ticked);
    // The pill's width for a count text of a given width: the larger of 20
    // and 1.5 x the text, truncated, plus 2 (10 -> 22, 20 -> 32).
    static int badgeWidth(int textWidth);

    // The context menu's entries for the selected row (none without one),
    // as the menu shows them.
    QMenu *buildContextMenu();

signals:
    // The selected row changed, by the user or from code.
    void Change();
    // The user ticked or unticked a row (a click on its check box, or Space
    // on the selected row).
    void CellAction(qint64 row, qint64 column);
    void DoubleClick();
    void GotFocus();
    // A command of the context menu was chosen (its tag).
    void ContextualMenuAction(const QString &tag);
    // The user dragged a row to another place; it is now at newPosition.
    void DragReorderRows(qint64 newPosition);
    // The pointer moved over the list (x, y from its top-left corner), or left it.
    void MouseMove(qint64 x, qint64 y);
    void MouseExit();

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool inCheckArea(const QPoint &viewportPoint) const;

    bool m_listEnabled = true;
    qint64 m_mouseOver = -1;
    // A press on a row's check box, ticking it when released there.
    int m_checkRow = -1;
    // A press on a row's name that may become a reorder drag.
    int m_pressRow = -1;
    QPoint m_pressPoint;
    bool m_reordering = false;
};
