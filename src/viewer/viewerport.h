#pragma once

#include <QString>

// What the other parts of the window ask of the viewer controller.
class ViewerPort
{
public:
    // The page of the selected record shown (from 1) and its page count: 0
    // until the preview panel has counted the record's pages.
    virtual qint64 &ActualPage() = 0;
    virtual qint64 &TotalPage() = 0;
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
