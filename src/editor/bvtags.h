#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QTimer;

// The tag field of the record editor: the record's tags as pills in rows
// that wrap at the field's width, the tag being typed after the last pill
// (newItem), pills selected by clicks and removed by keys, and a height that
// moves in steps of 20 pixels until every row fits. It reads and writes no
// archive: Value gives the tags in the stored form of Item.Tags.
//
// isFocused (the focused look) is not the keyboard focus: it is set when the
// drawing surface takes the focus or by SetFocus, and cleared only by
// ClearFocus. KeyDown reaches the host before the field's own key rules;
// setting `consumed` makes the field skip them.
class BVTags : public QWidget
{
    Q_OBJECT

public:
    explicit BVTags(QWidget *parent = nullptr);
    ~BVTags() override;

    QWidget *CanvasTags = nullptr;
    QTimer *TimerBlink = nullptr;
    QTimer *TimerWinHeight = nullptr;

    QStringList TagsItems;
    bool cursorON = false;
    bool isFocused = false;
    QVector<qint64> TagsLeft;
    QVector<qint64> TagsTop;
    QVector<qint64> TagsWidth;
    QVector<qint64> TagsHeight;
    QVector<bool> TagsSelected;
    bool newRefresh = false;
    // The pending text; written by the host without a repaint or TextChange.
    QString newItem;
    qint64 WinHeight = 0;

    // Adds a pill unless a tag equal in lower case is held: that one then
    // takes this spelling and the result is false. Not trimmed. A name that
    // holds the tag separator (any case) is refused: no pill, NameRefused,
    // false.
    bool AddTag(const QString &name);
    void RemoveTag(qint64 index);
    void DeleteAllTag();
    // The names joined by "</tags>"; "" with no tag. The pending text is not part of it.
    QString Value() const;
    // Every piece between separators (found in any case) becomes a pill, as it stands.
    void setValue(const QString &value);
    // Drops the pending text and the focused look (not the keyboard focus).
    void ClearFocus();
    // The focused look and the keyboard focus.
    void SetFocus();

    // The placement of the pills for a surface `width` wide, line height
    // `lineHeight`, pill text widths `widths`, the pending text's width
    // (0 when there is none). Lines start at x 10; a pill that does not fit
    // starts a new line, also when it is the first of a line.
    struct Layout
    {
        QVector<QRect> pills;      // the pill rectangles
        QVector<QPoint> textAt;    // each name's left and baseline
        QRect placeholder;         // the "..." pill; empty when not drawn
        QPoint pendingAt;          // the pending text's left and baseline
        QPoint caret;              // caret x and baseline
        int wantedHeight = 0;
    };
    static Layout layout(int width, int lineHeight, const QVector<int> &widths, int pendingWidth, bool focused,
                         int placeholderWidth);

signals:
    void Resizing();
    void GotFocus();
    void LostFocus();
    void TextChange(const QString &text);
    void KeyDown(const QString &key, bool &consumed);
    void ContextualMenu();
    // A name given to the field (typed, pasted, chosen) was refused: it
    // holds the tag separator. A typed one stays pending.
    void NameRefused(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TagsCanvas;
    void CanvasTags_Paint(class QPainter &g);
    void CanvasTags_GotFocus();
    void CanvasTags_LostFocus();
    void CanvasTags_MouseDown(int x, int y, bool contextual, bool command);
    void CanvasTags_DoubleClick(int x, int y);
    // True when the key was handled (also by the host).
    bool CanvasTags_KeyDown(const QString &key, bool command, int qtKey);
    void TimerBlink_Action();
    void TimerWinHeight_Action();
    void appendPill(const QString &name);
    void selectAll(bool selected);
    bool hit(int index, int x, int y) const;
    // The pending text made a tag, as Return and a click do.
    void commitPending(bool raise);
    enum class Taken { Added, Held, Refused };
    Taken take(const QString &name);
};
