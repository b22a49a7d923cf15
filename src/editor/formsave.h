#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "archive/writeworker.h"
#include "editor/recordstore.h"

class EditorController;

// The form's save, owned by the editor controller: the form read into a new
// or an edited record, written on a connection of its own off the window's
// thread while the window takes no input, then the intake rows, the list and
// the session's news following its end. A close asked for meanwhile comes
// once it has ended.
class FormSave
{
public:
    // What follows a save that went through (the Save button's next steps).
    using Then = std::function<void(EditorController &)>;

    explicit FormSave(EditorController &editor);

    // Saves the form as a new record: the files are read and the pages
    // written off the window's thread, while the view goes on showing the
    // selected row's file (a row that could not be stored keeps the form and
    // its data).
    void startAdd(const Then &then);
    // Saves the form into the record it edits, the view showing the selected
    // page meanwhile; with `overwrite`, also over a change made elsewhere
    // since the form loaded it. When nothing was written the form stays.
    void startEdit(bool overwrite, const Then &then);

    // From the start of a save until its end has run on the window's thread.
    bool running() const { return m_saver.running(); }
    // While a save writes: the window is to close once it has ended, and
    // true; false when no save writes.
    bool closeAfter();
    bool closing() const { return m_closeAfter; }
    // Waits for the save under way: nothing of it arrives after this.
    void stop() { m_saver.stop(); }

private:
    bool finishAdd(const ItemRow &row, const QVector<IntakeRow> &rows, const RecordStore::NewRecord &saved,
                   const QHash<QString, int> &deleteFailures, const QStringList &placeholderFiles, const Then &then);
    bool finishEdit(const RecordStore::EditSave &save, const Result<RecordStore::EditSaved> &saved,
                    const QHash<QString, int> &deleteFailures, const QStringList &placeholderFiles, const Then &then);
    void showSaving(bool on);
    void closeIfWaiting(bool saved);
    void removeSavedRows(const QVector<IntakeRow> &rows, const RecordStore::StoredPages &run,
                         const QHash<QString, int> &deleteFailures);
    void announce(const QList<qint64> &written, const QStringList &tagsBefore, const QString &tags,
                  bool categoriesChanged);
    QString unreachableText(const QString &refusal) const;

    EditorController &m;
    // The save's writes run here; a close asked for meanwhile waits for their end.
    WriteWorker m_saver;
    bool m_closeAfter = false;
};
