#pragma once

#include <QMap>
#include <QString>

#include <functional>

// What the other parts of the window ask of the doclist controller.
class DocListPort
{
public:
    virtual void setDefaultCurrency(const QString &code) = 0;  // the first code of the currency pop-up
    // Reloads the list: the ordered IDs of the records to show and the
    // first page are read on ListReads, off the window's thread, and shown
    // when they arrive (a newer reload stops an older one, whose rows are
    // never shown); the rest comes by TimerUpdateSearch in batches.
    virtual void SubReadItem() = 0;
    // The reload after a run over the whole archive: the memory that the
    // old rows free is handed back to the system, as the run's own was.
    virtual void SubReadItemAfterRun() = 0;
    // The same for the reload that the news of such a run brings: the memory
    // that the rows it empties free is handed back to the system.
    virtual void giveBackAfterRun() = 0;
    // Runs `step` once the newest reload's first page is shown; at once when
    // no reload is on its way.
    virtual void afterListShown(std::function<void()> step) = 0;
    // Runs `step` once the window has drawn the rows just written (a saved
    // row), so the reads it starts do not delay that paint.
    virtual void afterRowsDrawn(std::function<void()> step) = 0;
    // The list's own order again, instead of the last heading click's.
    virtual void SubClearUserSort() = 0;
    // The five field captions of the open archive.
    virtual const QString &Var_Company() const = 0;
    virtual const QString &Var_Reference() const = 0;
    virtual const QString &Var_Category() const = 0;
    virtual const QString &Var_Date() const = 0;
    virtual const QString &Var_Date2() const = 0;
    // Rewrites the totals line under the list.
    virtual void SubCurrencyTotal() = 0;
    // A currency chosen on the form's pop-up; its last entry opens the
    // preferences' currency page.
    virtual void PopupCurrency_Change() = 0;
    // After an archive opened: currencies, headings, captions, hidden columns.
    virtual void SubInit() = 0;
    // The caption of `field` (Labels::Field) becomes `caption`, and the five
    // are stored in the open archive.
    virtual void SubDBSaveLabel(int field, const QString &caption) = 0;
    // Display modes: place 0..2 the modes, 3 the document page, -1 none.
    virtual void SubSelectView(int place) = 0;

protected:
    ~DocListPort() = default;
};
