#include "viewer/docview.h"

#include "intake/docfiles.h"
#include "kit/languages.h"
#include "platform/desktop.h"
#include "viewer/pdfpages.h"
#include "viewer/pdfpagesize.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>

#include <algorithm>

namespace {

const QColor kGrey(128, 128, 128);

// Whether the file starts as a PDF does: "%PDF-" within its first kilobyte,
// where the PDF library looks for it.
bool startsAsPdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(1024).contains("%PDF-");
}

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
        p.fillRect(rect(), kGrey);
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

namespace DocViewParts {

// The pages of a PDF one under the other, each as wide as the view less
// its margins, on grey. A page is drawn white until its picture comes;
// the pages in view are asked of the drawing program as they come into
// view, and only those near the view are kept.
class PageColumn : public QAbstractScrollArea
{
public:
    static constexpr int Margin = 6;
    static constexpr int Spacing = 6;
    // Pages kept drawn beyond those in view, above and below.
    static constexpr int KeptAround = 4;

    PageColumn(PdfPages *pages, QWidget *parent) : QAbstractScrollArea(parent), m_pages(pages)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }

    void reset()
    {
        m_images.clear();
        m_tops.clear();
        verticalScrollBar()->setValue(0);
        layoutPages();
    }

    void layoutPages()
    {
        m_pageWidth = std::max(1, viewport()->width() - 2 * Margin);
        const int count = m_pages->pageCount();
        m_tops.resize(count + 1);
        qint64 y = Margin;
        for (int i = 0; i < count; ++i) {
            m_tops[i] = y;
            y += pageHeight(i) + Spacing;
        }
        m_tops[count] = y - Spacing + Margin;
        const qint64 range = std::max<qint64>(0, m_tops[count] - viewport()->height());
        verticalScrollBar()->setRange(0, int(std::min<qint64>(range, std::numeric_limits<int>::max())));
        verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
        verticalScrollBar()->setSingleStep(20);
        viewport()->update();
    }

    void take(int page, const QImage &image)
    {
        m_images.insert(page, image);
        const auto [first, last] = visible();
        for (auto it = m_images.begin(); it != m_images.end();) {
            if (it.key() < first - KeptAround || it.key() > last + KeptAround)
                it = m_images.erase(it);
            else
                ++it;
        }
        viewport()->update();
    }

    int currentPage() const { return m_tops.size() > 1 ? visible().first : 0; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        layoutPages();
    }

    void scrollContentsBy(int, int) override { viewport()->update(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), kGrey);
        if (m_tops.size() < 2)
            return;
        const qreal ratio = devicePixelRatioF();
        const int drawWidth = std::max(1, int(m_pageWidth * ratio));
        const qint64 offset = verticalScrollBar()->value();
        const auto [first, last] = visible();
        QVector<int> missing;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = first; i <= last; ++i) {
            const QRect page(Margin, int(m_tops[i] - offset), m_pageWidth, pageHeight(i));
            p.fillRect(page, Qt::white);
            const auto found = m_images.constFind(i);
            if (found != m_images.constEnd())
                p.drawImage(page, *found);
            if (found == m_images.constEnd() || found->width() != PdfPageSize::pixels(m_pages->pageSize(i), drawWidth).width())
                missing.append(i);
        }
        m_pages->want(missing, drawWidth);
    }

private:
    int pageHeight(int page) const
    {
        const QSizeF points = m_pages->pageSize(page);
        if (!(points.width() > 0) || !(points.height() > 0))
            return m_pageWidth;
        return std::min(int(PdfPageSize::MaxHeight), std::max(1, int(m_pageWidth * points.height() / points.width())));
    }

    // The first and last page in view.
    std::pair<int, int> visible() const
    {
        const int count = int(m_tops.size()) - 1;
        const qint64 top = verticalScrollBar()->value();
        const qint64 bottom = top + viewport()->height();
        int first = int(std::upper_bound(m_tops.begin(), m_tops.end() - 1, top) - m_tops.begin()) - 1;
        first = std::clamp(first, 0, std::max(0, count - 1));
        int last = first;
        while (last + 1 < count && m_tops[last + 1] < bottom)
            ++last;
        return {first, last};
    }

    PdfPages *m_pages;
    QVector<qint64> m_tops; // the top of each page, then the column's height
    int m_pageWidth = 1;
    QHash<int, QImage> m_images;
};

} // namespace DocViewParts

using DocViewParts::PageColumn;

DocView::DocView(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_blank = new BlankView(this);
    m_pictureView = new PictureView(&m_picture, this);
    m_pages = new PdfPages(this);
    m_column = new PageColumn(m_pages, this);
    m_stack->addWidget(m_blank);
    m_stack->addWidget(m_pictureView);
    m_stack->addWidget(m_column);
    // Keys are reported to the host, never used to scroll or select inside.
    for (QWidget *w : {static_cast<QWidget *>(m_column), m_column->viewport(), m_pictureView, m_blank})
        w->installEventFilter(this);
    connect(m_pages, &PdfPages::opened, this, [this] { m_column->reset(); });
    connect(m_pages, &PdfPages::rendered, this, [this](int page, int, const QImage &image) { m_column->take(page, image); });
    connect(m_pages, &PdfPages::failed, this, [this] { showKind(Kind::Blank); });
    connect(m_pages, &PdfPages::overBound, this, &DocView::showOverBound);
    connect(m_pages, &PdfPages::textReady, this, [this](const QString &text) {
        m_text = text;
        m_textTaken = true;
        if (m_copyWanted)
            QApplication::clipboard()->setText(m_text);
        m_copyWanted = false;
    });
    showKind(Kind::Blank);
}

DocView::~DocView() = default;

int DocView::pageCount() const { return m_kind == Kind::Pdf ? m_pages->pageCount() : 0; }

int DocView::currentPage() const { return pageCount() > 0 ? m_column->currentPage() : 0; }

void DocView::showKind(Kind kind)
{
    m_kind = kind;
    switch (kind) {
    case Kind::Blank: m_stack->setCurrentWidget(m_blank); break;
    case Kind::Picture: m_stack->setCurrentWidget(m_pictureView); break;
    case Kind::Pdf: m_stack->setCurrentWidget(m_column); break;
    }
    update();
}

void DocView::clear()
{
    m_file.clear();
    m_picture = QImage();
    m_pages->close();
    m_column->reset();
    m_overBound = false;
    m_text.clear();
    m_textTaken = false;
    m_copyWanted = false;
    showKind(Kind::Blank);
}

// The file's pages went over the bounds: the placeholder of a file that
// cannot be drawn, as the intake shows it, and no second reading of it.
void DocView::showOverBound()
{
    m_overBound = true;
    DocFiles::markOverBound(m_file);
    m_picture = QImage::fromData(DocFiles::placeholderPng());
    m_stack->setCurrentWidget(m_pictureView);
    update();
    emit pagesOverBound(m_file);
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
        } else if (DocFiles::isOverBound(path)) {
            showKind(Kind::Pdf);
            showOverBound();
        } else if (startsAsPdf(path)) {
            showKind(Kind::Pdf);
            m_pages->open(path);
        }
    }
    emit documentComplete(path);
}

void DocView::copy()
{
    if (m_kind == Kind::Picture) {
        QApplication::clipboard()->setImage(m_picture);
    } else if (m_kind == Kind::Pdf && !m_overBound) {
        if (m_textTaken) {
            QApplication::clipboard()->setText(m_text);
        } else {
            m_copyWanted = true;
            m_pages->requestText();
        }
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
