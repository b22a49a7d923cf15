#pragma once

#include <QString>

// What the document view's share of Main keeps between its calls.
struct ViewerState
{
    // Native path of the page file the document page shows ("" for none).
    QString ViewName;
    // A browser PDF plug-in was reported by the document view; PDFs are then
    // not shown. The document view has no plug-ins, so this stays false.
    bool AcrobatInstalled = false;
};
