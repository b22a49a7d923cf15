#pragma once

#include <QMap>
#include <QString>

#include <functional>

// What the other parts of the window ask of the doclist controller.
class DocListPort
{
public:
    virtual QString &DefaultCurrency() = 0;  // the first code of the currency pop-up
    virtual QMap<QString, double> &CurrencyTotal() = 0;  // currency -> sum of the listed records
    virtual QMap<QString, double> &CurrencySel() = 0;  // currency -> sum of the selected records
    // Reloads the list: the ordered IDs of the records to show and the
    // first page are read on ListReads, off the window's thread, and shown
    // when they arrive (a newer reload stops an older one, whose rows are
    // never shown); the rest comes by TimerUpdateSearch in batches.
    virtual void SubReadItem() = 0;
    // The reload after a run over the whole archive: the memory that the
    // old rows free is handed back to the system, as the run's own was.
    virtual void SubReadItemAfterRun() = 0;
    // Runs `step` once the newest reload's first page is shown; at once when
    // no reload is on its way.
    virtual void afterListShown(std::function<void()> step) = 0;
    // Runs `step` once the window has drawn the rows just written (a saved
    // row), so the reads it starts do not delay that paint.
    virtual void afterRowsDrawn(std::function<void()> step) = 0;
    virtual QString &UserItemsSort() = 0;  // ORDER BY of the last heading click; "": the default sort
    // The five field captions of the open archive.
    virtual QString &Var_Company() = 0;
    virtual QString &Var_Reference() = 0;
    virtual QString &Var_Category() = 0;
    virtual QString &Var_Date() = 0;
    virtual QString &Var_Date2() = 0;
    // Rewrites the totals line under the list.
    virtual void SubCurrencyTotal() = 0;
    // A currency chosen on the form's pop-up; its last entry opens the
    // preferences' currency page.
    virtual void PopupCurrency_Change() = 0;
    // After an archive opened: currencies, headings, captions, hidden columns.
    virtual void SubInit() = 0;
    // Stores the five field captions in the open archive.
    virtual void SubDBSaveLabel() = 0;
    // Display modes: place 0..2 the modes, 3 the document page, -1 none.
    virtual void SubSelectView(int place) = 0;

protected:
    ~DocListPort() = default;
};
