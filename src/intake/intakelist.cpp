/*
 * Shows the intake rows as a one-column tree widget and converts between its items and IntakeRow.
 * Column 0 holds the name and the tick, and the hidden columns hold the row's other fields. Mouse
 * input is handled by the list itself: a press in the check area ticks on release, a held left
 * button reorders rows through MoveRow instead of Qt drag and drop, and other clicks go to the
 * base class. drawRow paints each row with the static paintRow, which can also draw rows for other
 * widgets. Signals report ticks, moves, reorders, focus, pointer exit and menu choices to whatever
 * connects to them.
 */
#include "intake/intakelist.h"
#include "intake/intakerow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>

#include "intake/scanfolder.h"
#include "kit/bvmodule_draw.h"
#include "kit/languages.h"
#include "kit/menubuilder.h"
#include "kit/pictures.h"

namespace {

// Columns 0 to 8: the visible column 0 plus eight hidden ones that carry the path, source, date,
// type, stored name, OCR text and, as user-role data on PreviewColumn, the preview bytes.
constexpr int kCellCount = 9;

// Every row is 18 points high, whatever the style would make of it.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the style's width but fixes the height; together with setUniformRowHeights, every row
    // is RowHeight high.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), IntakeList::RowHeight);
    }
};

// A row that knows its place in the order being applied, so that the
// model itself moves the rows (one layout change): the selection, the
// current row and the ticks stay with their rows, and no row is taken out.
class IntakeItem : public QTreeWidgetItem
{
public:
    // Set by SortRows just before sortItems; stays 0 for rows never ordered.
    int place = 0;

    // Against an item that is not an IntakeItem, this falls back to the text comparison of the
    // sort column.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const auto *row = dynamic_cast<const IntakeItem *>(&other);
        return row ? place < row->place : QTreeWidgetItem::operator<(other);
    }
};

// Writes the fields into the same columns Row reads them from, so a row survives the round trip;
// the caller takes ownership of the item. No edit or drag flags are set.
QTreeWidgetItem *itemFor(const IntakeRow &row)
{
    auto *item = new IntakeItem;
    item->setText(0, row.name);
    item->setText(1, row.path);
    item->setText(2, row.source);
    // A date of 0 is stored as empty text, and Row's toLongLong turns "" back into 0.
    item->setText(3, row.fileDate ? QString::number(row.fileDate) : QString());
    item->setText(4, row.type);
    item->setText(5, row.storedName);
    item->setText(6, row.text);
    item->setData(IntakeList::PreviewColumn, Qt::UserRole, row.preview);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
    item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

// Only column 0 is visible, and it stretches over the full width.
IntakeList::IntakeList(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(kCellCount);
    for (int c = 1; c < kCellCount; ++c)
        setColumnHidden(c, true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setItemDelegate(new RowHeightDelegate(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reordering is done by the list itself, so no row can be dragged out.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Same grey that paintRow fills behind every row, so rows and empty space match.
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(242, 242, 242));
    setPalette(p);
    // Programmatic selection changes emit Change too, except while SortRows or MoveRow block
    // signals.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &IntakeList::Change);
}

int IntakeList::ListCount() const { return topLevelItemCount(); }

// -1 without a selection; single selection mode allows at most one selected row.
int IntakeList::ListIndex() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

// A negative or out-of-range row clears the selection; a valid row becomes the current row, is
// selected and is scrolled into view.
void IntakeList::setListIndex(int row)
{
    QTreeWidgetItem *item = row >= 0 ? topLevelItem(row) : nullptr;
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

void IntakeList::AddRow(const IntakeRow &row) { addTopLevelItem(itemFor(row)); }

void IntakeList::RemoveRow(int row)
{
    // An out-of-range row gives a null item, and deleting null does nothing.
    delete takeTopLevelItem(row);
}

void IntakeList::DeleteAllRows()
{
    clear();
    // Without this reset, the hover highlight would stay on a row index that no longer exists.
    m_mouseOver = -1;
}

// A row that does not exist comes back as a default IntakeRow.
IntakeRow IntakeList::Row(int row) const
{
    IntakeRow r;
    const QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return r;
    r.checked = item->checkState(0) == Qt::Checked;
    r.name = item->text(0);
    r.path = item->text(1);
    r.source = item->text(2);
    r.fileDate = item->text(3).toLongLong();
    r.type = item->text(4);
    r.storedName = item->text(5);
    r.text = item->text(6);
    r.preview = item->data(PreviewColumn, Qt::UserRole).toByteArray();
    return r;
}

QVector<IntakeRow> IntakeList::Rows() const
{
    QVector<IntakeRow> rows;
    rows.reserve(ListCount());
    for (int i = 0; i < ListCount(); ++i)
        rows.append(Row(i));
    return rows;
}

QString IntakeList::Cell(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void IntakeList::setCell(int row, int column, const QString &text)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setText(column, text);
}

bool IntakeList::CellCheck(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void IntakeList::setCellCheck(int row, bool checked)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int IntakeList::CheckedCount() const
{
    int count = 0;
    for (int i = 0; i < ListCount(); ++i)
        count += CellCheck(i) ? 1 : 0;
    return count;
}

QByteArray IntakeList::Preview(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->data(PreviewColumn, Qt::UserRole).toByteArray() : QByteArray();
}

void IntakeList::setPreview(int row, const QByteArray &bytes)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setData(PreviewColumn, Qt::UserRole, bytes);
}

void IntakeList::SortRows(int column, bool descending)
{
    // The pages of the record being edited keep the record's order, on top:
    // re-saving it must not reorder its pages.
    QVector<QString> keys;
    QVector<bool> pages;
    keys.reserve(ListCount());
    pages.reserve(ListCount());
    for (int i = 0; i < ListCount(); ++i) {
        keys.append(Cell(i, column));
        // Rows whose source column equals IntakeSource::Cache are the record's pages.
        pages.append(Cell(i, 2) == IntakeSource::Cache);
    }
    // order.at(place) is the current index of the row that must end up at place.
    const QVector<int> order = ScanFolder::sortOrder(keys, pages, descending);
    // Rows already in order are left alone: the poll sorts every few
    // seconds, and nothing may move under the pointer.
    bool inOrder = true;
    // Example: {0,1,2} is already in order, so nothing changes; {2,0,1} goes on to the move below.
    for (int place = 0; place < order.size() && inOrder; ++place)
        inOrder = order.at(place) == place;
    if (inOrder)
        return;

    // The row at the top of the view stays there, whatever came before it.
    QTreeWidgetItem *top = itemAt(QPoint(CheckAreaWidth + 1, 0));
    const int topRow = top ? indexOfTopLevelItem(top) : -1;
    const int topOffset = top ? visualItemRect(top).top() : 0;
    // For {2,0,1}, row 2 gets place 0, row 0 gets place 1 and row 1 gets place 2.
    for (int place = 0; place < order.size(); ++place) {
        if (auto *item = dynamic_cast<IntakeItem *>(topLevelItem(order.at(place))))
            item->place = place;
    }
    // Blocks itemSelectionChanged while the model reorders its rows, so no Change is emitted for a
    // pure reorder.
    const QSignalBlocker blocker(this);
    // IntakeItem's operator< compares places and ignores column, so ascending order puts place 0
    // first; the descending direction is already folded into order.
    sortItems(column, Qt::AscendingOrder);
    if (top && indexOfTopLevelItem(top) != topRow) {
        // Puts the row back at the top, then shifts by topOffset to keep the same partial cut.
        // Example: topOffset -5 raises the scroll value by 5.
        scrollToItem(top, QAbstractItemView::PositionAtTop);
        verticalScrollBar()->setValue(verticalScrollBar()->value() - topOffset);
    }
    viewport()->update();
}

void IntakeList::MoveRow(int from, int to)
{
    // Out-of-range indexes and a move onto itself are ignored.
    if (from < 0 || from >= ListCount() || to < 0 || to >= ListCount() || from == to)
        return;
    const QSignalBlocker blocker(this);
    // Taking an item out drops its selection, so the selected item is remembered here and selected
    // again after the insert.
    const int selected = ListIndex();
    QTreeWidgetItem *selectedItem = selected >= 0 ? topLevelItem(selected) : nullptr;
    QTreeWidgetItem *item = takeTopLevelItem(from);
    // to counts positions in the shortened list. Example: with 4 rows, from 0 to 2 leaves the row
    // at index 2.
    insertTopLevelItem(to, item);
    if (selectedItem) {
        setCurrentItem(selectedItem);
        selectedItem->setSelected(true);
    }
    viewport()->update();
}

// Probes just right of the check area, so only y decides the row; the result is -1 past the last
// row.
int IntakeList::RowAt(int y) const
{
    const QModelIndex index = indexAt(QPoint(CheckAreaWidth + 1, y));
    return index.isValid() ? index.row() : -1;
}

// Repaints only when the hovered row really changes.
void IntakeList::setMouseOverListScan(qint64 row)
{
    if (row == m_mouseOver)
        return;
    m_mouseOver = row;
    viewport()->update();
}

// Only rows whose source is IntakeSource::Scan offer Delete; other rows offer Remove. ShowOCR is
// added only when the row has OCR text. contextMenuEvent emits the chosen action's data string as
// the tag.
QVector<MenuModel::Entry> IntakeList::menuEntries(const QString &source, const QString &text)
{
    using MenuModel::action;
    QVector<MenuModel::Entry> entries;
    if (source == IntakeSource::Scan)
        entries.append(action(Languages::text(Languages::Cons_DeleteFile), QStringLiteral("Delete")));
    else
        entries.append(action(Languages::text(Languages::Cons_RemoveFromList), QStringLiteral("Remove")));
    entries.append(MenuModel::separator());
    entries.append(action(Languages::text(Languages::Cons_SelectAll), QStringLiteral("SelectAll")));
    entries.append(action(Languages::text(Languages::Cons_SelectNone), QStringLiteral("SelectNone")));
    if (!text.isEmpty()) {
        entries.append(MenuModel::separator());
        entries.append(action(Languages::text(Languages::Cons_ShowOCRdata), QStringLiteral("ShowOCR")));
    }
    return entries;
}

QMenu *IntakeList::buildContextMenu()
{
    // Null when no row is selected. The menu is parented to the list, and contextMenuEvent
    // disposes of it with deleteLater.
    const int row = ListIndex();
    if (row < 0)
        return nullptr;
    auto *menu = new QMenu(this);
    MenuBuilder::fill(*menu, menuEntries(Cell(row, 2), Cell(row, 6)));
    return menu;
}

// A null styleSource falls back to the application's style and font. The highlight starts at x 20
// and ends 2 pixels before the right edge. The outline is inset by half a pixel so its 1-pixel pen
// lands on whole pixels.
void IntakeList::paintRow(QPainter &painter, const QRect &rect, const RowLook &look, const QWidget *styleSource)
{
    painter.save();
    painter.translate(rect.topLeft());
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(0, 0, w, h, QColor(242, 242, 242));

    // Corner ellipses 12 wide and 18 high.
    const QRectF mark(20, 0, w - 22, h);
    const QRectF outline = mark.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.selected) {
        const QColor fill = look.windowActive ? QColor(56, 116, 216) : QColor(216, 216, 216);
        const QColor line = look.windowActive ? QColor(40, 100, 200) : QColor(200, 200, 200);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(mark, 6, 9);
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, 6, 9);
    } else if (look.hovered && look.windowActive) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(116, 156, 216, 63));
        painter.drawRoundedRect(mark, 6, 9);
        painter.setPen(QColor(100, 140, 200, 123));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, 6, 9);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QStyle *style = styleSource ? styleSource->style() : QApplication::style();
    QStyleOptionButton box;
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, styleSource);
    // The box is centred in the check area. Example: h 18 and side 16 give a top of 1.
    box.rect = QRect((CheckAreaWidth - side) / 2, (h - side) / 2, side, side);
    box.state = QStyle::State_Enabled | (look.checked ? QStyle::State_On : QStyle::State_Off);
    if (look.windowActive)
        box.state |= QStyle::State_Active;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, styleSource);

    const QFont font = styleSource ? styleSource->font() : QApplication::font();
    painter.setFont(font);
    // Text is white only on the blue highlight of an active window, and otherwise black.
    painter.setPen(look.selected && look.windowActive ? QColor(255, 255, 255) : QColor(0, 0, 0));
    const QRect textRect(CheckAreaWidth + 6, 0, std::max(0, w - CheckAreaWidth - 12), h);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(look.name, Qt::ElideMiddle, textRect.width()));
    painter.restore();
}

void IntakeList::paintImportBadge(QPainter &painter, const QColor &docColor, qint64 ticked)
{
    // The count badge is drawn only when more than one row is ticked.
    const QImage shape = Pictures::tinted(Pictures::PicImport(), docColor, Pictures::PicColorMask(), true);
    BVModule::DrawRetina(painter, shape, 0, 0);
    if (ticked <= 1)
        return;
    QFont font = QApplication::font();
    font.setPixelSize(10);
    font.setBold(true);
    const QString t = QString::number(ticked);
    const int w = QFontMetrics(font).horizontalAdvance(t);
    const int d = badgeWidth(w);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(192, 12, 12));
    // Both rectangles end near x 47 and grow to the left with the width d. Example: "3" with w 6
    // gives d 22, so the outer rect spans 24 to 48, the inner one 25 to 47, and the text starts at
    // 25 + int(1 + 8) = 34.
    painter.drawRoundedRect(QRectF(46 - d, 31, d + 2, 16), 7, 8);
    painter.setBrush(QColor(200, 50, 50));
    painter.drawRoundedRect(QRectF(47 - d, 32, d, 14), 7, 8);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QPointF(47 - d + int(1 + (d - w) / 2.0), 43), t);
    painter.restore();
}

// The badge is at least 20 wide, or 1.5 times the text width, plus 2. Example: w 6 gives 22, and w
// 20 gives 32.
int IntakeList::badgeWidth(int textWidth) { return int(std::max(20.0, 1.5 * textWidth)) + 2; }

bool IntakeList::inCheckArea(const QPoint &viewportPoint) const
{
    // A row must lie under the point, so a click left of the text below the last row is not a
    // tick.
    return viewportPoint.x() < CheckAreaWidth && indexAt(viewportPoint).isValid();
}

void IntakeList::drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const
{
    RowLook look;
    look.name = index.data(Qt::DisplayRole).toString();
    look.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    look.selected = selectionModel() && selectionModel()->isSelected(index);
    look.windowActive = isActiveWindow();
    look.hovered = !look.selected && index.row() == m_mouseOver;
    // Paints across the full viewport width, ignoring the tree's column and branch layout.
    paintRow(*painter, QRect(0, options.rect.y(), viewport()->width(), options.rect.height()), look, this);
}

void IntakeList::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Every press starts with no pending reorder.
    m_pressRow = -1;
    m_reordering = false;
    if (event->button() == Qt::LeftButton && inCheckArea(at)) {
        // A click on the check box ticks; it does not move the selection.
        m_checkRow = RowAt(at.y());
        event->accept();
        return;
    }
    m_checkRow = -1;
    if (event->button() == Qt::LeftButton) {
        // The row and point are kept to detect a drag. A press below the rows gives -1, which
        // never starts a reorder.
        m_pressRow = RowAt(at.y());
        m_pressPoint = at;
    }
    QTreeWidget::mousePressEvent(event);
}

void IntakeList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit MouseMove(at.x(), at.y());
    // With the left button held, the base class never sees the move, so there is no drag selection
    // and no drag out of the list.
    if (event->buttons() & Qt::LeftButton) {
        // A held button either drags a row to another place or does nothing:
        // the row stays selected and nothing leaves the list.
        if (m_pressRow >= 0 && (at - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            m_reordering = true;
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void IntakeList::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_checkRow >= 0) {
        const int row = m_checkRow;
        m_checkRow = -1;
        // Releasing off the box or on another row cancels the tick.
        if (event->button() == Qt::LeftButton && inCheckArea(at) && RowAt(at.y()) == row) {
            setCellCheck(row, !CellCheck(row));
            emit CellAction(row, 0);
        }
        event->accept();
        return;
    }
    if (m_reordering) {
        m_reordering = false;
        const int from = m_pressRow;
        m_pressRow = -1;
        int to = RowAt(at.y());
        // Outside the rows, a release above the viewport moves the row to the top, and any other
        // release moves it to the end. Example: with 5 rows, a release below the last row gives to
        // = 4.
        if (to < 0)
            to = at.y() < 0 ? 0 : ListCount() - 1;
        if (to != from) {
            MoveRow(from, to);
            emit DragReorderRows(to);
        }
        event->accept();
        return;
    }
    m_pressRow = -1;
    QTreeWidget::mouseReleaseEvent(event);
}

void IntakeList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on a check box ticks again.
    if (event->button() == Qt::LeftButton && inCheckArea(event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
    // Emitted after the base class has handled the click, so the selection already points at the
    // clicked row.
    if (event->button() == Qt::LeftButton)
        emit DoubleClick();
}

void IntakeList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        // Space ticks the selected row; with none it is swallowed.
        const int row = ListIndex();
        if (row >= 0) {
            setCellCheck(row, !CellCheck(row));
            emit CellAction(row, 0);
        }
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void IntakeList::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    emit GotFocus();
}

void IntakeList::leaveEvent(QEvent *event)
{
    QTreeWidget::leaveEvent(event);
    emit MouseExit();
}

bool IntakeList::viewportEvent(QEvent *event)
{
    // Leaving the viewport and leaving the widget both emit MouseExit, so it can arrive twice.
    if (event->type() == QEvent::Leave)
        emit MouseExit();
    return QTreeWidget::viewportEvent(event);
}

void IntakeList::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildContextMenu();
    if (!menu)
        return;
    const QAction *chosen = menu->exec(event->globalPos());
    // Dismissing the menu gives no action and an empty tag, so nothing is emitted.
    const QString tag = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    if (!tag.isEmpty())
        emit ContextualMenuAction(tag);
}
