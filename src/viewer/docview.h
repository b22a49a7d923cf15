#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "kit/languages.h"
#include "kit/pictures.h"

class PdfPages;
struct PdfPagesLimits;
class QStackedLayout;
class Worker;

namespace DocViewParts {
class PageColumn;
}

// The document view of the main window: a PDF as a column of its pages at
// the view's width, a picture scaled to fit on grey, anything else (or
// nothing) as an empty page. The pages of a PDF are drawn by a program of
// their own (PdfPages) in bands, as they come into view, and the view holds
// at most HeldBytes of them: the window never waits on the PDF library, and
// a tall page costs no more than a short one. Pictures are read off the
// window's thread at the size they are shown. A document that cannot be
// shown shows a placeholder of its kind and a sentence saying why: the
// padlock for a locked PDF, a torn sheet for a damaged or empty file,
// arrows out to the sheet's corners for one over the bounds of memory or time,
// a question mark for a format (or a kind of picture) Kartovex does not
// read, a gear for the PDF program missing or failing. It takes drops of
// local files only and hands their paths to its host; keys pressed in it
// are reported and never acted on by the view itself.
class DocView : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Blank, Pdf, Picture };

    // The pages of a PDF are drawn within the drawing program's built-in
    // bounds, or within `pdfLimits`.
    explicit DocView(QWidget *parent = nullptr);
    DocView(QWidget *parent, const PdfPagesLimits &pdfLimits);
    ~DocView() override;

    // Shows the file at path. A picture the image readers know is shown as a
    // picture, a file that starts as a PDF as a PDF; a file named as a
    // document type (ScanType) that is neither gets the placeholder, anything
    // else shows blank. The look at the file (its
    // start read, every image reader asked, which loads them all the first
    // time) runs off the window's thread: the view is blank until it ends,
    // then raises documentComplete; the pages of a PDF follow as they are
    // drawn.
    void load(const QString &path);
    // The file handed to load() is still being looked at.
    bool looking() const;
    // Called on the thread of every look at a file, before it: tests hold it there.
    static void setLookWatcher(std::function<void(const QString &path)> watcher);
    // Starts the drawing program of the PDFs ahead of the first one shown
    // (PdfPages::startAhead): from then on one waits for the next PDF.
    void startAhead();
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
    // The picture shown (the placeholder for a file that cannot be shown).
    QImage picture() const { return m_picture; }
    // Why the placeholder shows; "" while the file shows.
    QString notice() const { return m_notice; }
    // The bytes of the drawn bands of pages the view holds.
    qint64 heldBytes() const;
    static constexpr qint64 HeldBytes = qint64(64) << 20;
    // The most memory a picture shown holds, while it is read and once it
    // is: it is read at the size it is shown (ShownPicture).
    static constexpr qint64 PictureBytes = Pictures::PictureBytes;
    // The pages laid out since the PDF was opened, counted each time one
    // is: as many as its sizes that arrived, however many batches brought
    // them (a new width lays them out once more).
    qint64 layoutWork() const;

    // The Edit menu's operations on the shown content: copying puts the
    // picture, or the text of the PDF's pages once it has come, on the
    // clipboard (copyFailed when the text cannot be had); select-all has
    // nothing to select beyond that and clear nothing to clear.
    bool canCopy() const;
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
    static constexpr Languages::Text Cons_NoPdfProgram{u"Main.HTMLScan.Cons_NoPdfProgram",
        u"Le programme qui affiche les PDF (kartovex-pdfview) est introuvable à côté de Kartovex : réinstallez Kartovex pour voir cette page."};
    static constexpr Languages::Text Cons_PdfLocked{u"Main.HTMLScan.Cons_PdfLocked",
        u"Ce PDF est protégé par un mot de passe : il ne peut pas être affiché."};
    static constexpr Languages::Text Cons_PdfDamaged{u"Main.HTMLScan.Cons_PdfDamaged",
        u"Ce fichier est endommagé ou n'est pas un PDF lisible : il ne peut pas être affiché."};
    static constexpr Languages::Text Cons_FileEmpty{u"Main.HTMLScan.Cons_FileEmpty",
        u"Ce fichier est vide : il n'y a rien à afficher."};
    static constexpr Languages::Text Cons_PdfNoPages{u"Main.HTMLScan.Cons_PdfNoPages",
        u"Ce PDF ne contient aucune page."};
    static constexpr Languages::Text Cons_PdfProgramEnded{u"Main.HTMLScan.Cons_PdfProgramEnded",
        u"Le programme qui affiche les PDF s'est arrêté sans finir : cette page n'a pas pu être affichée."};
    static constexpr Languages::Text Cons_PdfProgramBroken{u"Main.HTMLScan.Cons_PdfProgramBroken",
        u"Le programme qui affiche les PDF a répondu hors de son protocole : Kartovex l'a arrêté, et cette page n'a pas pu être affichée."};
    // Said on a page whose size no page has, in the column of pages.
    static constexpr Languages::Text Cons_PageUnsound{u"Main.HTMLScan.Cons_PageUnsound",
        u"Cette page a des dimensions impossibles : elle ne peut pas être affichée."};
    static constexpr Languages::Text Cons_PictureDamaged{u"Main.HTMLScan.Cons_PictureDamaged",
        u"Cette image est endommagée : elle ne peut pas être affichée."};
    static constexpr Languages::Text Cons_PictureOverBound{u"Main.HTMLScan.Cons_PictureOverBound",
        u"Cette image est trop grande : l'afficher demanderait trop de mémoire ou de temps."};
    // Said of a picture, or a file named as one, that no reader takes.
    static constexpr Languages::Text Cons_FormatUnsupported{u"Main.HTMLScan.Cons_FormatUnsupported",
        u"Ce fichier est d'un format, ou d'une variante de format, que Kartovex ne sait pas lire : il ne peut pas être affiché."};
    static constexpr Languages::Text Cons_CopyFailed{u"Main.HTMLScan.Cons_CopyFailed",
        u"Le texte de ce document n'a pas pu être copié : il demande trop de mémoire ou de temps."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_NewWindow, Cons_PageOverBound, Cons_NoPdfProgram,
        Cons_PdfLocked, Cons_PdfDamaged, Cons_FileEmpty, Cons_PdfNoPages, Cons_PdfProgramEnded,
        Cons_PdfProgramBroken, Cons_PageUnsound, Cons_PictureDamaged, Cons_PictureOverBound, Cons_FormatUnsupported,
        Cons_CopyFailed};

signals:
    void documentComplete(const QString &path);
    // The PDF at path went over the bounds of memory or time just now (once
    // a file: showings after it say so in the view only): the placeholder
    // shows instead of its pages.
    void pagesOverBound(const QString &path);
    // The text asked for a copy could not be had (the words say why).
    void copyFailed(const QString &words);
    // Local files were dropped on the view.
    void filesDropped(const QStringList &paths);
    // The user asked for the shown document in a window of its own.
    void newWindow();
    // A key was pressed while the view had the focus (the key's text); a
    // modifier pressed alone is not one.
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
    // The kinds of placeholder, each its own picture.
    enum class Placeholder { Locked, Damaged, OverBound, Unsupported, ProgramFailed };
    void showKind(Kind kind);
    void showOverBound(bool justNow);
    void showPlaceholder(Placeholder kind, const QString &notice);
    void pdfFailed();
    void loadPicture(const QString &path);
    struct Look;
    void showLooked(const QString &path, const Look &look);

    QStackedLayout *m_stack = nullptr;
    QWidget *m_blank = nullptr;
    QWidget *m_pictureView = nullptr;
    DocViewParts::PageColumn *m_column = nullptr;
    PdfPages *m_pages = nullptr;
    QString m_file;
    Kind m_kind = Kind::Blank;
    QImage m_picture;
    QString m_notice;
    bool m_overBound = false;
    // Reads pictures off the window's thread.
    Worker *m_pictures = nullptr;
    // Looks at the file handed to load() off the window's thread.
    Worker *m_looks = nullptr;
    // The text of the PDF's pages, once asked for a copy.
    QString m_text;
    bool m_textTaken = false;
    bool m_copyWanted = false;
};
