#pragma once

// What the other parts of the window ask of the app controller.
class AppPort
{
public:
    // Writes the settings file from the settings each folder holds.
    virtual void SubConfigWrite() = 0;
    // An archive was opened (the archive controller's LastOpenDB names it):
    // the settings file is written when it names another one.
    virtual void SubOpenArchiveChanged() = 0;
    virtual void SubDelKartovexFiles(bool withZipFiles) = 0;
    // Empties the caches folder at the end of a text-index rebuild; the page
    // the document view shows stays (CachesCleanup::emptyAfterRebuild).
    virtual void SubDelRebuildCaches() = 0;
    // 1 while the start-up is under way (no currency totals yet), else 0.
    virtual int TimerOpenMode() const = 0;
    virtual bool FirstRun() const = 0;  // no settings file existed at this start
    virtual void setFirstRun(bool firstRun) = 0;

protected:
    ~AppPort() = default;
};
