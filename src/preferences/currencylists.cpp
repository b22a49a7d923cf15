/*
 * Carries out the two currency lists. The personal list keeps its codes as top-level rows. A drag
 * from the list itself reorders rows locally through PrefsRules::movedRows. A text drop from
 * elsewhere, or a Backspace or Delete, only emits a signal, and the host changes the rows. The
 * model's row signals re-bold row 0 after every change. The catalogue list is drag-only and sends
 * its selected codes as text lines in row order.
 */
#include "preferences/currencylists.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>

#include "preferences/prefsrules.h"

namespace {

// Holds the settings the two lists share: flat rows with no expansion, multi-selection, no
// sorting, and a header that neither sorts nor moves on click.
void setUpList(QTreeWidget *list)
{
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionsMovable(false);
    list->setDropIndicatorShown(false);
}

QStringList linesOf(const QString &text)
{
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
    // Empty lines are dropped, so "USD\r\n\r\nEUR" gives ["USD", "EUR"].
    return text.split(lineEnds, Qt::SkipEmptyParts);
}

} // namespace

// Drops must be allowed on the viewport as well as the widget, because drag events reach a scroll
// area through its viewport.
PersonalCurrencyList::PersonalCurrencyList(QWidget *parent) : QTreeWidget(parent)
{
    setUpList(this);
    setColumnCount(1);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    // Whichever row lands on top after a change is the default currency.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &PersonalCurrencyList::markDefault);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &PersonalCurrencyList::markDefault);
    connect(model(), &QAbstractItemModel::rowsMoved, this, &PersonalCurrencyList::markDefault);
}

QTreeWidgetItem *PersonalCurrencyList::makeRow(const QString &code) const
{
    // The item is unowned until the caller adds it to the tree, which then owns it.
    auto *item = new QTreeWidgetItem(QStringList{code});
    // Rows are dropped between others, never into one.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    return item;
}

QStringList PersonalCurrencyList::rows() const
{
    QStringList codes;
    for (int i = 0; i < topLevelItemCount(); ++i)
        codes << topLevelItem(i)->text(0);
    return codes;
}

void PersonalCurrencyList::setRows(const QStringList &codes)
{
    clear();
    appendRows(codes);
}

void PersonalCurrencyList::appendRows(const QStringList &codes)
{
    for (const QString &code : codes)
        addTopLevelItem(makeRow(code));
}

int PersonalCurrencyList::selectedCount() const { return int(selectedItems().size()); }

int PersonalCurrencyList::removeSelectedRows()
{
    int removed = 0;
    // The loop runs from the last row down so each removal leaves the indices of the rows still to
    // check unchanged.
    for (int i = topLevelItemCount() - 1; i >= 0; --i) {
        if (topLevelItem(i)->isSelected()) {
            // takeTopLevelItem gives up the tree's ownership, so the item is deleted here.
            delete takeTopLevelItem(i);
            ++removed;
        }
    }
    return removed;
}

void PersonalCurrencyList::moveSelectedRows(const QPoint &dropPoint)
{
    QList<int> selected;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            selected << i;
    // Between two rows: before the row under the point when the point lies
    // in its upper half, after it otherwise; after the last row below them.
    int target = topLevelItemCount();
    if (QTreeWidgetItem *over = itemAt(dropPoint)) {
        const QRect place = visualItemRect(over);
        // For example, a row whose rect centre is at y 100 takes a drop at y 105 after it (index +
        // 1), and a drop at y 100 before it.
        target = indexOfTopLevelItem(over) + (dropPoint.y() > place.center().y() ? 1 : 0);
    }
    const QStringList before = rows();
    const QStringList after = PrefsRules::movedRows(before, selected, target);
    // An unchanged order, such as rows dropped back into their own gap, returns before the rebuild
    // and keeps the selection.
    if (after == before)
        return;
    // The rebuild clears the selection and fires rowsRemoved and rowsInserted, which re-bold row
    // 0. For example, rows A B C D E with 0 and 1 selected and target 4 become C D A B E, and
    // first is 4 - 2 = 2, so A and B are selected again.
    setRows(after);
    const int first = PrefsRules::movedRowsStart(selected, target);
    for (int i = 0; i < selected.size(); ++i)
        topLevelItem(first + i)->setSelected(true);
    emit DragReorderRows();
}

// Every row is refonted, so a row that has left the top loses its bold.
void PersonalCurrencyList::markDefault()
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QFont font = topLevelItem(i)->font(0);
        font.setBold(i == 0);
        topLevelItem(i)->setFont(0, font);
    }
}

void PersonalCurrencyList::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags from this list, or ones that carry text, are taken as copies and all others are
    // refused. The same test runs on each move, because a move can change the answer.
    if (event->source() == this || event->mimeData()->hasText()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PersonalCurrencyList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this || event->mimeData()->hasText()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PersonalCurrencyList::dropEvent(QDropEvent *event)
{
    if (event->source() == this) {
        // Taken as a copy, so the drag does not remove the rows it moved.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        moveSelectedRows(event->position().toPoint());
        return;
    }
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The lines go to the host unchecked, so any validating is left to the receiver.
    emit DropObject(linesOf(event->mimeData()->text()));
}

void PersonalCurrencyList::keyPressEvent(QKeyEvent *event)
{
    // The key is taken before the tree sees it, and only the signal's receiver removes rows.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        event->accept();
        emit RemoveKey();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

CurrencyCatalogueList::CurrencyCatalogueList(QWidget *parent) : QTreeWidget(parent)
{
    setUpList(this);
    setColumnCount(2);
    header()->setStretchLastSection(true);
    setDragEnabled(true);
    // DragOnly means the catalogue never accepts a drop.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

void CurrencyCatalogueList::setCatalogue(const QString &codeHeading, const QString &descriptionHeading,
                                         const QString &listText)
{
    clear();
    setHeaderLabels({codeHeading, descriptionHeading});
    // The code column is 50 pixels wide, and the description takes the rest through the stretched
    // last section.
    setColumnWidth(0, 50);
    for (const auto &[code, description] : PrefsRules::currencyCatalogue(listText)) {
        auto *item = new QTreeWidgetItem(QStringList{code, description});
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        addTopLevelItem(item);
    }
}

QStringList CurrencyCatalogueList::selectedCodes() const
{
    QList<QTreeWidgetItem *> items = selectedItems();
    // selectedItems need not be in row order, so the items are sorted by their index.
    std::sort(items.begin(), items.end(), [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return indexOfTopLevelItem(a) < indexOfTopLevelItem(b);
    });
    QStringList codes;
    for (const QTreeWidgetItem *item : items)
        codes << item->text(0);
    return codes;
}

// The items argument is ignored, and the selection supplies the text. For example, EUR in row 5
// and CHF in row 2 give "CHF\nEUR".
QMimeData *CurrencyCatalogueList::mimeData(const QList<QTreeWidgetItem *> &) const
{
    auto *data = new QMimeData;
    data->setText(selectedCodes().join(QLatin1Char('\n')));
    return data;
}
