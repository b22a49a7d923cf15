#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class MenuButton;
class QMenu;
class QPainter;
class QTimer;

// The collapsible preview panel under the sidebar. An 18-pixel title bar
// (CanvasTitle) with a menu button (MenuList) sits over the content area
// (CanvasPreview), which draws the page picture (preview mode), the record's
// details (data mode) or the logo while it holds no picture. The menu
// switches the mode, the height mode (automatic: the host sizes the panel;
// manual: the user drags the title bar) and hides or shows the panel with a
// 50 ms animation. The panel reports to its host through its four signals;
// the host keeps its bottom edge in place when the height changes.
class BVPreview : public QWidget
{
    Q_OBJECT

public:
    explicit BVPreview(QWidget *parent = nullptr);

    // Child controls, in the designed order.
    QWidget *CanvasPreview = nullptr;
    QWidget *CanvasTitle = nullptr;
    MenuButton *MenuList = nullptr;
    QTimer *TimerHide = nullptr;
    QTimer *TimerShow = nullptr;

    // State the host reads and writes directly.
    bool isShow = true;           // open; changes only at the end of an animation
    bool isAutoResizing = true;   // the host sizes the panel
    bool lastMode = false;        // isAutoResizing saved while an animation runs
    qint64 maxPreviewHeight = 0;  // the tallest a title-bar drag may make it
    QString detail;               // the details, as a PreviewDetailText
    QImage icon;                  // folder icon of the details
    QString myTitle;              // first heading of the details
    QString reference;            // second heading of the details
    qint64 scrollPos = 0;         // offset of the details, 0 or negative
    qint64 scrollHeight = 0;      // height of the whole details, set by painting

    bool isPreviewMode = false;   // page picture (true) or details
    QImage PicPreview() const { return m_picture; }

    // Clears the picture, icon, headings and details (keeps the modes, the
    // open state and the scroll offset) and repaints.
    void Reset();
    // Repaints the menu button, the title bar and the content, in this order.
    void Invalidate();
    // Stores the picture (a null picture for none); no repaint.
    void SetPicture(const QImage &picture);
    // Stores the details and scrolls them to their top; no repaint.
    void SetDetail(const QString &text);
    // The host's choice of mode: scrolls the details to their top and
    // repaints the content; raises no event.
    void setPreviewMode(bool pictureShown);
    // Closes the panel with its animation.
    void SubHide();

    // Handlers, public so that tests can drive them as the pointer would.
    void CanvasPreview_MouseEnter();
    void CanvasPreview_MouseExit();
    bool CanvasPreview_MouseDown();
    void CanvasPreview_MouseUp(int x, int y);
    void CanvasPreview_MouseWheel(int d);
    void CanvasPreview_Paint(QPainter &g);
    void CanvasTitle_MouseExit();
    bool CanvasTitle_MouseDown(int x, int screenY);
    void CanvasTitle_MouseUp(int x, int y);
    void CanvasTitle_MouseMove(int x);
    void CanvasTitle_MouseDrag(int screenY);
    void CanvasTitle_Paint(QPainter &g);
    void MenuList_Action();
    void TimerHide_Action();
    void TimerShow_Action();
    // Carries out a menu entry by its tag ("ShowPreview", "ShowData", "Auto",
    // "Manual", "Hide", "Show"); another tag does nothing.
    void menuChosen(const QString &tag);

    // How the menu is opened: by default the menu's own modal loop at the
    // given screen point, returning the chosen entry's tag ("" for none).
    // Tests replace it to answer without a screen; an empty runner puts the
    // menu's own loop back.
    using MenuRunner = std::function<QString(QMenu &menu, const QPoint &screenPoint)>;
    static void setMenuRunner(MenuRunner runner);

signals:
    void Action();
    void AutoSize();
    void DisplayAction(bool shown);
    void NewPreviewMode(bool mode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startAnimation(QTimer *timer);
    // The content area's size for the panel's size as it stands (the child
    // canvases follow only once a hidden panel is shown).
    QSize contentSize() const;

    // The picture shrunk to the area, made once per picture and size:
    // shrinking it was most of a paint.
    const QImage &fittedPicture(const QSizeF &size, qreal scale);

    QImage m_picture;
    QImage m_fitted;
    qint64 m_fittedKey = 0;
    bool m_pressAccepted = false;
    qint64 m_posY = 0;
};
