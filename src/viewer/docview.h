#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "kit/languages.h"

class QPdfDocument;
class QPdfView;
class QStackedLayout;

// The document view of the main window: a PDF in a PDF view, a picture
// scaled to fit on grey, anything else (or nothing) as an empty page. It
// takes drops of local files only and hands their paths to its host; keys
// pressed in it are reported and never acted on by the view itself.
class DocView : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Blank, Pdf, Picture };

    explicit DocView(QWidget *parent = nullptr);
    ~DocView() override;

    // Shows the file at path. A picture the image readers know is shown as a
    // picture, a file the PDF reader opens as a PDF, anything else blank.
    // Raises documentComplete at the end.
    void load(const QString &path);
    // Shows the empty page.
    void clear();

    QString file() const { return m_file; }
    Kind kind() const { return m_kind; }
    // The PDF shown (null unless kind() is Pdf) and the picture shown.
    QPdfDocument *pdf() const;
    QImage picture() const { return m_picture; }

    // The Edit menu's operations on the shown content: copying puts the
    // picture, or the text of the PDF's pages, on the clipboard; select-all
    // has nothing to select beyond that and clear nothing to clear.
    void copy() const;

    // Opens a file in the desktop's default application; false when the
    // file does not exist or nothing could open it.
    static bool openInDefaultApplication(const QString &path);

    static constexpr Languages::Text Cons_NewWindow{u"Main.HTMLScan.Cons_NewWindow",
        u"Ouvrir dans une nouvelle fenêtre"};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_NewWindow};

signals:
    void documentComplete(const QString &path);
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

    QStackedLayout *m_stack = nullptr;
    QWidget *m_blank = nullptr;
    QWidget *m_pictureView = nullptr;
    QPdfView *m_pdfView = nullptr;
    QPdfDocument *m_pdf = nullptr;
    QString m_file;
    Kind m_kind = Kind::Blank;
    QImage m_picture;
};
