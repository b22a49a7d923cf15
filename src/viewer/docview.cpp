#include "viewer/docview.h"

#include "kit/languages.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QStackedLayout>
#include <QUrl>

namespace {

// Local file paths carried by a drag; other URLs are never taken.
QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            paths << url.toLocalFile();
    }
    return paths;
}

// The picture scaled to fit, centred on grey.
class PictureView : public QWidget
{
public:
    explicit PictureView(const QImage *picture, QWidget *parent) : QWidget(parent), m_picture(picture) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (m_picture->isNull() || width() <= 0 || height() <= 0)
            return;
        const QSize fitted = m_picture->size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *m_picture);
    }

private:
    const QImage *m_picture;
};

// The empty page.
class BlankView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

} // namespace

DocView::DocView(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_blank = new BlankView(this);
    m_pictureView = new PictureView(&m_picture, this);
    m_pdf = new QPdfDocument(this);
    m_pdfView = new QPdfView(this);
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_stack->addWidget(m_blank);
    m_stack->addWidget(m_pictureView);
    m_stack->addWidget(m_pdfView);
    // Keys are reported to the host, never used to scroll or select inside.
    for (QWidget *w : {static_cast<QWidget *>(m_pdfView), m_pdfView->viewport(), m_pictureView, m_blank})
        w->installEventFilter(this);
    showKind(Kind::Blank);
}

DocView::~DocView() = default;

QPdfDocument *DocView::pdf() const { return m_kind == Kind::Pdf ? m_pdf : nullptr; }

void DocView::showKind(Kind kind)
{
    m_kind = kind;
    switch (kind) {
    case Kind::Blank: m_stack->setCurrentWidget(m_blank); break;
    case Kind::Picture: m_stack->setCurrentWidget(m_pictureView); break;
    case Kind::Pdf: m_stack->setCurrentWidget(m_pdfView); break;
    }
    update();
}

void DocView::clear()
{
    m_file.clear();
    m_picture = QImage();
    m_pdf->close();
    showKind(Kind::Blank);
}

void DocView::load(const QString &path)
{
    clear();
    m_file = path;
    if (QFileInfo(path).isFile()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (reader.canRead()) {
            m_picture = reader.read();
            if (!m_picture.isNull())
                showKind(Kind::Picture);
        } else if (m_pdf->load(path) == QPdfDocument::Error::None) {
            showKind(Kind::Pdf);
        }
    }
    emit documentComplete(path);
}

void DocView::copy() const
{
    if (m_kind == Kind::Picture) {
        QApplication::clipboard()->setImage(m_picture);
    } else if (m_kind == Kind::Pdf) {
        QStringList pages;
        for (int i = 0; i < m_pdf->pageCount(); ++i)
            pages << m_pdf->getAllText(i).text();
        QApplication::clipboard()->setText(pages.join(QLatin1Char('\n')));
    }
}

bool DocView::openInDefaultApplication(const QString &path) { return Desktop::openFile(path); }

void DocView::dragEnterEvent(QDragEnterEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DocView::dragMoveEvent(QDragMoveEvent *event)
{
    if (localFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void DocView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void DocView::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

void DocView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_kind == Kind::Blank)
        return;
    QMenu menu(this);
    QAction *open = menu.addAction(Languages::text(Cons_NewWindow));
    if (menu.exec(event->globalPos()) == open)
        emit newWindow();
}

void DocView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    emit keyDown(event->text());
}

bool DocView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        emit keyDown(static_cast<QKeyEvent *>(event)->text());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
