#pragma once

class QString;
struct OutputSettings;
struct SettingsValues;

// What the other parts of the window ask of the output controller.
class OutputPort
{
public:
    // Export: WinExport over the selected records; the File menu opens it
    // within the window, the list's context menu without a parent.
    virtual void SubExport(bool withinMain = true) = 0;
    // The document list's "CopyTo" menu item: the copy, then its result shown.
    virtual void CopyTo_Action(const QString &target) = 0;
    // The print window over the selected records (toolbar, File menu, list menu).
    virtual void ButtonPrint_Action() = 0;
    // Empties the print folder, or makes it when missing; a link in its
    // place or in it is removed, never followed.
    virtual void SubDelPrint() = 0;
    // Ends the share that copies pages, if one does: nothing of it is
    // handed on, and its copying has stopped when this returns (the window
    // closes, a quit signal came).
    virtual void SubStopRuns() = 0;
    // The toolbar's Print and Share buttons on or off.
    virtual void enablePrintShare(bool print, bool share) = 0;
    // A drag out of the document list began at x, y (list coordinates).
    virtual void BVListItems_DragDocument(qint64 x, qint64 y) = 0;
    // The export's and the print's settings (OutputSettings: the file name
    // pattern, the fit to the page), and its part of the settings file's
    // values once they are read.
    virtual OutputSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;

protected:
    ~OutputPort() = default;
};
