#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

#include "kit/languages.h"

class QLineEdit;
class QPainter;

// The search box of the main window's toolbar: a magnifier that opens the
// search menu, a borderless one-line field and a clear button, inside a
// drawn rounded box. It keeps no search mode of its own: the host tells it
// which magnifier to show.
//
// Events: Search at every change of the text while the control is enabled
// (typed or set, never for a text set to the one it holds); Delete when a
// press on the clear button is released inside it, after the text was
// emptied; Menu on a press on the magnifier while enabled; KeyDown for every
// key but Escape pressed in the field (the host's answer true keeps the key
// from the field). Escape empties the text and raises nothing else.
class BVSearchField : public QWidget
{
    Q_OBJECT

public:
    explicit BVSearchField(QWidget *parent = nullptr);

    // The text as typed: not trimmed, not folded.
    QString Text() const;
    // Replaces the text; a change raises Search.
    void Text(const QString &text);
    void SetFocus();
    // Type-to-search from another control: focus, caret to the end (nothing
    // stays selected), the text appended (one Search), caret after it.
    void AddText(const QString &text);
    QColor FocusRingColor() const;
    // The full-text magnifier (with a dot in the lens) or the plain one.
    void UseSearchPlus();
    void UseSearchIcon();
    static constexpr Languages::Text Cons_CueSearch{u"BVSearchField.Cons_CueSearch", u"Rechercher"};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_CueSearch};

    // The host's answer to KeyDown; unset means "not handled".
    std::function<bool(const QString &key)> KeyDownHandler;

    QWidget *CanvasDelete = nullptr;
    QLineEdit *FieldSearch = nullptr;
    QWidget *CanvasSearch = nullptr;

    bool mouseOver = false;     // the pointer is over the clear button
    bool isFocused = false;     // the field holds the keyboard focus
    bool mousePressed = false;  // a press on the clear button lasts
    qint64 radius = 22;         // width and height of the corner arcs
    qint64 penW = 3;            // pen width of the focus ring
    QImage IcSearch;
    QImage IcDeletePressed;
    QImage IcDelete;

    // --- pure rules, public for their tests

    // Corner arcs by the system version text: 8 for 10.10 up to any later
    // 10.x, else 22 (no leading number counts as version 0):
    //   "10.9.5" -> 22  "10.10" -> 8  "10.15.7" -> 8  "11.2.3" -> 22  "" -> 22
    static qint64 radiusFor(const QString &systemVersion);
    // The ring colour from a system colour with components 0..1: each colour
    // 255 x c cut toward zero, the transparency max(132, trunc(255 - 255 a)),
    // so the ring is never more opaque than 123 of 255. An invalid colour
    // gives the default (46, 132, 242) at transparency 132.
    static QColor ringColor(const QColor &system);
    // Which picture the clear button shows: none while the field is empty,
    // the dark one under the mouse, else the light one.
    enum class ClearLook { None, Light, Dark };
    static ClearLook clearLook(bool textEmpty, bool over);
    // The four pictures, drawn at twice their shown size.
    static QImage plainMagnifier();
    static QImage fullTextMagnifier();
    static QImage clearPicture(bool dark);

signals:
    void Delete();
    void Search();
    void Menu();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Event_Open();
    void CanvasDelete_Paint(QPainter &g);
    void CanvasDelete_MouseDown();
    void CanvasDelete_MouseDrag(int x, int y);
    void CanvasDelete_MouseUp(int x, int y);
    void CanvasSearch_MouseDown();
    bool FieldSearch_KeyDown(QKeyEvent *event);
    void FieldSearch_TextChange();
    void FieldSearch_Focus(bool got);
    static void DrawIcon(QPainter &g, const QImage &picture, double x, double y);
};
