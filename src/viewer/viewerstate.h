#pragma once

#include <QString>

// What the viewer controller keeps between its calls.
struct ViewerState
{
    // Native path of the page file the document page shows ("" for none).
    QString ViewName;
    // The document page's title for a file of no record ("" for a record's
    // page, titled by its supplier).
    QString ViewTitle;
    // A browser PDF plug-in was reported by the document view; PDFs are then
    // not shown. The document view has no plug-ins, so this stays false.
};
