#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QFocusEvent>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

// The form's controls driven as the user's input reaches them: the event
// lands on the control (or its child under the point), and the window's own
// filters hand it on.
namespace FormDrive {

// The field takes the focus (its focus-in event; the window's focus widget
// stays as it is).
inline void focusIn(QWidget *field)
{
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(field, &in);
}

// A left click at `at` (the field's pixels), on its child under that point;
// on an editable box, on its line edit (the box's own part).
inline void clickAt(QWidget *field, QPoint at)
{
    QWidget *under = field->childAt(at);
    if (auto *box = qobject_cast<QComboBox *>(field); box && box->lineEdit())
        under = box->lineEdit();
    if (!under)
        under = field;
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(field, at));
}

// The wheel turned by `steps` notches (positive: down) over `target`; true
// when a control took the turn.
inline bool wheel(QWidget *target, int steps)
{
    const QPointF at(5, 5);
    QWheelEvent turn(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &turn);
    return turn.isAccepted();
}

// `data` dragged into the middle of `control` and moved there.
inline void dragOver(QWidget *control, const QMimeData *data)
{
    QWidget *under = control->childAt(control->rect().center());
    if (!under)
        under = control;
    const QPoint middle = under->mapFrom(control, control->rect().center());
    QDragEnterEvent enter(middle, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    QDragMoveEvent move(middle, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &move);
}

} // namespace FormDrive

#include <QDir>
#include <QFile>

#include "archive/archivesession.h"
#include "common/archivebuilder.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "editor/editorcontroller.h"
#include "navigation/navigationcontroller.h"

namespace FormDrive {

// The form edits a stored record, loaded as the Edit button loads it: the
// window opens `file` first (made with one record, ID 1) when it has no
// archive open. Once the record and its pages are in, the form holds no
// change and its page set counts as unchanged.
template <class Window>
bool editStoredRecord(Window &m, const QString &file)
{
    if (!TestSql::isConnected(m.session().connection())) {
        if (!QFile::exists(file) && !ArchiveBuilder().record(ArchiveRecord{}).write(file))
            return false;
        TestSql::setFile(m.session().connection(), file);
        if (!TestSql::connect(m.session().connection()))
            return false;
        // The folders, as an opening reads them, and the list they reload.
        m.navigation().SubDBReadBook();
        if (!waitForList(m))
            return false;
    }
    m.editor().SubRecordEdit(QStringLiteral("1"));
    return waitForForm(m) && m.editor().editorState().RecordEdit;
}

} // namespace FormDrive
