#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "archive/savedates.h"
#include "archive/writeworker.h"

// What the editor controller keeps between its calls.
struct EditorState
{
    // Detail note and the form's scrolling (8 pixels per step of ScrollAdd).
    bool TextAreaDetailHasFocus = false;
    qint64 ScrollPos = 0;           // the form's scroll offset in pixels
    QString FieldType;              // the field that last took the focus ("Company", ...)
    // A company's records fill the form: they come once the user is
    // elsewhere, so their changes move no focus and ask for no suggestions.
    bool FillingFromCompany = false;

    // The save dates of the records the form shows, read as it loaded them.
    SaveDates::Loaded loaded;
    // The texts of the loaded record shown cut, not to be edited
    // (RecordStore::StoredRecord::held).
    QStringList held;
    // The records a pending merge folds into the form's record.
    QVector<qint64> groupOthers;

    // A save's writes run here, off the window's thread; a close asked for
    // meanwhile waits for their end.
    WriteWorker saver;
    bool closeAfterSave = false;
};
