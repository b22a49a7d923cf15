/*
 * Draws the suggestion balloon and turns the user's keys and clicks in its list into ItemSelected
 * and Hide. The host clears and fills rows with DeleteAllRows and AddRow, moves the highlight with
 * setListIndex and reads rows back with List. Each paint rebuilds the balloon's shapes from the
 * current size. resizeEvent keeps the list inset inside the drawn body. One event filter watches
 * both the list (for keys) and its viewport (for presses and double clicks).
 */
#include "editor/bvsearchresult.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "kit/dialogparts.h"
#include "kit/keytext.h"

namespace {

// kBody fills both the balloon body and the list cells, so the list blends into it; kGrey is the
// base of the shadows and the outline, whose alpha is set per shape.
const QColor kBody(236, 243, 254);
const QColor kGrey(32, 32, 32);

} // namespace

BVSearchResult::BVSearchResult(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Translucent, so that what lies beneath shows through the cut corners and the faint shadows.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(350, 120);

    ListSearch = new QListWidget(this);
    ListSearch->setObjectName(QStringLiteral("ListSearch"));
    ListSearch->setFrameShape(QFrame::NoFrame);
    ListSearch->setFocusPolicy(Qt::ClickFocus);
    ListSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    ListSearch->setUniformItemSizes(true);
    ListSearch->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListSearch->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListSearch->setDragEnabled(false);
    ListSearch->setAttribute(Qt::WA_MacShowFocusRect, false);
    ListSearch->setFont(DialogParts::pixelFont(11));
    // Cells take the balloon's colour; the selection keeps its highlight.
    QPalette palette = ListSearch->palette();
    palette.setColor(QPalette::Base, kBody);
    palette.setColor(QPalette::Window, kBody);
    ListSearch->setPalette(palette);
    // Keys reach the list itself, while mouse presses reach its viewport, so both are filtered.
    ListSearch->installEventFilter(this);
    ListSearch->viewport()->installEventFilter(this);
    // The list sits 10 pixels in from each side, 2 from the top and 13 from the bottom, inside the
    // body drawn by balloon().
    ListSearch->setGeometry(10, 2, width() - 20, height() - 15);
}

void BVSearchResult::DeleteAllRows() { ListSearch->clear(); }

void BVSearchResult::AddRow(const QString &text)
{
    auto *item = new QListWidgetItem(text, ListSearch);
    // Every row is 16 pixels high, in keeping with uniformItemSizes.
    item->setSizeHint(QSize(0, 16));
}

qint64 BVSearchResult::ListCount() const { return ListSearch->count(); }

qint64 BVSearchResult::ListIndex() const
{
    const QList<QListWidgetItem *> selected = ListSearch->selectedItems();
    // Under single selection at most one item is selected; with none the result is -1.
    return selected.isEmpty() ? -1 : ListSearch->row(selected.first());
}

void BVSearchResult::setListIndex(qint64 row)
{
    // Any row out of range, -1 included, clears both the selection and the current row, so
    // ListIndex then gives -1.
    if (row < 0 || row >= ListCount()) {
        ListSearch->clearSelection();
        ListSearch->setCurrentRow(-1);
        return;
    }
    ListSearch->setCurrentRow(int(row), QItemSelectionModel::ClearAndSelect);
    ListSearch->scrollToItem(ListSearch->item(int(row)));
}

QString BVSearchResult::List(qint64 row) const
{
    if (row < 0 || row >= ListCount())
        return QString();
    return ListSearch->item(int(row))->text();
}

void BVSearchResult::setScrollPosition(qint64 row)
{
    if (row >= 0 && row < ListCount())
        ListSearch->scrollToItem(ListSearch->item(int(row)), QAbstractItemView::PositionAtTop);
    else
        ListSearch->verticalScrollBar()->setValue(0);
}

void BVSearchResult::Hide()
{
    DeleteAllRows();
    setVisible(false);
    emit LostFocus();
}

QPolygon BVSearchResult::corners(int x0, int y0, int w, int h, int c)
{
    const int x1 = x0 + w;
    const int y1 = y0 + h;
    // Nine points close the shape: a straight top edge, and each bottom corner cut diagonally by c
    // with one extra point a pixel in. For example, corners(5,1,340,110,4) has its bottom edge
    // from x 9 to 341 at y 111.
    return QPolygon({QPoint(x0, y0), QPoint(x1, y0), QPoint(x1, y1 - c), QPoint(x1 - 1, y1 - 1), QPoint(x1 - c, y1),
                     QPoint(x0 + c, y1), QPoint(x0 + 1, y1 - 1), QPoint(x0, y1 - c), QPoint(x0, y0)});
}

QVector<BVSearchResult::Shape> BVSearchResult::balloon(int width, int height)
{
    QVector<Shape> shapes;
    // Shadow steps n = 4 .. 0, darkest next to the body.
    for (int n = 4; n >= 0; --n) {
        // Alpha is 255 minus this value: n=4 gives 238+16/4=242 (alpha 13), n=3 gives 240 (15),
        // n=2 gives 239 (16), and n=1 and n=0 give 238 (17). Drawn outermost first, the
        // overlapping layers darken toward the body.
        const int transparency = std::min(252, 238 + n * n / 4);
        QColor grey = kGrey;
        grey.setAlpha(255 - transparency);
        // Step n grows the shape by n on each side around a base one pixel right of and below the
        // body. For a 350 by 120 widget, n=4 spans x 2 to 350 and y -2 to 116.
        shapes.append({corners(6 - n, 2 - n, std::max(width - 10 + 2 * n, 60), std::max(height - 10 + 2 * n, 60),
                               4 + n / 2),
                       grey, true});
    }
    const QPolygon body = corners(5, 1, std::max(width - 10, 60), std::max(height - 10, 60), 4);
    shapes.append({body, kBody, true});
    QColor outline = kGrey;
    outline.setAlpha(63);
    // The outline reuses the body polygon, unfilled, with alpha 63.
    shapes.append({body, outline, false});
    return shapes;
}

void BVSearchResult::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    for (const Shape &shape : balloon(width(), height())) {
        if (shape.filled) {
            g.setPen(Qt::NoPen);
            g.setBrush(shape.color);
        } else {
            g.setPen(shape.color);
            g.setBrush(Qt::NoBrush);
        }
        g.drawPolygon(shape.outline);
    }
}

void BVSearchResult::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ListSearch->setGeometry(10, 2, std::max(0, width() - 20), std::max(0, height() - 15));
}

bool BVSearchResult::ListSearch_KeyDown(const QString &key)
{
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    // Codes 32, 13 and 3 are the Space, Return and Enter of the class comment, and they confirm
    // only when a row is highlighted. The result is false in every case, so the list still
    // receives the key.
    if ((code == 32 || code == 13 || code == 3) && ListIndex() >= 0)
        emit ItemSelected(List(ListIndex()), true);
    // Escape (27) reports the empty, unconfirmed choice first; Hide then empties the list and
    // raises LostFocus.
    if (code == 27) {
        emit ItemSelected(QString(), false);
        Hide();
    }
    return false;
}

bool BVSearchResult::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListSearch && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = KeyText::of(key->key(), key->modifiers(), key->text());
        // Keys for which KeyText::of gives no text go straight to the list.
        return !text.isEmpty() && ListSearch_KeyDown(text);
    }
    if (watched == ListSearch->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            // A single press reports the row under the pointer as unconfirmed and returns false,
            // so the list still selects that row.
            if (const QListWidgetItem *item = ListSearch->itemAt(press->position().toPoint()))
                emit ItemSelected(item->text(), false);
            return false;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The rows may be gone once the host has taken the choice.
            if (ListIndex() >= 0)
                emit ItemSelected(List(ListIndex()), true);
            // Swallowed so the list does not act on the second press; the row selected by the
            // first press is the one confirmed.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
