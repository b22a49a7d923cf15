#pragma once

#include <QImage>
#include <QString>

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
    // The page buttons under the document are off (a new selection).
    virtual void SubPageButtonsOff() = 0;
    // The page captions read page 0 of 0; with `listCaptionOff` the list
    // page's caption is off too.
    virtual void SubNoPageText(bool listCaptionOff) = 0;
    // The document button: on or off, and marked as the display shown.
    virtual void enableViewDoc(bool enabled) = 0;
    virtual void markViewDoc(bool marked) = 0;
    // The preview panel: emptied, drawn again, showing `picture`, its
    // picture, whether it shows pictures in a display mode, hidden.
    virtual void SubResetPreview() = 0;
    virtual void SubRedrawPreview() = 0;
    virtual void showPreviewPicture(const QImage &picture) = 0;
    virtual QImage previewPicture() const = 0;
    virtual void setPreviewMode(bool pictureShown) = 0;
    virtual void SubHidePreview() = 0;
    // The file the document view shows; "" for none.
    virtual QString shownFile() const = 0;
    // The Edit menu's Copy on the document view: whether it has something
    // to copy (a text selected, or the picture shown), and the copy.
    virtual bool canCopyView() const = 0;
    virtual void copyView() = 0;
    // The preview panel's settings (shown flag, automatic height, height):
    // into the panel after the settings file is read, back before it is
    // written.
    virtual void applyHeldSettings() = 0;
    virtual void takeHeldSettings() = 0;

protected:
    ~ViewerPort() = default;
};
