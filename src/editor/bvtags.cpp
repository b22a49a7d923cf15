/*
 * Implements a tag field drawn on a child surface, which takes the focus and forwards keys,
 * painting, focus and mouse events to BVTags. Tags live in six index-aligned lists: names, cached
 * pill rectangles and selection flags. layout() computes positions from text widths, and a paint
 * with newRefresh set copies them into the cached rectangles that hit-testing reads. Typed text
 * builds up in newItem and becomes a pill through take() on Return, a click, or a focus loss after
 * the focused look has been dropped. After each paint TimerWinHeight animates any height change,
 * and TimerBlink toggles the caret while the surface holds the focus.
 */
#include "editor/bvtags.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "archive/tagdictionary.h"
#include "kit/keytext.h"
#include "platform/beep.h"

namespace {

// Caps only typed characters; a paste replaces the pending text whole.
constexpr int kMaxTyped = 32;
// Drawn in a pill only when there are no tags and no focused look.
const QString kPlaceholder = QStringLiteral("...");

} // namespace

// The drawing surface of the field: it takes the keyboard focus, Tab
// included, and hands everything to the field.
class TagsCanvas : public QWidget
{
public:
    explicit TagsCanvas(BVTags *field) : QWidget(field), m_field(field)
    {
        setObjectName(QStringLiteral("CanvasTags"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }
    // The field is being undone: the surface outlives it a little and may
    // still lose the focus, with nothing left to hand that to.
    void forgetField() { m_field = nullptr; }

protected:
    bool event(QEvent *event) override
    {
        // Tab reaches the key rules before it can move the focus.
        if (m_field && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool command = key->modifiers() & Qt::ControlModifier;
            QString text = KeyText::of(key->key(), key->modifiers(), key->text());
            // With Control held, the text becomes the bare letter (upper case with Shift), so a
            // Control chord reaches the key rules as its letter; qtKey still names the key.
            if (command && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
                const QChar letter(u'a' + (key->key() - Qt::Key_A));
                text = (key->modifiers() & Qt::ShiftModifier) ? letter.toUpper() : letter;
            }
            // Only a handled key is accepted and stops here; any other key goes on to
            // QWidget::event, which can move the focus.
            if (!text.isEmpty() && m_field->CanvasTags_KeyDown(text, command, key->key())) {
                key->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_field)
            return;
        QPainter g(this);
        m_field->CanvasTags_Paint(g);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        if (m_field)
            m_field->CanvasTags_GotFocus();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        if (m_field)
            m_field->CanvasTags_LostFocus();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_field)
            return;
        const QPoint at = event->position().toPoint();
        // The right button makes the press contextual; Control makes it toggle the selection.
        m_field->CanvasTags_MouseDown(at.x(), at.y(), event->button() == Qt::RightButton,
                                      event->modifiers() & Qt::ControlModifier);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The second press of a double click, then the double click itself.
        if (!m_field)
            return;
        const QPoint at = event->position().toPoint();
        const bool contextual = event->button() == Qt::RightButton;
        m_field->CanvasTags_MouseDown(at.x(), at.y(), contextual, event->modifiers() & Qt::ControlModifier);
        // A right-button double click counts only as a press.
        if (!contextual)
            m_field->CanvasTags_DoubleClick(at.x(), at.y());
    }

private:
    BVTags *m_field;
};

BVTags::BVTags(QWidget *parent) : QWidget(parent)
{
    CanvasTags = new TagsCanvas(this);
    // The surface covers the whole field and receives its focus; resizeEvent keeps it covering.
    CanvasTags->setGeometry(rect());
    setFocusProxy(CanvasTags);
    setFocusPolicy(Qt::StrongFocus);
    TimerBlink = new QTimer(this);
    // The caret blinks every 500 ms; height steps come every 20 ms.
    TimerBlink->setInterval(500);
    TimerWinHeight = new QTimer(this);
    TimerWinHeight->setInterval(20);
    connect(TimerBlink, &QTimer::timeout, this, &BVTags::TimerBlink_Action);
    connect(TimerWinHeight, &QTimer::timeout, this, &BVTags::TimerWinHeight_Action);
}

// QWidget's destructor deletes the surface only after this body has run, when the BVTags part is
// already gone.
BVTags::~BVTags() { static_cast<TagsCanvas *>(CanvasTags)->forgetField(); }

bool BVTags::AddTag(const QString &name) { return take(name) == Taken::Added; }

BVTags::Taken BVTags::take(const QString &name)
{
    // Stored, it would read back as other names than the pill shows.
    if (Tags::holdsSeparator(name)) {
        emit NameRefused(name);
        return Taken::Refused;
    }
    // Duplicates are found ignoring case. Adding "Work" while "work" is held rewrites the held
    // name to "Work" in place, adds no pill and returns Held, without setting newRefresh or asking
    // for a repaint.
    const QString lower = name.toLower();
    for (QString &held : TagsItems) {
        if (held.toLower() == lower) {
            held = name;
            return Taken::Held;
        }
    }
    appendPill(name);
    // newRefresh makes the next paint copy every rectangle from layout(), including the new
    // pill's.
    newRefresh = true;
    CanvasTags->update();
    return Taken::Added;
}

void BVTags::appendPill(const QString &name)
{
    // Placed by the next paint; until then the mouse cannot hit it.
    TagsItems.append(name);
    // All six lists stay the same length and index-aligned; every add, remove or clear touches
    // each of them.
    TagsLeft.append(0);
    TagsTop.append(0);
    TagsWidth.append(0);
    TagsHeight.append(0);
    TagsSelected.append(false);
}

void BVTags::RemoveTag(qint64 index)
{
    // An index out of range is ignored.
    if (index < 0 || index >= TagsItems.size())
        return;
    TagsItems.removeAt(index);
    TagsLeft.removeAt(index);
    TagsTop.removeAt(index);
    TagsWidth.removeAt(index);
    TagsHeight.removeAt(index);
    TagsSelected.removeAt(index);
    newRefresh = true;
    CanvasTags->update();
}

void BVTags::DeleteAllTag()
{
    TagsItems.clear();
    TagsLeft.clear();
    TagsTop.clear();
    TagsWidth.clear();
    TagsHeight.clear();
    TagsSelected.clear();
    newRefresh = true;
    CanvasTags->update();
}

QString BVTags::Value() const { return TagsItems.join(Tags::separator()); }

void BVTags::setValue(const QString &value)
{
    DeleteAllTag();
    if (value.isEmpty())
        return;
    // Pieces go in through appendPill, not take(), so neither duplicates nor separators are
    // checked here.
    for (const QString &piece : Tags::pieces(value))
        appendPill(piece);
    newRefresh = true;
    CanvasTags->update();
}

void BVTags::ClearFocus()
{
    newItem.clear();
    isFocused = false;
    newRefresh = true;
    CanvasTags->update();
}

void BVTags::SetFocus()
{
    isFocused = true;
    CanvasTags->setFocus(Qt::OtherFocusReason);
    CanvasTags->update();
}

BVTags::Layout BVTags::layout(int width, int lineHeight, const QVector<int> &widths, int pendingWidth, bool focused,
                              int placeholderWidth)
{
    // Example with g 14 and width 200, widths 60, 80 and 50, focused, nothing pending. Pill 1 gets
    // rect (2,5,76,20) and x becomes 90. Pill 2 fits (186 ≤ 200), gets rect (82,5,96,20), and x
    // becomes 190. Pill 3 needs 256, so it wraps to baseline 45 with rect (2,31,66,20). The caret
    // lands at (75,45) and wantedHeight is 55.
    const int g = lineHeight;
    Layout out;
    int x = 10;
    int baseline = g + 5;
    // A pill extends 8 pixels beyond its text on each side, and from one line height above the
    // baseline to 6 pixels below it.
    const auto pill = [&](int w) { return QRect(x - 8, baseline - g, w + 16, g + 6); };
    if (!focused && widths.isEmpty())
        out.placeholder = pill(placeholderWidth);
    for (const int w : widths) {
        // A line breaks when the pill's right edge plus 8 pixels of margin passes the width; lines
        // are g+12 apart.
        if (width < x + w + 16) {
            x = 10;
            baseline += g + 12;
        }
        out.pills.append(pill(w));
        out.textAt.append(QPoint(x, baseline));
        // The next text starts 20 pixels on, which leaves 4 pixels between adjacent pills.
        x += w + 20;
    }
    // A negative width means nothing is pending, and the caret follows the last pill.
    if (pendingWidth >= 0) {
        if (width < x + pendingWidth + 16) {
            x = 10;
            baseline += g + 12;
        }
        out.pendingAt = QPoint(x, baseline);
        x += pendingWidth + 5;
    }
    // The caret also wraps when fewer than 24 pixels remain, but only with the focused look.
    if (focused && width < x + 24) {
        x = 10;
        baseline += g + 12;
    }
    out.caret = QPoint(x - 5, baseline);
    out.wantedHeight = baseline + 10;
    return out;
}

void BVTags::CanvasTags_Paint(QPainter &g)
{
    const int W = CanvasTags->width();
    const int H = CanvasTags->height();
    const QFontMetrics metrics(CanvasTags->font());
    // Without the focused look nothing is filled, so the parent shows through.
    if (isFocused) {
        g.fillRect(0, 0, W, H, Qt::white);
        g.setPen(QColor(128, 128, 128));
        g.drawRect(0, 0, W - 1, H - 1);
    }
    // The line height is the wrapped bounding height of "Aj1", which covers ascenders, descenders
    // and digits.
    const int lineHeight = metrics.boundingRect(QRect(0, 0, 100, 10000), Qt::TextWordWrap, QStringLiteral("Aj1")).height();
    QVector<int> widths;
    for (const QString &name : std::as_const(TagsItems))
        widths.append(metrics.horizontalAdvance(name));
    const Layout laid = layout(W, lineHeight, widths, newItem.isEmpty() ? -1 : metrics.horizontalAdvance(newItem),
                               isFocused, metrics.horizontalAdvance(kPlaceholder));

    g.setRenderHint(QPainter::Antialiasing);
    const auto drawPill = [&](const QRect &r, const QColor &fill, const QColor &border) {
        g.setPen(border);
        g.setBrush(fill);
        g.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    };
    const QColor unselectedFill(226, 232, 238);
    const QColor unselectedBorder(198, 208, 222);
    const QColor dark(32, 32, 32);
    if (!laid.placeholder.isEmpty()) {
        drawPill(laid.placeholder, unselectedFill, unselectedBorder);
        g.setPen(dark);
        g.drawText(QPoint(10, lineHeight + 5), kPlaceholder);
    }
    for (int i = 0; i < TagsItems.size(); ++i) {
        // Rectangles are copied only while newRefresh is set; otherwise the cached ones are drawn
        // and hit-tested. A change that moves pills therefore needs newRefresh.
        if (newRefresh) {
            const QRect r = laid.pills.at(i);
            TagsLeft[i] = r.left();
            TagsTop[i] = r.top();
            TagsWidth[i] = r.width();
            TagsHeight[i] = r.height();
        }
        const QRect r(int(TagsLeft.at(i)), int(TagsTop.at(i)), int(TagsWidth.at(i)), int(TagsHeight.at(i)));
        QColor text = dark;
        if (!isFocused) {
            // Unfocused pills are a faint blue (alpha 23) and show no selection.
            drawPill(r, QColor(0, 128, 255, 255 - 232), QColor(172, 212, 252));
        } else if (TagsSelected.at(i)) {
            drawPill(r, QColor(0, 128, 255), QColor(0, 128, 128));
            text = QColor(252, 252, 252);
        } else {
            drawPill(r, unselectedFill, unselectedBorder);
        }
        g.setPen(text);
        g.drawText(laid.textAt.at(i), TagsItems.at(i));
    }
    if (!newItem.isEmpty()) {
        g.setPen(dark);
        g.drawText(laid.pendingAt, newItem);
    }
    if (cursorON) {
        g.setRenderHint(QPainter::Antialiasing, false);
        g.setPen(dark);
        g.drawLine(laid.caret.x(), laid.caret.y() - lineHeight + 2, laid.caret.x(), laid.caret.y() + 2);
    }
    // WinHeight is the target height, and the timer runs until the widget reaches it.
    if (laid.wantedHeight != WinHeight) {
        WinHeight = laid.wantedHeight;
        TimerWinHeight->start();
    }
    // Cleared after the copy, so later paints reuse the cached rectangles.
    newRefresh = false;
}

void BVTags::TimerWinHeight_Action()
{
    // Moves 20 pixels toward WinHeight and stops exactly on it: from 40 to 75 it goes to 60, then
    // to 75, and stops. Resizing is raised on every step.
    int h = height();
    if (h < WinHeight) {
        h += 20;
        if (h > WinHeight) {
            h = int(WinHeight);
            TimerWinHeight->stop();
        }
    } else {
        h -= 20;
        if (h < WinHeight) {
            h = int(WinHeight);
            TimerWinHeight->stop();
        }
    }
    resize(width(), h);
    emit Resizing();
}

void BVTags::TimerBlink_Action()
{
    cursorON = !cursorON;
    CanvasTags->update();
}

void BVTags::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can rewrap the lines, so the next paint recopies the rectangles.
    CanvasTags->setGeometry(rect());
    newRefresh = true;
}

void BVTags::selectAll(bool selected)
{
    for (bool &s : TagsSelected)
        s = selected;
}

bool BVTags::hit(int index, int x, int y) const
{
    // The bounds are strict, so a pill not yet placed (all zero) is never hit, and neither are a
    // pill's exact edges.
    return TagsLeft.at(index) < x && x < TagsLeft.at(index) + TagsWidth.at(index) && TagsTop.at(index) < y
           && y < TagsTop.at(index) + TagsHeight.at(index);
}

void BVTags::commitPending(bool raise)
{
    // Text that is blank after trimming does nothing.
    const QString name = newItem.trimmed();
    if (name.isEmpty())
        return;
    switch (take(name)) {
    case Taken::Added:
        newItem.clear();
        // raise is false for Return, whose caller raises TextChange itself whatever the result.
        if (raise)
            emit TextChange(newItem);
        break;
    case Taken::Held:
        // A held name leaves the text pending, and a beep sounds.
        Beep::sound();
        break;
    case Taken::Refused:
        // Kept, for the user to mend; the host has said why.
        break;
    }
}

bool BVTags::CanvasTags_KeyDown(const QString &key, bool command, int qtKey)
{
    bool consumed = false;
    // The host sees every key first; consumed set to true ends handling here, and the key counts
    // as handled.
    emit KeyDown(key, consumed);
    if (consumed)
        return true;
    // The canvas passes only non-empty key text.
    const ushort code = key.at(0).unicode();
    const QString clipboard = QApplication::clipboard()->text();
    bool handled = true;
    if (command && qtKey == Qt::Key_A) {
        selectAll(true);
    } else if (command && qtKey == Qt::Key_D) {
        selectAll(false);
    } else if (command && qtKey == Qt::Key_V && !clipboard.isEmpty()) {
        selectAll(false);
        newItem = clipboard;
    } else if ((code == 8 || code == 127) && TagsSelected.contains(true)) {
        // Removed from the end backward, so the indexes still to visit are not shifted by earlier
        // removals.
        for (qint64 i = TagsSelected.size() - 1; i >= 0; --i) {
            if (TagsSelected.at(i))
                RemoveTag(i);
        }
    } else if (code == 8 && !newItem.isEmpty()) {
        newItem.chop(1);
        emit TextChange(newItem);
    } else if (code == 8 && !TagsItems.isEmpty()) {
        // With nothing pending, Backspace selects the last pill, and a second Backspace removes it
        // through the selected-pill branch.
        TagsSelected.last() = true;
    } else if (code == 13 || code == 3) {
        // The text is kept when the tag exists already (the beep says so)
        // or is refused (the host says why).
        commitPending(false);
        emit TextChange(newItem);
    } else if ((code >= 32 && code <= 126) || code > 127) {
        // Characters past 32 are dropped, yet TextChange is still raised; typing also clears any
        // selection.
        if (newItem.size() < kMaxTyped)
            newItem += key;
        selectAll(false);
        emit TextChange(newItem);
    } else if (code == 27) {
        // Escape clears the pending text only when it is not blank.
        if (!newItem.trimmed().isEmpty())
            newItem.clear();
    } else {
        // Unhandled keys return false, so TagsCanvas passes them on to QWidget::event.
        handled = false;
    }
    if (handled)
        CanvasTags->update();
    return handled;
}

void BVTags::CanvasTags_MouseDown(int x, int y, bool contextual, bool command)
{
    if (contextual) {
        emit ContextualMenu();
    } else {
        // A plain press first turns the pending text into a tag, raising TextChange on success.
        // With Control the pill under the pointer then toggles; otherwise it becomes the only
        // selection, and a press on empty space selects nothing.
        commitPending(true);
        for (int i = 0; i < TagsItems.size(); ++i) {
            if (command) {
                if (hit(i, x, y))
                    TagsSelected[i] = !TagsSelected.at(i);
            } else {
                TagsSelected[i] = hit(i, x, y);
            }
        }
    }
    // Every press, right-button ones included, takes the keyboard focus.
    CanvasTags->setFocus(Qt::MouseFocusReason);
    CanvasTags->update();
}

void BVTags::CanvasTags_DoubleClick(int x, int y)
{
    for (int i = 0; i < TagsItems.size(); ++i) {
        // The press just before this selected the pill under the pointer. Its name is copied into
        // the pending text, and the pill is deselected but kept.
        if (hit(i, x, y) && TagsSelected.at(i)) {
            TagsSelected[i] = false;
            newItem = TagsItems.at(i);
            emit TextChange(newItem);
        }
    }
    CanvasTags->setFocus(Qt::MouseFocusReason);
    CanvasTags->update();
}

void BVTags::CanvasTags_GotFocus()
{
    isFocused = true;
    TimerBlink->start();
    CanvasTags->update();
    emit GotFocus();
}

void BVTags::CanvasTags_LostFocus()
{
    // isFocused is false only after ClearFocus, which empties newItem, so this branch needs
    // pending text written after that. take()'s result is not used.
    if (!isFocused && !newItem.trimmed().isEmpty()) {
        // The field is left: a refused text goes with it, said once.
        const QString name = newItem.trimmed();
        newItem.clear();
        take(name);
    }
    // Losing the focus keeps isFocused and the focused look; only the caret stops and is hidden.
    TimerBlink->stop();
    cursorON = false;
    CanvasTags->update();
    emit LostFocus();
}
