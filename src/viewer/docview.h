#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "kit/languages.h"

class PdfPages;
class QStackedLayout;

namespace DocViewParts {
class PageColumn;
}

// The document view of the main window: a PDF as a column of its pages at
// the view's width, a picture scaled to fit on grey, anything else (or
// nothing) as an empty page. The pages of a PDF are drawn by a program of
// their own (PdfPages), as they come into view: the window never waits on
// the PDF library, and a PDF over the bounds of memory or time shows the
// placeholder of a file that cannot be drawn. It takes drops of local files
// only and hands their paths to its host; keys pressed in it are reported
// and never acted on by the view itself.
class DocView : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Blank, Pdf, Picture };

    explicit DocView(QWidget *parent = nullptr);
    ~DocView() override;

    // Shows the file at path. A picture the image readers know is shown as a
    // picture, a file that starts as a PDF as a PDF (blank once the PDF
    // library turns it down), anything else blank. Raises documentComplete
    // at the end; the pages of a PDF follow as they are drawn.
    void load(const QString &path);
    // Shows the empty page; a PDF being read is let go at once.
    void clear();

    QString file() const { return m_file; }
    Kind kind() const { return m_kind; }
    // The pages of the PDF shown (0 until they are counted, and for any
    // other kind), the page at the top of the view (from 0), whether the
    // PDF went over the bounds (then the placeholder shows).
    int pageCount() const;
    int currentPage() const;
    bool overBound() const { return m_overBound; }
    // The picture shown (the placeholder for a PDF over the bounds).
    QImage picture() const { return m_picture; }

    // The Edit menu's operations on the shown content: copying puts the
    // picture, or the text of the PDF's pages once it has come, on the
    // clipboard; select-all has nothing to select beyond that and clear
    // nothing to clear.
    void copy();

    // Opens a file in the desktop's default application; false when the
    // file does not exist or nothing could open it.
    static bool openInDefaultApplication(const QString &path);

    static constexpr Languages::Text Cons_NewWindow{u"Main.HTMLScan.Cons_NewWindow",
        u"Ouvrir dans une nouvelle fenêtre"};
    // Said of a record's page whose PDF went over the bounds, after the
    // record's name and the page.
    static constexpr Languages::Text Cons_PageOverBound{u"Main.HTMLScan.Cons_PageOverBound",
        u"Cette page demande trop de mémoire ou de temps pour être affichée : elle est montrée sans son contenu."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_NewWindow, Cons_PageOverBound};

signals:
    void documentComplete(const QString &path);
    // The PDF at path went over the bounds of memory or time: the
    // placeholder shows instead of its pages.
    void pagesOverBound(const QString &path);
    // Local files were dropped on the view.
    void filesDropped(const QStringList &paths);
    // The user asked for the shown document in a window of its own.
    void newWindow();
    // A key was pressed while the view had the focus (the key's text).
    void keyDown(const QString &key);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showKind(Kind kind);
    void showOverBound();

    QStackedLayout *m_stack = nullptr;
    QWidget *m_blank = nullptr;
    QWidget *m_pictureView = nullptr;
    DocViewParts::PageColumn *m_column = nullptr;
    PdfPages *m_pages = nullptr;
    QString m_file;
    Kind m_kind = Kind::Blank;
    QImage m_picture;
    bool m_overBound = false;
    // The text of the PDF's pages, once asked for a copy.
    QString m_text;
    bool m_textTaken = false;
    bool m_copyWanted = false;
};
