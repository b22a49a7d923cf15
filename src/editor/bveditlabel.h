#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// The caption left of a field of the add/edit form. It draws its text on
// one line (shortened with an ellipsis) and, when the user may rename it,
// shows a pencil at its right end while the pointer is over it. A click
// released on the pencil, or a double-click, opens an edit field over the
// caption: Return or Enter confirms the trimmed text as the new caption and
// raises Action; Escape or the field losing the focus drops the typed text.
// The caption itself never takes the keyboard focus.
class BVEditLabel : public QWidget
{
    Q_OBJECT

public:
    explicit BVEditLabel(QWidget *parent = nullptr);

    QString Value() const { return mValue; }
    // Stores the text and repaints; nothing else.
    void setValue(const QString &value);

    bool isEditable = true;
    bool Over = false;      // the pointer is over a renamable caption
    bool OverEdit = false;  // the pointer is over its pencil

    QWidget *CanvasLabel() const { return m_canvas; }
    QLineEdit *FieldEdit() const { return m_field; }

    // Opens the edit field on the caption's text, focused, then raises Edit.
    void SubEdit();
    // Hides the edit field; the caption stays as it was.
    void Reset();
    // Takes the edit field's trimmed text as the caption, raises Action, then Reset.
    void Update();

    // The pencil is the right 20 pixels of a caption `width` wide: x > width - 20.
    static bool inPencilZone(int x, int width) { return x > width - 20; }
    // Baseline of the caption text in a caption `height` high for a text
    // `textHeight` high: the text is centred, one pixel up.
    static int baseline(int height, int textHeight);

signals:
    void Action();
    void Edit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CanvasLabel_Paint();
    void CanvasLabel_MouseDown(int x);
    void CanvasLabel_MouseUp(int x);
    void CanvasLabel_MouseMove(int x);
    void CanvasLabel_MouseEnter();
    void CanvasLabel_MouseExit();
    void CanvasLabel_DoubleClick();
    bool FieldEdit_KeyDown(int key);
    void FieldEdit_LostFocus();

    QString mValue;
    QWidget *m_canvas = nullptr;
    QLineEdit *m_field = nullptr;
    bool m_pressTracked = false;
};
