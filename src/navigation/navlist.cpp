/*
 * Puts a flat-row interface over a QTreeWidget two levels deep: rows are numbered in tree order,
 * each top item followed by its children, and a row's cells live in data roles of column 0. A
 * delegate hands every cell's drawing to paintRow, which paints the marker background, the
 * disclosure triangle, the picture, a count badge and the caption. An event filter on the viewport
 * turns presses into the host's handlers, so the view itself never selects or expands on a click.
 * The flat item list is cached and marked stale by any structural change the model signals.
 * Caption edits, expansion, collapse, current-item changes and keys reach the host through
 * m_handlers, and each callback is checked before it is called.
 */
#include "navigation/navlist.h"

#include "kit/controlwindow.h"
#include "kit/bvmodule_draw.h"
#include "kit/dialogparts.h"
#include "kit/pictures.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace NavRows;

// Cells 1 to 7 live in these roles of column 0; cell 0 is the item's text.
constexpr int kCellRole = Qt::UserRole;
// The bound values of a row's condition, kept in their own role beside the SQL text stored in
// CellCondition's role; condition() joins the two.
constexpr int kConditionValuesRole = Qt::UserRole + 100;

// Width of the area just left of a row's text that holds the disclosure triangle; paintRow centres
// the triangle in it and eventFilter treats a left press inside it as a toggle.
constexpr int kTriangleWidth = 12;

QFont systemFont(int pixels = 13, bool bold = false) { return DialogParts::pixelFont(pixels, bold); }

QFont smallSystemFont(bool bold) { return systemFont(11, bold); }

// A zero or negative maxWidth draws the text whole instead of eliding it, so a very narrow column
// shows an uncut caption.
void drawText(QPainter &p, const QString &text, double x, double y, double maxWidth)
{
    const QFontMetricsF metrics(p.font());
    const QString shown = maxWidth > 0 ? metrics.elidedText(text, Qt::ElideRight, maxWidth) : text;
    p.drawText(QPointF(x, y), shown);
}

// Flat index of a model index: the rows above it in the tree's order.
int flatRow(const QTreeWidget *tree, const QModelIndex &index)
{
    // Counts each top item, then each of its children, until the index matches. Example: top 0
    // with two children, then top 1, gives top 1 the flat row 3. An index that matches nothing
    // gives -1.
    int row = 0;
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        const QTreeWidgetItem *item = tree->topLevelItem(top);
        if (!index.parent().isValid() && index.row() == top)
            return row;
        ++row;
        for (int c = 0; c < item->childCount(); ++c) {
            if (index.parent().isValid() && index.parent().row() == top && index.row() == c)
                return row;
            ++row;
        }
    }
    return -1;
}

// The tree's delegate: every cell is drawn by the navigation list, rows are
// 20 pixels high, and the end of a caption edit goes to the host.
class NavDelegate : public QStyledItemDelegate
{
public:
    // Parented to the list, so the delegate is deleted along with it; `edited` receives each
    // committed caption edit.
    NavDelegate(NavList *list, std::function<void(QModelIndex)> edited)
        : QStyledItemDelegate(list), m_list(list), m_edited(std::move(edited))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The painter is moved to the cell's corner and clipped to it, so the list draws the row
        // from (0, 0) without spilling into its neighbours.
        const int row = flatRow(m_list->tree(), index);
        painter->save();
        painter->translate(option.rect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
        m_list->paintRow(*painter, row, option.rect.width(), option.rect.height());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style's width is kept, but the height is fixed at 20 to match the uniform row
        // heights set on the tree.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 20);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // A frameless line edit in the list's 13-pixel font, for editing a caption in place.
        auto *editor = new QLineEdit(parent);
        editor->setFont(systemFont());
        editor->setFrame(false);
        return editor;
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        // The editor starts 30 pixels past the text position, near where paintRow draws the
        // caption (x + 32), leaving the picture at x + 8 visible.
        const int depth = index.parent().isValid() ? 1 : 0;
        const int left = NavList::textX(depth) + 30;
        editor->setGeometry(option.rect.adjusted(left, 1, -4, -1));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The text is written into the model first, so the host's deferred cell action reads the
        // new caption.
        QStyledItemDelegate::setModelData(editor, model, index);
        m_edited(index);
    }

private:
    NavList *m_list;
    std::function<void(QModelIndex)> m_edited;
};

} // namespace

NavList *NavList::attach(QTreeWidget *tree)
{
    // A null tree gives null. An existing list among the tree's direct children is returned, so
    // repeated calls share one instance; a new one is owned by the tree as its parent.
    if (!tree)
        return nullptr;
    if (auto *held = tree->findChild<NavList *>(QString(), Qt::FindDirectChildrenOnly))
        return held;
    return new NavList(tree);
}

NavList::NavList(QTreeWidget *tree)
    : QObject(tree), m_tree(tree), m_treeObject(tree), m_viewport(tree->viewport())
{
    // The list draws its own indentation and triangles, so each row's cell
    // spans the whole width.
    tree->setRootIsDecorated(false);
    tree->setIndentation(0);
    tree->setUniformRowHeights(true);
    tree->setAnimated(false);
    tree->setExpandsOnDoubleClick(false);
    // With no edit triggers, the caption editor opens only through editCaption.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    // No context-menu event is sent; right presses reach the host as contextual clicks through the
    // viewport filter.
    tree->setContextMenuPolicy(Qt::PreventContextMenu);
    tree->setItemDelegate(new NavDelegate(this, [this](const QModelIndex &index) {
        // After the editor has closed: the handler may rebuild the rows. The
        // edited row is found where it then stands; gone, nothing is done.
        QTimer::singleShot(0, this, [this, edited = QPersistentModelIndex(index)] {
            // The cell action is reported for column 0, the caption cell.
            if (edited.isValid() && m_handlers.cellAction)
                m_handlers.cellAction(flatRow(m_tree, edited), 0);
        });
    }));
    // On the tree the filter sees key presses; on the viewport it sees paint and mouse events.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);

    // Any structural change marks the cached flat list stale, and items() rebuilds it on its next
    // use.
    const auto invalidate = [this] { m_itemsValid = false; };
    QAbstractItemModel *model = tree->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(model, &QAbstractItemModel::rowsRemoved, this, invalidate);
    connect(model, &QAbstractItemModel::rowsMoved, this, invalidate);
    connect(model, &QAbstractItemModel::modelReset, this, invalidate);
    connect(model, &QAbstractItemModel::layoutChanged, this, invalidate);

    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (m_handlers.expandRow)
            m_handlers.expandRow(rowOf(item));
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        // The host hears of the collapse while the children still exist. They are then deleted, so
        // a row holds children only while it is open, and they must be added again after each
        // expansion.
        if (m_handlers.collapseRow)
            m_handlers.collapseRow(rowOf(item));
        const auto children = item->takeChildren();
        qDeleteAll(children);
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
        // This also fires on setSelectedRow, but not during moveFirstLevel, which blocks the
        // tree's signals.
        if (m_handlers.change)
            m_handlers.change();
    });
}

QVector<QTreeWidgetItem *> NavList::items() const
{
    // The cache is returned by value, so callers keep a snapshot even if rows change afterwards.
    if (m_itemsValid)
        return m_items;
    // m_items is refilled even though the method is const, in the same order that flatRow counts.
    QVector<QTreeWidgetItem *> &list = m_items;
    list.clear();
    for (int top = 0; top < m_tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem *item = m_tree->topLevelItem(top);
        list.append(item);
        for (int c = 0; c < item->childCount(); ++c)
            list.append(item->child(c));
    }
    m_itemsValid = true;
    return list;
}

QTreeWidgetItem *NavList::item(int row) const
{
    // Negative or past-the-end rows give null, which the callers read as "no such row".
    if (row < 0)
        return nullptr;
    const auto list = items();
    return row < list.size() ? list[row] : nullptr;
}

int NavList::rowOf(const QTreeWidgetItem *wanted) const
{
    if (!wanted)
        return -1;
    return int(items().indexOf(const_cast<QTreeWidgetItem *>(wanted)));
}

int NavList::rowCount() const { return int(items().size()); }

QString NavList::cell(int row, int cell) const
{
    const QTreeWidgetItem *it = item(row);
    // A missing row or a cell number outside 0 to CellTag gives an empty string.
    if (!it || cell < 0 || cell > CellTag)
        return {};
    if (cell == CellCaption)
        return it->text(0);
    if (cell == CellCondition)
        return it->data(0, kCellRole + CellCondition).toString();
    return it->data(0, kCellRole + cell).toString();
}

void NavList::setCell(int row, int cell, const QString &text)
{
    QTreeWidgetItem *it = item(row);
    // The condition is never written here: only fillItem sets it, together with its bound values.
    if (!it || cell < 0 || cell > CellTag || cell == CellCondition)
        return;
    if (cell == CellCaption) {
        it->setText(0, text);
    } else if (cell == CellCount) {
        // Counts arrive from a worker at any moment: told to the view, they
        // would put the row's caption back into an editor open on it.
        const QSignalBlocker quiet(m_tree->model());
        it->setData(0, kCellRole + cell, text);
    } else {
        it->setData(0, kCellRole + cell, text);
    }
    // A written cell draws its row again.
    m_tree->viewport()->update();
}

SqlCondition NavList::condition(int row) const
{
    const QTreeWidgetItem *it = item(row);
    if (!it)
        return {};
    // A missing row gives a default-constructed condition.
    return SqlCondition(it->data(0, kCellRole + CellCondition).toString(), it->data(0, kConditionValuesRole).toList());
}

void NavList::fillItem(QTreeWidgetItem *it, const NavRows::Row &row) const
{
    it->setText(0, row.caption);
    it->setData(0, kCellRole + CellCode, row.code);
    it->setData(0, kCellRole + CellMarker, row.marker);
    it->setData(0, kCellRole + CellCondition, row.condition.sql);
    it->setData(0, kConditionValuesRole, row.condition.values);
    it->setData(0, kCellRole + CellCount, row.count);
    it->setData(0, kCellRole + CellOption, row.option);
    it->setData(0, kCellRole + CellKind, row.kind);
    it->setData(0, kCellRole + CellTag, row.tag);
    // Every row is editable so that editItem can open on it. The indicator policy, not the
    // presence of children, is what expandable() tests, so a row shows its triangle before any of
    // its sub-rows exist.
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    it->setChildIndicatorPolicy(row.expandable ? QTreeWidgetItem::ShowIndicator
                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

int NavList::addRow(const NavRows::Row &row)
{
    auto *it = new QTreeWidgetItem;
    fillItem(it, row);
    m_tree->addTopLevelItem(it);
    // A top-level row is added at the end, so its flat index is the last one.
    return rowOf(it);
}

int NavList::addChildRow(int parent, const NavRows::Row &row)
{
    QTreeWidgetItem *owner = item(parent);
    // Only an existing top-level row can take children; otherwise -1 is returned and nothing is
    // added. A new child shifts the flat index of every row below it by one.
    if (!owner || owner->parent())
        return -1;
    auto *it = new QTreeWidgetItem;
    fillItem(it, row);
    owner->addChild(it);
    return rowOf(it);
}

void NavList::removeAllRows() { m_tree->clear(); }

void NavList::removeChildRows(int row)
{
    QTreeWidgetItem *it = item(row);
    if (!it)
        return;
    // Blocking the tree's signals keeps the host's change and collapse handlers silent. The
    // model's row signals still invalidate the flat cache.
    const QSignalBlocker quiet(m_tree);
    const auto children = it->takeChildren();
    qDeleteAll(children);
}

void NavList::moveFirstLevel(int row, int place)
{
    QTreeWidgetItem *it = item(row);
    // Only top-level rows move, and only to an existing top-level place. Example: rows A, B, C
    // with C moved to place 0 become C, A, B.
    if (!it || it->parent() || place < 0 || place >= m_tree->topLevelItemCount())
        return;
    const int from = m_tree->indexOfTopLevelItem(it);
    if (from == place)
        return;
    // The open state, the current item with its selection and the scroll position are saved before
    // the take. They are restored after the reinsertion while signals stay blocked, so the host
    // hears no change.
    const bool open = it->isExpanded();
    QTreeWidgetItem *current = m_tree->currentItem();
    const bool selected = current && current->isSelected();
    const QSignalBlocker quiet(m_tree);
    const int top = scrollTop();
    m_tree->takeTopLevelItem(from);
    m_tree->insertTopLevelItem(place, it);
    it->setExpanded(open);
    if (current) {
        m_tree->setCurrentItem(current);
        current->setSelected(selected);
    }
    setScrollTop(top);
}

int NavList::scrollTop() const { return m_tree->verticalScrollBar()->value(); }

void NavList::setScrollTop(int top)
{
    // The rows' new places first, so that the scroll range takes them in.
    m_tree->doItemsLayout();
    m_tree->verticalScrollBar()->setValue(top);
}

int NavList::depth(int row) const
{
    const QTreeWidgetItem *it = item(row);
    // Top-level rows and missing rows give 0; children give 1.
    return it && it->parent() ? 1 : 0;
}

int NavList::parentRow(int row) const
{
    const QTreeWidgetItem *it = item(row);
    // Top-level and missing rows give -1.
    return it && it->parent() ? rowOf(it->parent()) : -1;
}

bool NavList::expandable(int row) const
{
    const QTreeWidgetItem *it = item(row);
    return it && it->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

bool NavList::expanded(int row) const
{
    const QTreeWidgetItem *it = item(row);
    return it && expandable(row) && it->isExpanded();
}

void NavList::setExpanded(int row, bool open)
{
    QTreeWidgetItem *it = item(row);
    // A row that is not expandable, or is already in the wanted state, is left alone, so the
    // expand and collapse handlers fire only on a real change.
    if (!it || !expandable(row) || it->isExpanded() == open)
        return;
    it->setExpanded(open);
}

int NavList::selectedRow() const
{
    const QTreeWidgetItem *current = m_tree->currentItem();
    // The result is -1 when there is no current item or the current item is not selected.
    return current && current->isSelected() ? rowOf(current) : -1;
}

void NavList::setSelectedRow(int row)
{
    QTreeWidgetItem *it = item(row);
    // An invalid row clears both the selection and the current item.
    if (!it) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(nullptr);
        return;
    }
    m_tree->setCurrentItem(it);
    it->setSelected(true);
}

int NavList::findRow(int cell, const QString &text) const
{
    const int count = rowCount();
    // Returns the first row whose cell matches `text` ignoring case, or -1 when none does.
    for (int row = 0; row < count; ++row)
        if (this->cell(row, cell).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void NavList::editCaption(int row)
{
    QTreeWidgetItem *it = item(row);
    if (!it)
        return;
    // The row is followed while the window comes to the front: rows built
    // anew meanwhile may move it; gone, no editor opens.
    const QModelIndex index = it->parent()
                                  ? m_tree->model()->index(it->parent()->indexOfChild(it), 0,
                                                           m_tree->model()->index(m_tree->indexOfTopLevelItem(it->parent()), 0))
                                  : m_tree->model()->index(m_tree->indexOfTopLevelItem(it), 0);
    const QPersistentModelIndex target(index);
    // The view's editor keeps the focus only while its window is active: when
    // the window comes to the front later, the focus returns to the tree and
    // the editor closes. So the window is brought to the front first and the
    // editor opens once it is there (or after a short wait, when no window
    // manager reports the activation).
    QWidget *window = m_tree->window();
    if (window->isActiveWindow()) {
        openCaptionEditor(row);
        return;
    }
    window->activateWindow();
    // `opened` is the guard shared by the focus signal and the 300 ms timer: whichever runs first
    // opens the editor and marks it done, and later calls return. Deleting it also drops its
    // connection and any pending call.
    auto *opened = new QObject(this);
    const auto open = [this, target, opened] {
        if (opened->property("done").toBool())
            return;
        opened->setProperty("done", true);
        opened->deleteLater();
        if (target.isValid())
            openCaptionEditor(flatRow(m_tree, target));
    };
    // The widgets learn of the activation after this signal.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, opened, [window, opened, open](QWindow *focus) {
        if (focus && focus == window->windowHandle())
            QTimer::singleShot(0, opened, open);
    });
    QTimer::singleShot(300, opened, open);
}

void NavList::openCaptionEditor(int row)
{
    QTreeWidgetItem *it = item(row);
    if (!it)
        return;
    // The delegate's QLineEdit opens here; captionEditor finds it among the viewport's visible
    // children.
    m_tree->editItem(it, 0);
    // QPointer lets the deferred focus call see an editor that was closed and deleted in the
    // meantime.
    QPointer<QWidget> editor = captionEditor();
    if (!editor)
        return;
    // A menu that has just closed may still hand the focus back to the
    // control it came from: the editor takes it again right after.
    const auto take = [editor] {
        if (editor && !editor->hasFocus())
            editor->setFocus(Qt::OtherFocusReason);
    };
    take();
    QTimer::singleShot(0, editor, take);
}

QWidget *NavList::captionEditor() const
{
    // A closed editor lingers hidden until it is deleted.
    const auto editors = m_tree->viewport()->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLineEdit *editor : editors)
        if (editor->isVisibleTo(m_tree->viewport()))
            return editor;
    return nullptr;
}

void NavList::refresh() { m_tree->viewport()->update(); }

NavList::Badge NavList::badge(double textWidth)
{
    Badge b;
    // The width is 1.5 times the text width, at least 24, plus 2, and the text is centred with a
    // one-pixel shift. Example: text 10 wide gives width 26 and offset int(1 + 16 / 2) = 9; text
    // 20 wide gives 32 and 7.
    b.width = int(std::max(24.0, 1.5 * textWidth)) + 2;
    b.textOffset = int(1 + (b.width - textWidth) / 2);
    return b;
}

bool NavList::hasCount(const QString &count)
{
    // The number at the start of the text; "" reads as 0.
    int digits = 0;
    while (digits < count.size() && count.at(digits).isDigit())
        ++digits;
    return digits > 0 && count.left(digits).toLongLong() > 0;
}

// The active colours need both the window's active look and an enabled tree.
bool NavList::activeLook() const { return ControlWindow::activeLookOf(m_tree) && m_tree->isEnabled(); }

QImage NavList::pictureOf(const QString &code, const QString &count) const
{
    // Fixed codes are compared in upper case. The trash looks full only while its count is
    // positive. Any other code is treated as a folder, and its icon comes from the host's
    // folderIcon handler, or no picture when no handler is set.
    const QString c = code.toUpper();
    if (c == QLatin1String("DB"))
        return Pictures::IcDB();
    if (c == QLatin1String("ISW"))
        return Pictures::IcOk();
    if (c == QLatin1String("ISC"))
        return Pictures::IcContract();
    if (c == QLatin1String("CNT1") || c == QLatin1String("FLIW"))
        return Pictures::IcCheck();
    if (c == QLatin1String("CNT2"))
        return Pictures::IcHistory();
    if (c == QLatin1String("CNT3"))
        return Pictures::IcWarning();
    if (c == QLatin1String("CNT4") || c == QLatin1String("FLNW"))
        return Pictures::IcDel();
    if (c == QLatin1String("CAT") || c == QLatin1String("SCAT"))
        return Pictures::IcBookmark();
    if (c == QLatin1String("TAG") || c == QLatin1String("STAG"))
        return Pictures::IcTag();
    if (c == QLatin1String("TR"))
        return hasCount(count) ? Pictures::IcTrashFull() : Pictures::IcTrash();
    if (c == QLatin1String("OT"))
        return Pictures::IcCalAll();
    if (c == QLatin1String("OP") || c == QLatin1String("OF"))
        return Pictures::IcCal();
    return m_handlers.folderIcon ? m_handlers.folderIcon(code) : QImage();
}

void NavList::paintBackground(QPainter &p, int row, int width, int height) const
{
    const bool active = activeLook();
    p.fillRect(QRect(0, 0, width, height), active ? QColor(209, 215, 226) : QColor(226, 226, 226));
    // Rows start with the base colour; missing rows and titles stay that way.
    if (row < 0 || row >= rowCount() || isTitle(cell(row, CellCode)))
        return;
    const QString marker = cell(row, CellMarker);
    // Marker "1" and marker "2" each get their own fill in an active window, and the same grey
    // when it is not.
    if (marker == QLatin1String("1"))
        p.fillRect(QRect(0, 0, width, height), active ? QColor(140, 168, 200) : QColor(182, 182, 182));
    else if (marker == QLatin1String("2"))
        p.fillRect(QRect(0, 0, width, height), active ? QColor(216, 138, 82) : QColor(182, 182, 182));
}

void NavList::paintEmptyArea(QPainter &p) const
{
    p.fillRect(m_tree->viewport()->rect(), activeLook() ? QColor(209, 215, 226) : QColor(226, 226, 226));
}

void NavList::paintRow(QPainter &p, int row, int width, int height) const
{
    p.setRenderHint(QPainter::Antialiasing, true);
    paintBackground(p, row, width, height);
    if (row < 0 || row >= rowCount())
        return;

    const QString caption = cell(row, CellCaption);
    const QString code = cell(row, CellCode);
    const QString count = cell(row, CellCount);
    // A title never looks marked, whatever its marker cell holds.
    const bool marked = !isTitle(code) && !cell(row, CellMarker).isEmpty();
    const int x = textX(depth(row));
    const int y = baseline();

    if (expandable(row)) {
        // The disclosure triangle: right when closed, down when open.
        const double cx = x - kTriangleWidth / 2.0;
        const double cy = height / 2.0;
        QPainterPath triangle;
        if (expanded(row)) {
            triangle.moveTo(cx - 4, cy - 2);
            triangle.lineTo(cx + 4, cy - 2);
            triangle.lineTo(cx, cy + 3);
        } else {
            triangle.moveTo(cx - 2, cy - 4);
            triangle.lineTo(cx + 3, cy);
            triangle.lineTo(cx - 2, cy + 4);
        }
        triangle.closeSubpath();
        p.fillPath(triangle, marked ? QColor(255, 255, 255) : QColor(113, 126, 142));
    }

    if (isTitle(code)) {
        // A section title, engraved: a light copy one pixel lower.
        p.setFont(systemFont(14, true));
        p.setPen(QColor(232, 232, 232));
        drawText(p, caption, x, y + 1, width - x);
        p.setPen(QColor(113, 126, 142));
        drawText(p, caption, x, y, width - x);
        return;
    }

    const QImage picture = pictureOf(code, count);
    // The picture's top sits 13 pixels above the baseline, 8 pixels right of x.
    if (!picture.isNull())
        BVModule::DrawRetina(p, picture, x + 8, y - 13);

    // When there is no badge, badgeWidth stays 0 and the caption gets the extra room.
    int badgeWidth = 0;
    if (hasCount(count)) {
        p.setFont(smallSystemFont(true));
        const double w = QFontMetricsF(p.font()).horizontalAdvance(count);
        const Badge b = badge(w);
        badgeWidth = b.width;
        const bool appActive = ControlWindow::activeLookOf(m_tree);
        const bool dateRow = isPeriodRow(code);
        QColor outer, inner, text;
        bool outline = false;
        // Three looks: marked in an active window, filled blue, or orange for a period row; marked
        // but inactive, a grey fill with no rim; unmarked, only a grey outline.
        if (marked && appActive) {
            outer = dateRow ? QColor(202, 102, 32) : QColor(2, 108, 182);
            inner = dateRow ? QColor(212, 122, 62) : QColor(72, 142, 202);
            text = QColor(255, 255, 255);
        } else if (marked) {
            inner = QColor(168, 168, 168);
            text = QColor(64, 64, 64);
        } else {
            outer = QColor(127, 127, 127);
            outline = true;
            text = QColor(127, 127, 127);
        }
        // The outer rectangle is one pixel larger than the inner on every side, and its right edge
        // lies 5 pixels from the row's end.
        const QRectF outerRect(width - b.width - 7, 2, b.width + 2, 16);
        const QRectF innerRect(width - b.width - 6, 3, b.width, 14);
        // Corner arcs 14 wide and 16 high: radii of half of each.
        if (outer.isValid()) {
            if (outline) {
                p.setPen(outer);
                p.setBrush(Qt::NoBrush);
                // The half-pixel inset puts the one-pixel outline on whole pixels.
                p.drawRoundedRect(outerRect.adjusted(0.5, 0.5, -0.5, -0.5), 7, 8);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(outer);
                p.drawRoundedRect(outerRect, 7, 8);
            }
        }
        if (inner.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(inner);
            p.drawRoundedRect(innerRect, 7, 8);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(text);
        p.drawText(QPointF(width - b.width - 6 + b.textOffset, y - 1), count);
    }

    p.setFont(systemFont());
    p.setPen(marked ? QColor(255, 255, 255) : QColor(0, 0, 0));
    // The caption runs from x + 32 to 12 pixels short of the badge, or of the row's end when there
    // is no badge.
    drawText(p, caption, x + 32, y, width - x - 32 - badgeWidth - 12);
}

bool NavList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::Paint: {
            // The part below the last row; the rows are drawn over it.
            QPainter p(m_tree->viewport());
            paintEmptyArea(p);
            // Returning false lets the tree paint its rows over this fill.
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            const int row = rowOf(m_tree->itemAt(pos));
            if (row < 0)
                return true;
            // A left press inside the triangle area toggles the row and goes no further.
            const int triangleLeft = textX(depth(row)) - kTriangleWidth;
            if (mouse->button() == Qt::LeftButton && expandable(row) && pos.x() >= triangleLeft
                && pos.x() < triangleLeft + kTriangleWidth) {
                setExpanded(row, !expanded(row));
                return true;
            }
            // The tree never sees the press, so it is given the focus by hand.
            m_tree->setFocus(Qt::MouseFocusReason);
            // A double click calls only doubleClick; the press before it has already gone to
            // cellClick.
            if (event->type() == QEvent::MouseButtonDblClick) {
                if (mouse->button() == Qt::LeftButton && m_handlers.doubleClick)
                    m_handlers.doubleClick();
                return true;
            }
            // Selection is left to the host: the view never receives the press. A right press
            // passes contextual as true.
            if (m_handlers.cellClick)
                m_handlers.cellClick(row, mouse->button() == Qt::RightButton);
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Clicks are handled on the press; no drag selection.
            return true;
        default:
            return false;
        }
    }
    // A key the caption editor leaves (Shift, an arrow) reaches the tree too:
    // only keys typed on the tree itself are the list's.
    if (watched == m_treeObject && event->type() == QEvent::KeyPress && m_tree->hasFocus()) {
        if (m_handlers.keyDown)
            m_handlers.keyDown(static_cast<QKeyEvent *>(event)->text());
    }
    return false;
}
