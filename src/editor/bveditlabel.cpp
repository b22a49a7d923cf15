/*
 * Shows a value as one elided line of text and swaps in a line edit to change it in place. A plain
 * canvas child is painted and driven through eventFilter, and the line edit, a hidden child of the
 * canvas, takes over while editing. When isEditable, a double-click or a press and release both in
 * the pencil zone calls SubEdit, which fills and focuses the field and emits Edit. Return or Enter
 * stores the trimmed text and emits Action, while Escape or losing focus only hides the field.
 * Over and OverEdit decide which icons the caption shows.
 */
#include "editor/bveditlabel.h"

#include "kit/bvmodule_draw.h"
#include "kit/pictures.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr int DesignWidth = 100;
constexpr int DesignHeight = 22;
}

BVEditLabel::BVEditLabel(QWidget *parent) : QWidget(parent)
{
    resize(DesignWidth, DesignHeight);
    // Neither this widget nor the canvas takes focus, so only the line edit does.
    setFocusPolicy(Qt::NoFocus);

    // Both children keep the designed size at the top-left corner.
    m_canvas = new QWidget(this);
    m_canvas->setObjectName(QStringLiteral("CanvasLabel"));
    m_canvas->setGeometry(0, 0, DesignWidth, DesignHeight);
    m_canvas->setFocusPolicy(Qt::NoFocus);
    // Mouse tracking sends MouseMove without a button held, which drives the pencil hover.
    m_canvas->setMouseTracking(true);
    m_canvas->installEventFilter(this);

    m_field = new QLineEdit(m_canvas);
    m_field->setObjectName(QStringLiteral("FieldEdit"));
    m_field->setGeometry(0, 0, DesignWidth, DesignHeight);
    m_field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fixed white and black colours, whatever palette the parent passes down.
    QPalette p = m_field->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    m_field->setPalette(p);
    m_field->hide();
    m_field->installEventFilter(this);
}

void BVEditLabel::setValue(const QString &value)
{
    mValue = value;
    // Only repaints; no signal is emitted.
    m_canvas->update();
}

int BVEditLabel::baseline(int height, int textHeight)
{
    // For height 22 and text height 16, this gives trunc(22 - 3 - 1) = 18, the y passed to
    // drawText.
    return int(std::trunc(height - (height - textHeight) / 2.0 - 1));
}

void BVEditLabel::SubEdit()
{
    // The text is set before show and focus so the field opens on the stored value. Focus must
    // land here, or a later focus loss could not close it.
    m_field->setText(mValue);
    m_field->show();
    m_field->setFocus(Qt::OtherFocusReason);
    m_canvas->update();
    emit Edit();
}

void BVEditLabel::Reset()
{
    m_field->hide();
    m_canvas->update();
}

void BVEditLabel::Update()
{
    // The trimmed text is stored before Action is emitted.
    setValue(m_field->text().trimmed());
    emit Action();
    Reset();
}

bool BVEditLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas) {
        switch (event->type()) {
        case QEvent::Paint:
            CanvasLabel_Paint();
            // Returning true stops the canvas from handling its own paint.
            return true;
        case QEvent::Enter:
            CanvasLabel_MouseEnter();
            break;
        case QEvent::Leave:
            CanvasLabel_MouseExit();
            break;
        case QEvent::MouseMove:
            CanvasLabel_MouseMove(int(static_cast<QMouseEvent *>(event)->position().x()));
            break;
        case QEvent::MouseButtonPress: {
            const auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() == Qt::LeftButton)
                CanvasLabel_MouseDown(int(press->position().x()));
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto *release = static_cast<QMouseEvent *>(event);
            if (release->button() == Qt::LeftButton)
                CanvasLabel_MouseUp(int(release->position().x()));
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                CanvasLabel_DoubleClick();
            // A double-click is consumed whatever the button.
            return true;
        default:
            break;
        }
        return false;
    }
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress)
            return FieldEdit_KeyDown(static_cast<QKeyEvent *>(event)->key());
        if (event->type() == QEvent::FocusOut)
            FieldEdit_LostFocus();
    }
    return false;
}

void BVEditLabel::CanvasLabel_Paint()
{
    // The edit field covers the caption while it is open.
    if (m_field->isVisible())
        return;
    QPainter g(m_canvas);
    const QFontMetrics metrics(m_canvas->font());
    // The height of "Ay" covers both ascent and descent of one line.
    const int textHeight = metrics.boundingRect(QRect(0, 0, 100, 1000), Qt::TextWordWrap, QStringLiteral("Ay")).height();
    const int w = m_canvas->width();
    const int h = m_canvas->height();
    // While hovered, 20 pixels are kept free for the pencil drawn 18 pixels from the right.
    const int available = Over ? w - 20 : w - 5;
    g.setPen(Qt::black);
    g.drawText(2, baseline(h, textHeight), metrics.elidedText(mValue, Qt::ElideRight, available));
    if (Over)
        BVModule::DrawRetina(g, Pictures::IcEdit(), w - 18, 3);
    // The hover icon is drawn over the plain one at the same spot.
    if (OverEdit)
        BVModule::DrawRetina(g, Pictures::IcEditOver(), w - 18, 3);
}

void BVEditLabel::CanvasLabel_MouseDown(int x)
{
    // Only a press on the pencil is followed to its release.
    m_pressTracked = inPencilZone(x, m_canvas->width());
}

void BVEditLabel::CanvasLabel_MouseUp(int x)
{
    const bool tracked = m_pressTracked;
    // Cleared on every release, so a later release cannot complete an older press.
    m_pressTracked = false;
    if (tracked && isEditable && inPencilZone(x, m_canvas->width()))
        SubEdit();
}

void BVEditLabel::CanvasLabel_MouseMove(int x)
{
    // When not editable, OverEdit never turns on.
    if (!isEditable)
        return;
    const bool onPencil = inPencilZone(x, m_canvas->width());
    if (onPencil != OverEdit) {
        OverEdit = onPencil;
        m_canvas->update();
    }
}

void BVEditLabel::CanvasLabel_MouseEnter()
{
    // Over is set only when editable, but the canvas repaints either way.
    if (isEditable)
        Over = true;
    m_canvas->update();
}

void BVEditLabel::CanvasLabel_MouseExit()
{
    Over = false;
    OverEdit = false;
    m_canvas->update();
}

void BVEditLabel::CanvasLabel_DoubleClick()
{
    if (isEditable)
        SubEdit();
}

bool BVEditLabel::FieldEdit_KeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        Reset();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Update();
        return true;
    default:
        // Returning false lets the key reach the line edit.
        return false;
    }
}

// Losing focus discards the typed text, as Escape does.
void BVEditLabel::FieldEdit_LostFocus() { Reset(); }
