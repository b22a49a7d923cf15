#pragma once

#include "doclist/bvlistbox_model.h"
#include "doclist/docrow.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QTimer;
class Worker;

// What the document list asks of the window that hosts it: answers with a
// value. Without a host, or where the host keeps the default, the answers
// are False, no reader, the empty text.
class BVListBoxHost
{
public:
    virtual ~BVListBoxHost() = default;
    // A reader of the rows' page counts, previews and notes for one read
    // off the window's thread (BVRowReader); none: the rows have none.
    virtual std::shared_ptr<BVRowReader> RowReader() { return nullptr; }
    // A key the list does not use itself; True when the host used it.
    virtual bool KeyDown(const QString &key) { Q_UNUSED(key); return false; }
    // The display name of a folder code, for the rows with preview.
    virtual QString FolderText(const QString &code) { Q_UNUSED(code); return {}; }
    // The rows' data could not be read from the archive.
    virtual void RowsUnreadable(const Error &error) { Q_UNUSED(error); }
};

// The document list control: a header strip, a list canvas drawn in three
// display modes (0 table, 1 rows with preview, 2 grid of thumbnails), its
// own fading overlay scroller and a hidden store of rows of 21 cells
// (DocRow::Cell), CellID holding the record ID. The host fills it with DeleteAllRows, AddRow
// and setCell on LastIndex, reads the selection with ListIndex, Selected
// and Cell, and hears about it through the signals below.
//
// The rows with preview and the grid draw what is cached of a record and a
// placeholder otherwise; what a paint missed is read by a worker with the
// host's RowReader, the rows on the canvas first, and each row is redrawn
// once its data arrives. A newer paint's read replaces the one under way, so
// rows scrolled past are not read; the list's destruction cancels the read
// and nothing arrives after it.
class BVListBox : public QWidget
{
    Q_OBJECT

public:
    explicit BVListBox(QWidget *parent = nullptr);
    ~BVListBox() override;

    void setHost(BVListBoxHost *host) { m_host = host; }

    // --- the control's public methods
    void SetFocus();
    QString Cell(qint64 row, qint64 column) const { return m_model.Cell(row, column); }
    void setCell(qint64 row, qint64 column, const QString &text) { m_model.setCell(row, column, text); }
    void AddRow(const QString &text) { m_model.AddRow(text); }
    // A run of whole rows ends with RowsAdded().
    void AddRow(BVRowStore::Cells &&cells) { m_model.AddRow(std::move(cells)); }
    void AddRows(std::vector<BVRowStore::Cells> &&rows) { m_model.AddRows(std::move(rows)); }
    void AddCompactRows(CompactRows &&rows) { m_model.AddCompactRows(std::move(rows)); }
    void RowsAdded() { m_model.RowsAdded(); }
    // Room for that many rows (the length of the list about to be filled).
    void reserveRows(qint64 rows) { m_model.Items.reserve(rows); }
    void giveBackWhenEmptied() { m_model.Items.giveBackWhenEmptied(); }
    qint64 LastIndex() const { return m_model.Items.LastIndex(); }
    void DeleteAllRows() { m_model.DeleteAllRows(); }
    qint64 ListCount() const { return m_model.ListCount(); }
    void setColumnCount(qint64 n) { m_model.Items.setColumnCount(n); }
    qint64 ColumnCount() const { return m_model.Items.ColumnCount(); }
    void setColumnWidths(const QString &text) { m_model.Items.setColumnWidths(text); }
    QString ColumnWidths() const { return m_model.Items.ColumnWidths(); }
    void setHeading(qint64 column, const QString &text) { m_model.setHeading(column, text); }
    QString Heading(qint64 column) const;
    qint64 SortedColumn() const { return m_model.SortedColumn; }
    void setColumnSortDirection(qint64 column, qint64 direction);
    qint64 ColumnSortDirection(qint64 column) const { return m_model.Items.ColumnSortDirection(column); }
    void Invalidate() { m_model.Invalidate(); }
    void SubResize() { m_model.SubResize(); }
    void setDefaultRowHeight(qint64 height) { m_model.setDefaultRowHeight(height); }
    qint64 RowHeight() const { return m_model.RowHeight; }
    void setViewMode(qint64 mode) { m_model.setViewMode(mode); }
    qint64 DisplayMode() const { return m_model.DisplayMode; }
    void SortReset() { m_model.SortReset(); }
    bool Selected(qint64 row) const { return m_model.Selected(row); }
    void setSelected(qint64 row, bool flag) { m_model.setSelected(row, flag); }
    qint64 SelCount() const { return m_model.SelCount(); }
    // The selected rows' record IDs, top to bottom (BVRowStore::SelectedIds).
    QVector<qint64> SelectedIds() const { return m_model.Items.SelectedIds(); }
    QVector<QPair<qint64, QString>> SelectedIdsWith(qint64 column) const { return m_model.Items.SelectedIdsWith(column); }
    qint64 ListIndex() const { return m_model.ListIndex(); }
    void setListIndex(qint64 row) { m_model.setListIndex(row); }
    qint64 SubHeaderClick(qint64 x) const { return m_model.SubHeaderClick(x); }
    bool removeLowRow() { return m_model.removeLowRow(); }
    bool removeHighRow() { return m_model.removeHighRow(); }
    void removeOtherRow() { m_model.removeOtherRow(); }
    void Reset() { m_model.Reset(); }
    // The wheel's change of offset for delta, with the current event's
    // precision and Shift state.
    qint64 SubRealScroll(qint64 delta) const;
    void removePicID(const QString &id) { m_model.removePicID(id); }
    void removeAllPicIDs() { m_model.removeAllPicIDs(); }

    // --- properties the host writes or reads directly
    bool HideColumn(qint64 column) const;
    void setHideColumn(qint64 column, bool hidden);
    bool NewWidth() const { return m_model.NewWidth; }
    void setNewWidth(bool flag) { m_model.NewWidth = flag; }
    qint64 ScrollValue() const { return m_model.ScrollValue; }
    // Folder code -> icon of the table's first column.
    QHash<QString, QImage> &dicIcon() { return m_model.dicIcon; }

    BVListModel &model() { return m_model; }
    const BVListModel &model() const { return m_model; }

signals:
    void HeaderPressed(qint64 column, bool descending);
    void DoubleClick(qint64 row);
    void NextFocus();
    void Change();
    void CellClick(qint64 row);
    void DragDocument(qint64 x, qint64 y);
    void ModeChanged();
    void HeaderMenu(qint64 column, qint64 x, qint64 y);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class BVListCanvas;
    friend class BVListHeaderCanvas;
    friend class BVListTrackCanvas;
    class Sink;

    // Ticks of 1/60 second since the control was created.
    qint64 ticks() const;
    // The pointer moved over a child at x in the control's coordinates.
    void hover(qint64 x) { m_model.mouseMove(x); }

    std::unique_ptr<Sink> m_sink;
    BVListModel m_model;
    BVListBoxHost *m_host = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_track = nullptr;
    QWidget *m_header = nullptr;
    std::array<QTimer *, bvlist::TimerCount> m_timers{};
    Worker *m_rowReads = nullptr;
    bool m_preciseWheel = false;
    double m_wheelRemainder = 0;
};
