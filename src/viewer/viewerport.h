#pragma once

#include <QString>

// What the other parts of the window ask of the viewer controller.
class ViewerPort
{
public:
    // The page shown (ActualPage, from 1) and the page count (TotalPage) of
    // the selected record are 0 again until the preview panel has counted
    // its pages.
    virtual void SubNoPageCounted() = 0;
    // Shows page ActualPage of the record `id` (cell 20) on the document page.
    virtual void SubReadView(const QString &id) = 0;
    virtual void SubClearScanView() = 0;
    // Shows the selected intake file on the add page.
    virtual void SubReadScanView() = 0;
    // Fills the preview panel with the selected record (page ActualPage).
    virtual void SubReadPreview() = 0;
    // Writes every page of the record `id` into the caches folder and opens
    // each in its default application.
    virtual void SubOpenInPreview(const QString &id) = 0;

protected:
    ~ViewerPort() = default;
};
