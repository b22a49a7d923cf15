#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

#include "app/settings.h"
#include "platform/result.h"
#include "viewer/viewstore.h"

#include "kit/windowcontroller.h"
#include "viewer/viewerport.h"

class QByteArray;
class QPainter;
class ReadWorker;
struct ViewerState;

// The document view: stored pages and intake files shown in the web view,
// the document page's bars and page buttons, the preview panel's content
// and events, and pages opened in their default application.
class ViewerController : public FolderController<ViewerControls>, public ViewerPort
{
    Q_OBJECT

public:
    ViewerController(WindowShell &shell, ViewerControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~ViewerController() override;

    void SubNoPageCounted() override
    {
        m_ActualPage = 0;
        m_TotalPage = 0;
    }
    // Connects the document page's bars and buttons, the page buttons, the
    // document view's keys, new-window requests and status texts, and the
    // preview panel's events; once, after the controls are made.
    void SubConnectViewer();
    void SubPageButtonsOff() override;
    void SubNoPageText(bool listCaptionOff) override;
    void enableViewDoc(bool enabled) override;
    void markViewDoc(bool marked) override;
    void SubResetPreview() override;
    void SubRedrawPreview() override;
    void showPreviewPicture(const QImage &picture) override;
    QImage previewPicture() const override;
    void setPreviewMode(bool pictureShown) override;
    void SubHidePreview() override;
    QString shownFile() const override;
    bool canCopyView() const override;
    void copyView() override;
    ViewerSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }
    void applyHeldSettings() override;
    void takeHeldSettings() override;
    // Shows page ActualPage of the record `id` (cell 20) on the document
    // page: the page at once (blank), its file once written off the window's
    // thread, while the archive's opening lasts and nothing else was shown
    // meanwhile.
    void SubReadView(const QString &id) override;
    // Shows a file of no record (the user guide) on the document page under
    // `title`; false, showing nothing, while the add page is open.
    bool SubReadFileView(const QString &path, const QString &title);
    void SubClearScanView() override;
    // Shows the selected intake file on the add page.
    void SubReadScanView() override;
    // Fills the preview panel with the selected record (page ActualPage):
    // at once without one, else once its read off the window's thread came.
    void SubReadPreview() override;
    // Writes every page of the record `id` into the caches folder off the
    // window's thread, then opens each in its default application.
    void SubOpenInPreview(const QString &id) override;


private:
    // The preview panel's read is under way (not shown yet).
    bool previewPending() const;
    // The page of the selected record shown (from 1) and its page count: 0
    // until the preview panel has counted the record's pages.
    qint64 ActualPage() const { return m_ActualPage; }
    qint64 TotalPage() const { return m_TotalPage; }
    // Page `actual` of `total` is the one the next read shows.
    void setPages(qint64 actual, qint64 total)
    {
        m_ActualPage = actual;
        m_TotalPage = total;
    }
    void HTMLScan_FilesDropped(const QStringList &paths);
    // An archive opened: the document view's drawing program is started
    // ahead of the first PDF shown.
    void SubStartViewAhead();
    bool HTMLScan_KeyDown(const QString &key);
    void HTMLScan_NewWindow();
    void CanvasFondView_Paint(QPainter &g);
    void BouttonViewClose_Paint(QPainter *g);
    void BouttonViewClose_Action();
    void CanvasBottomView_Paint(QPainter &g);
    void ButtonPLeft_Action();
    void ButtonPRight_Action();
    void BouttonPrevious_Action();
    void BouttonNext_Action();
    void ButtonViewDoc_Action();
    void BVPreview1_Action();
    void BVPreview1_AutoSize();
    void BVPreview1_DisplayAction(bool shown);
    void BVPreview1_NewPreviewMode(bool mode);
    // The shown PDF went over the bounds of memory or time: a record's page
    // is named in a message.
    void HTMLScan_PagesOverBound(const QString &path);
    // The text of the shown document could not be had for a copy.
    void HTMLScan_CopyFailed(const QString &words);
    // One page back or forward in the selected record, shown in the preview
    // panel and, while it is shown, on the document page.
    void stepShownPage(int delta);
    ViewerSettings m_settings = Settings::beforeReading();
    // The page count of the record shown, and its page buttons, once counted.
    void showViewPages();
    // A warning over the window, shown from the event loop.
    void warnLater(const QString &text);
    // What the document view shows next: a newer request drops the page
    // file of an older one.
    quint64 m_ViewAsked = 0;
    // The record and page whose file the document page shows.
    QString m_ViewRecordTitle;
    qint64 m_ViewPage = 0;
    qint64 m_ViewPages = 0;
    std::unique_ptr<ReadWorker> m_PageReads;
    std::unique_ptr<ReadWorker> m_OpenReads;
    // What the preview panel shows of a record besides its list cells.
    struct PreviewRead
    {
        ViewStore::PreviewRecord record;
        bool counted = false;                    // the pages were counted
        Result<std::optional<qint64>> pages;     // when counted
        qint64 page = 0;                         // the page whose preview was read
        Result<QByteArray> bytes;
        QImage picture;                          // of bytes other than the ones shown
    };
    // Fills the panel with the selected row and what was read of its record
    // (nothing for a closed archive or a row of no record).
    void fillPreview(const std::optional<PreviewRead> &read);
    // The newest preview request, the record it reads, and the record whose
    // page the document page shows once that read has counted it.
    std::unique_ptr<ReadWorker> m_PreviewReads;
    // Stops the decoding of the newest request's picture.
    std::shared_ptr<std::atomic<bool>> m_PreviewDecodeStop;
    quint64 m_PreviewAsked = 0;
    QString m_PreviewRecord;
    QString m_ViewAfterPreview;
    qint64 m_ActualPage = 0;
    qint64 m_TotalPage = 0;
    // The last preview read, and its bytes.
    QByteArray m_PreviewBytes;
    QImage m_PreviewPicture;
    std::unique_ptr<ViewerState> viewerState;
};
