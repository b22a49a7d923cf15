/*
 * Builds and runs the modal message window: an icon, a bold title wrapped over a smaller message,
 * and up to three buttons along the bottom. run picks the look for the operation and sizes the
 * window through WinSize, which measures both texts wrapped at the message area's width. It then
 * shows the buttons the look names, places the window over the parent's window and blocks in exec.
 * Each button stores its word in returnValue and ends the dialog. The two canvases read the
 * dialog's texts and icon when they paint, and placeControls lays everything out from the current
 * size again after every resize.
 */
#include "kit/bvmsgdialog.h"

#include "kit/closerequest.h"

#include "kit/languages.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace BVMsg {
namespace {

// The starting width and the smallest height; setMinimumSize makes both a floor, so WinSize can
// only grow the dialog beyond them.
constexpr int kWidth = 500;
constexpr int kMinHeight = 140;

// The message area's margins: 104 left, 20 top, 20 right, 50 bottom.
QRect msgRect(const QSize &dialog) { return QRect(104, 20, dialog.width() - 124, dialog.height() - 70); }

// The text goes through Languages::lineBreaks exactly as MsgCanvas draws it, and the box is
// practically unbounded in height, so the measure matches the drawing and nothing is clipped.
double wrappedHeight(const QFont &font, const QString &text, int width)
{
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, Languages::lineBreaks(text))
        .height();
}

class IconCanvas : public QWidget
{
public:
    IconCanvas(Dialog *dialog, QWidget *parent) : QWidget(parent), m_dialog(dialog) {}

protected:
    // Scales the current icon to the whole 64 x 64 canvas; with no icon the canvas stays blank.
    void paintEvent(QPaintEvent *) override
    {
        if (m_dialog->myIcon.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), m_dialog->myIcon);
    }

private:
    Dialog *m_dialog;
};

// Draws the bold title and, below its last line, the message; both wrap at
// the area's width and are cut off at its bottom. Plain text only.
class MsgCanvas : public QWidget
{
public:
    MsgCanvas(Dialog *dialog, QWidget *parent) : QWidget(parent), m_dialog(dialog) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFont title = Dialog::titleFont();
        const QFontMetricsF tm(title);
        // The title box starts at line - ascent, so its first baseline falls at y = line; for
        // example, a spacing of 16.8 is truncated to 16, and with an ascent of 13 the box top is
        // 3.
        const double line = std::trunc(tm.lineSpacing());
        p.setFont(title);
        p.setPen(QColor(0, 0, 0));
        p.drawText(QRectF(0, line - tm.ascent(), width(), 1e6), Qt::TextWordWrap,
                   Languages::lineBreaks(m_dialog->MsgTitle));
        const double titleHeight = wrappedHeight(title, m_dialog->MsgTitle, width());
        const QFont info = Dialog::infoFont();
        p.setFont(info);
        p.setPen(QColor(63, 63, 63));
        p.drawText(QRectF(0, std::trunc(titleHeight + line) - QFontMetricsF(info).ascent(), width(), 1e6),
                   Qt::TextWordWrap, Languages::lineBreaks(m_dialog->MsgInfo));
    }

private:
    Dialog *m_dialog;
};

} // namespace

Dialog::Dialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setMinimumSize(kWidth, kMinHeight);
    setMaximumSize(32000, 32000);
    resize(kWidth, kMinHeight);
    // The application's name as its main window shows it, never the
    // program file's ("kartovex").
    setWindowTitle(QStringLiteral("Brovik Kartovex"));

    ButtonNo = new QPushButton(Languages::text(Languages::Cons_NO), this);
    ButtonYes = new QPushButton(Languages::text(Languages::Cons_Yes), this);
    CanvasIcon = new IconCanvas(this, this);
    ButtonCancel = new QPushButton(Languages::text(Languages::Cons_Cancel), this);
    CanvasMsg = new MsgCanvas(this, this);
    // The buttons start hidden and never default, with auto-default off so focus cannot make one
    // the default; run shows the ones the look needs and makes only the Return button the default.
    for (QPushButton *b : {ButtonNo, ButtonYes, ButtonCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->hide();
    }
    setTabOrder(ButtonNo, ButtonYes);
    setTabOrder(ButtonYes, ButtonCancel);
    CanvasIcon->setFocusPolicy(Qt::NoFocus);
    CanvasMsg->setFocusPolicy(Qt::NoFocus);
    connect(ButtonNo, &QPushButton::clicked, this, &Dialog::ButtonNo_Action);
    connect(ButtonYes, &QPushButton::clicked, this, &Dialog::ButtonYes_Action);
    connect(ButtonCancel, &QPushButton::clicked, this, &Dialog::ButtonCancel_Action);
    placeControls();
}

QFont Dialog::titleFont()
{
    QFont f = QApplication::font();
    f.setBold(true);
    return f;
}

// The message font is 11/13 of the application font, in points or in pixels, whichever the font
// uses; for example, 13 pt gives 11 pt, and 16 px gives 16 * 11 / 13 = 13 px, never less than 1.
QFont Dialog::infoFont()
{
    QFont f = QApplication::font();
    f.setBold(false);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 11.0 / 13.0);
    else
        f.setPixelSize(std::max(1, f.pixelSize() * 11 / 13));
    return f;
}

// The text width is the dialog width less 124, so 376 at 500. a is the message's baseline offset
// and b its bottom, both truncated as MsgCanvas truncates them; heightFor turns b into the
// dialog's height.
void Dialog::WinSize(const QString &title, const QString &text)
{
    MsgTitle = title;
    MsgInfo = text;
    const int width = msgRect(size()).width();
    const double line = std::trunc(QFontMetricsF(titleFont()).lineSpacing());
    const double a = std::trunc(wrappedHeight(titleFont(), MsgTitle, width) + line);
    const double b = std::trunc(wrappedHeight(infoFont(), MsgInfo, width) + a);
    resize(this->width(), heightFor(b));
    placeControls();
}

// Without a parent there is no window to place over, and the dialog appears where the window
// system puts it. An InfoOCR message with a parent first takes its width from the parent's window,
// before WinSize wraps the texts. Its 100-wide OK button is then centred: at width 600 it sits at
// x = 250. returnValue is read only after exec returns.
QString Dialog::run(Operation operation, const QString &title, const QString &text, QWidget *parent)
{
    // The program is closing: nobody is left to answer.
    if (CloseRequest::pending())
        return QStringLiteral("cancel");
    const Look look = lookOf(operation);
    QWidget *over = parent ? parent->window() : nullptr;
    if (operation == Operation::InfoOCR && parent) {
        resize(infoOCRWidth(over->width()), height());
        m_okLeft = (width() - 100) / 2;
    }
    WinSize(title, text);
    myIcon = icon(look.icon);
    if (look.okCaption)
        ButtonCancel->setText(QStringLiteral("OK"));
    ButtonNo->setVisible(look.showNo);
    ButtonYes->setVisible(look.showYes);
    ButtonCancel->setVisible(look.showCancel);
    m_onReturn = look.onReturn;
    m_onEscape = look.onEscape;
    if (QPushButton *b = button(m_onReturn))
        b->setDefault(true);
    placeControls();
    CanvasMsg->update();
    if (over)
        setGeometry(QRect(placement(over->geometry(), size()), size()));
    exec();
    return returnValue;
}

// Buttons are 22 high with their bottom 18 above the dialog's bottom edge. At width 500, No sits
// at 310, Yes at 400, and Cancel at 200 unless m_okLeft centres it.
void Dialog::placeControls()
{
    const int w = width();
    const int top = height() - 18 - 22;
    ButtonNo->setGeometry(w - 110 - 80, top, 80, 22);
    ButtonYes->setGeometry(w - 20 - 80, top, 80, 22);
    ButtonCancel->setGeometry(m_okLeft >= 0 ? m_okLeft : w - 200 - 100, top, 100, 22);
    CanvasIcon->setGeometry(20, 20, 64, 64);
    CanvasMsg->setGeometry(msgRect(size()));
}

// Keeps the layout in step with every resize, including the ones made by WinSize and run.
void Dialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

// None gives null, and every caller checks for that before using the button.
QPushButton *Dialog::button(Button which) const
{
    switch (which) {
    case Button::No: return ButtonNo;
    case Button::Yes: return ButtonYes;
    case Button::Cancel: return ButtonCancel;
    case Button::None: break;
    }
    return nullptr;
}

// Return and Escape press the buttons the operation names, whatever has the
// focus, so a one-button message closes with either key.
void Dialog::keyPressEvent(QKeyEvent *event)
{
    // Only a visible button is pressed, so a look whose Return or Escape button is hidden leaves
    // that key without effect.
    const int key = event->key();
    QPushButton *target = nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        target = button(m_onReturn);
    else if (key == Qt::Key_Escape)
        target = button(m_onEscape);
    if (target && target->isVisible()) {
        target->click();
        return;
    }
    if (key == Qt::Key_Escape)
        return; // the dialog has no way out but its buttons
    QDialog::keyPressEvent(event);
}

// A close asked by the window manager counts as the Escape button.
void Dialog::reject()
{
    // While a close request is pending, any close answers "cancel", whatever the look. Otherwise
    // the close only presses the visible Escape button; a look without one keeps the dialog open.
    if (CloseRequest::pending()) {
        ButtonCancel_Action();
        return;
    }
    if (QPushButton *b = button(m_onEscape); b && b->isVisible())
        b->click();
}

// Each action ends with the same result code 0, so callers learn the answer only from returnValue.
void Dialog::ButtonNo_Action()
{
    returnValue = QStringLiteral("no");
    done(0);
}

void Dialog::ButtonYes_Action()
{
    returnValue = QStringLiteral("yes");
    done(0);
}

void Dialog::ButtonCancel_Action()
{
    returnValue = QStringLiteral("cancel");
    done(0);
}

} // namespace BVMsg
