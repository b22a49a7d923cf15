#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "archive/savedates.h"

class Database;

// What the editor controller keeps between its calls; the window and its
// tests read it through EditorController::editorState(), and only the
// controller's own steps change it.
struct EditorState
{
    // The separator of the system's short date, taken when the window opens.
    QString dateSep;
    QString DocType = QStringLiteral("IN");  // folder code of a new record
    // Record editor state (the add/edit form on page 2).
    bool RecordEdit = false;     // the form holds a stored record; saving updates it
    QString RecordID;            // that record's ID, as text
    bool RecordGroup = false;    // the record results from a merge not yet saved
    // The merge's statements, applied inside the edit's save transaction;
    // leaving the form drops them.
    std::function<bool(Database &)> RecordGroupPlan;
    bool ChangeRecordScan = false;  // the record's page set changed since loading
    bool DataNotSaved = false;      // the form holds changes not yet saved
    QColor DocColor;                // colour of the folder of the record on the form
    bool TypeChanged = false;       // a folder row was selected since the form's reset
    // The dates the date fields hold; invalid: none.
    QDate InvoiceDate;   // document date
    QDate InvoiceDate2;  // second date
    QDate ContractDate;  // contract date
    // Path of the intake file analysed last; "" on the list page.
    QString LastSelectedScan;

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
};
