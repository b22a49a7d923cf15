#include "viewer/docview.h"

#include "archive/worker.h"
#include "intake/docfiles.h"
#include "intake/scantype.h"
#include "kit/languages.h"
#include "platform/desktop.h"
#include "viewer/pdfpages.h"
#include "viewer/pdfpagesize.h"
#include "viewer/shownpicture.h"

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
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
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

// A key that only changes the next one (Control before C): reported, it
// would take the focus from the view before the shortcut it starts.
bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch: return true;
    default: return false;
    }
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

// The picture scaled to fit, centred on grey; the placeholder of a file
// that cannot be shown at its own size, with the sentence saying why.
class PictureView : public QWidget
{
public:
    PictureView(const QImage *picture, const QString *notice, QWidget *parent)
        : QWidget(parent), m_picture(picture), m_notice(notice)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kGrey);
        if (m_picture->isNull() || width() <= 0 || height() <= 0)
            return;
        QRect area = rect();
        if (!m_notice->isEmpty()) {
            const QRect text = area.adjusted(12, area.height() / 2 + 8, -12, -12);
            p.setPen(Qt::white);
            p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, *m_notice);
            area.setBottom(area.height() / 2);
        }
        QSize fitted = m_picture->size();
        if (m_notice->isEmpty() || fitted.width() > area.width() || fitted.height() > area.height())
            fitted.scale(area.size(), Qt::KeepAspectRatio);
        const QRect target(QPoint(area.left() + (area.width() - fitted.width()) / 2,
                                  area.top() + (area.height() - fitted.height()) / 2),
                           fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *m_picture);
    }

private:
    const QImage *m_picture;
    const QString *m_notice;
};

// The empty page.
class BlankView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// The placeholders of a document that cannot be shown, drawn as the
// padlock's (DocFiles::placeholderPng), with what tells the reason on it.

// Damaged: the sheet torn across.
QImage tornSheet()
{
    return DocFiles::placeholderSheet([](QPainter &p) {
        // Its two halves a little apart, each edge jagged.
        const QPolygonF tear({{106, 262}, {128, 248}, {150, 270}, {172, 250}, {195, 274}, {218, 252},
                              {240, 276}, {262, 254}, {285, 268}});
        p.setPen(QPen(DocFiles::PlaceholderField, 16, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(QPolygonF({{98, 262}}) + tear + QPolygonF({{293, 268}}));
        p.setPen(QPen(DocFiles::PlaceholderInk, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(tear.translated(0, -8));
        p.drawPolyline(tear.translated(0, 8));
    });
}

// Over the bounds: arrows from the middle of the sheet out to its corners.
QImage sheetTooLarge()
{
    return DocFiles::placeholderSheet([](QPainter &p) {
        const QPointF centre(195, 262);
        p.setPen(QPen(DocFiles::PlaceholderInk, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRect(QRectF(centre - QPointF(16, 16), QSizeF(32, 32)));
        for (const QPointF &way : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
            const QPointF from = centre + way * 30;
            const QPointF to = centre + way * 72;
            p.drawLine(from, to);
            p.drawLine(to, to - QPointF(way.x() * 22, 0));
            p.drawLine(to, to - QPointF(0, way.y() * 22));
        }
    });
}

// A format not read: a question mark.
QImage sheetQuestioned()
{
    return DocFiles::placeholderSheet([](QPainter &p) {
        p.setPen(QPen(DocFiles::PlaceholderInk, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath mark;
        mark.moveTo(167, 232);
        mark.cubicTo(167, 196, 225, 196, 225, 230);
        mark.cubicTo(225, 254, 195, 254, 195, 282);
        mark.lineTo(195, 290);
        p.drawPath(mark);
        p.setPen(Qt::NoPen);
        p.setBrush(DocFiles::PlaceholderInk);
        p.drawEllipse(QPointF(195, 318), 8, 8);
    });
}

// The PDF program missing or failing: a gear.
QImage sheetWithGear()
{
    return DocFiles::placeholderSheet([](QPainter &p) {
        const QPointF centre(195, 262);
        p.setPen(Qt::NoPen);
        p.setBrush(DocFiles::PlaceholderInk);
        for (int tooth = 0; tooth < 8; ++tooth) {
            p.save();
            p.translate(centre);
            p.rotate(tooth * 45);
            p.drawRoundedRect(QRectF(-9, -50, 18, 24), 3, 3);
            p.restore();
        }
        p.drawEllipse(centre, 36, 36);
        p.setBrush(DocFiles::PlaceholderField);
        p.drawEllipse(centre, 14, 14);
    });
}

// A picture read at no more than the size it is shown at (at least a
// screen's), within the bound; a null image, and why, when it cannot be read.
struct ReadPicture
{
    QImage picture;
    Pictures::ReadOutcome outcome = Pictures::ReadOutcome::Read;
};

ReadPicture readPicture(const QString &path, QSize shown, qint64 bound, const std::atomic<bool> &cancel)
{
    Pictures::ReadCount count;
    ReadPicture read;
    read.picture = ShownPicture::read(path, shown.expandedTo(QSize(2000, 2000)), bound, &cancel, &count);
    read.outcome = count.outcome;
    return read;
}

} // namespace

namespace DocViewParts {

// The pages of a PDF one under the other, each as wide as the view less
// its margins, on grey. A page is drawn white until its bands come; the
// bands in view are asked of the drawing program as they come into view,
// and those farthest from the view are let go once the bands held pass
// DocView::HeldBytes. A page whose size has not arrived yet is laid out at
// the size of the last one known, so the pages after the last size known
// need no tops of their own: each batch of sizes is laid out by itself,
// whatever came before. A page of a size no page has (1e300 by 1e-300
// points) is laid out square, with the placeholder and words.
class PageColumn : public QAbstractScrollArea
{
public:
    static constexpr int Margin = 6;
    static constexpr int Spacing = 6;
    // The bytes of one band: a tall page comes in several.
    static constexpr qint64 BandBytes = qint64(4) << 20;

    PageColumn(PdfPages *pages, QWidget *parent) : QAbstractScrollArea(parent), m_pages(pages)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        // It fills all it shows: what lies under it is never drawn first.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void reset()
    {
        m_askedEarly = false;
        m_bands.clear();
        m_held = 0;
        m_tops = {};
        m_laidWork = 0;
        verticalScrollBar()->setValue(0);
        layoutPages();
    }

    // Lays out the pages whose sizes arrived since the last call; all of
    // them again only when the width changed. The view is drawn again only
    // when a page in it or above it was laid out: a long document's sizes
    // come in thousands of batches, and those of the pages below the view
    // change nothing in it.
    void layoutPages()
    {
        const int width = std::max(1, viewport()->width() - 2 * Margin);
        const int known = std::min(m_pages->sizesKnown(), m_pages->pageCount());
        if (width != m_pageWidth || known < m_tops.size()) {
            m_pageWidth = width;
            m_tops.clear();
        }
        const int from = int(m_tops.size());
        if (m_tops.capacity() < pageCount())
            m_tops.reserve(pageCount());
        while (m_tops.size() < known) {
            const int page = int(m_tops.size());
            m_tops.append(page == 0 ? qint64(Margin) : m_tops.constLast() + pageHeight(page - 1) + Spacing);
            ++m_laidWork;
        }
        const qint64 range = std::max<qint64>(0, columnHeight() - viewport()->height());
        verticalScrollBar()->setRange(0, int(std::min<qint64>(range, std::numeric_limits<int>::max())));
        verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
        verticalScrollBar()->setSingleStep(20);
        if (from == known || from <= visible().second)
            viewport()->update();
    }

    void take(int page, int width, int top, const QImage &image)
    {
        const QSize size = m_pages->pixels(page, width);
        if (image.isNull() || size.isEmpty())
            return;
        for (int i = 0; i < m_bands.size(); ++i) {
            const Band &b = m_bands.at(i);
            if (b.page == page && b.width == width && b.top == top) {
                m_held -= b.image.sizeInBytes();
                m_bands.removeAt(i);
                break;
            }
        }
        m_bands.append({page, width, top, size.height(), image});
        m_held += image.sizeInBytes();
        letGo();
        viewport()->update();
    }

    int currentPage() const { return pageCount() > 0 ? visible().first : 0; }
    qint64 heldBytes() const { return m_held; }
    // The pages laid out since the file was opened, each time one was.
    qint64 laidWork() const { return m_laidWork; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        layoutPages();
    }

    void scrollContentsBy(int, int) override { viewport()->update(); }

    // Every pixel of the view is filled once, by the grey around the pages,
    // a page's white where no band of the view's width covers it yet, or a
    // band: a drag of the bar draws the whole view at each step.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(viewport());
        QRegion grey = event->region();
        const int count = pageCount();
        const auto [first, last] = count > 0 ? visible() : std::pair<int, int>(0, -1);
        const qint64 offset = verticalScrollBar()->value();
        const auto pageRect = [&](int i) { return QRect(Margin, int(top(i) - offset), m_pageWidth, pageHeight(i)); };
        for (int i = first; i <= last; ++i)
            grey -= pageRect(i);
        for (const QRect &r : grey)
            p.fillRect(r, kGrey);
        if (count < 1)
            return;
        const int drawWidth = this->drawWidth();
        QVector<PdfPages::Band> missing;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = first; i <= last; ++i) {
            const QRect page = pageRect(i);
            if (i < m_pages->sizesKnown() && !PdfPageSize::sound(m_pages->pageSize(i))) {
                p.fillRect(page, Qt::white);
                drawUnsound(p, page);
                continue;
            }
            QRegion white(page);
            for (const Band &b : m_bands) {
                if (b.page == i && b.width == drawWidth)
                    white -= bandRect(page, b.top, b.image.height(), b.pageRows);
            }
            for (const QRect &r : white)
                p.fillRect(r, Qt::white);
            // Bands drawn at another width first, those of this width over them.
            for (const bool current : {false, true}) {
                for (const Band &b : m_bands) {
                    if (b.page == i && (b.width == drawWidth) == current)
                        p.drawImage(bandRect(page, b.top, b.image.height(), b.pageRows), b.image);
                }
            }
            missing += missingBands(i, page);
        }
        m_pages->want(missing, drawWidth);
    }

public:
    // Asks for the bands in view once a file's first sizes are in, before
    // the view's next paint would; the paints ask from then on.
    void askInView()
    {
        const int count = pageCount();
        // A view not shown asks nothing, as it paints nothing.
        if (m_askedEarly || count < 1 || !viewport()->isVisible())
            return;
        const auto [first, last] = visible();
        const qint64 offset = verticalScrollBar()->value();
        QVector<PdfPages::Band> missing;
        for (int i = first; i <= last; ++i) {
            if (i < m_pages->sizesKnown() && !PdfPageSize::sound(m_pages->pageSize(i)))
                continue;
            missing += missingBands(i, QRect(Margin, int(top(i) - offset), m_pageWidth, pageHeight(i)));
        }
        if (missing.isEmpty())
            return;
        m_askedEarly = true;
        m_pages->want(missing, drawWidth());
    }

private:
    struct Band
    {
        int page;
        int width;    // of the view it was drawn for
        int top;
        int pageRows; // the page's height in pixels at that width
        QImage image;
    };

    int drawWidth() const { return std::max(1, int(m_pageWidth * devicePixelRatioF())); }

    // The bands of page `i`, laid out at `page` in the view, that are in
    // view and not held.
    QVector<PdfPages::Band> missingBands(int i, const QRect &page) const
    {
        QVector<PdfPages::Band> missing;
        const int width = drawWidth();
        const QSize size = m_pages->pixels(i, width);
        if (size.isEmpty())
            return missing;
        const int rows = bandRows(size.width());
        for (int top = 0; top < size.height(); top += rows) {
            const int height = std::min(rows, size.height() - top);
            if (!bandRect(page, top, height, size.height()).intersects(viewport()->rect()) || has(i, width, top))
                continue;
            missing.append({i, top, height});
        }
        return missing;
    }

    static int bandRows(int width) { return int(std::max<qint64>(64, BandBytes / (qint64(std::max(1, width)) * 4))); }

    static QRect bandRect(const QRect &page, int top, int rows, int pageRows)
    {
        const qint64 y0 = page.top() + qint64(top) * page.height() / pageRows;
        const qint64 y1 = page.top() + qint64(top + rows) * page.height() / pageRows;
        return QRect(page.left(), int(y0), page.width(), int(std::max<qint64>(1, y1 - y0)));
    }

    bool has(int page, int width, int top) const
    {
        return std::any_of(m_bands.begin(), m_bands.end(),
                           [&](const Band &b) { return b.page == page && b.width == width && b.top == top; });
    }

    // Lets go of the bands farthest from the view, those drawn at another
    // width first, until the bands held are within the bound; the bands in
    // view at the view's width stay.
    void letGo()
    {
        const int width = drawWidth();
        const qint64 offset = verticalScrollBar()->value();
        const QRect view = viewport()->rect();
        const qint64 middle = offset + view.height() / 2;
        while (m_held > DocView::HeldBytes && !m_bands.isEmpty()) {
            int farthest = -1;
            qint64 distance = -1;
            for (int i = 0; i < m_bands.size(); ++i) {
                const Band &b = m_bands.at(i);
                qint64 d = std::numeric_limits<qint64>::max();
                if (b.width == width && b.page < pageCount()) {
                    const QRect page(Margin, int(top(b.page) - offset), m_pageWidth, pageHeight(b.page));
                    const QRect band = bandRect(page, b.top, b.image.height(), b.pageRows);
                    if (band.intersects(view))
                        continue;
                    d = std::abs(band.center().y() + offset - middle);
                }
                if (d > distance) {
                    distance = d;
                    farthest = i;
                }
            }
            if (farthest < 0)
                return;
            m_held -= m_bands.at(farthest).image.sizeInBytes();
            m_bands.removeAt(farthest);
        }
    }

    int pageCount() const { return m_pages->pageCount(); }

    int pageHeight(int page) const
    {
        const QSizeF points = m_pages->pageSize(page);
        if (!PdfPageSize::sound(points))
            return m_pageWidth;
        return int(std::clamp(m_pageWidth * (points.height() / points.width()), 1.0, double(PdfPageSize::MaxHeight)));
    }

    // The top of page `page` (from 0); of the page after the last, the
    // column's height less its foot. The pages after those laid out are all
    // of the last size known.
    qint64 top(int page) const
    {
        if (page < m_tops.size())
            return m_tops.at(page);
        const qint64 rest = pageHeight(pageCount() - 1) + Spacing;
        if (m_tops.isEmpty())
            return Margin + page * rest;
        const int last = int(m_tops.size()) - 1;
        return m_tops.at(last) + pageHeight(last) + Spacing + (page - last - 1) * rest;
    }

    qint64 columnHeight() const { return pageCount() > 0 ? top(pageCount()) - Spacing + Margin : 0; }

    // The page at height y of the column (the one above it in a gap).
    int pageAt(qint64 y) const
    {
        const int count = pageCount();
        int page = 0;
        if (!m_tops.isEmpty() && y < top(int(m_tops.size())))
            page = int(std::upper_bound(m_tops.begin(), m_tops.end(), y) - m_tops.begin()) - 1;
        else if (m_tops.size() < count) {
            const qint64 first = top(int(m_tops.size()));
            page = int(m_tops.size()) + int(std::min<qint64>(count, (y - first) / (pageHeight(count - 1) + Spacing)));
        } else {
            page = count - 1;
        }
        return std::clamp(page, 0, std::max(0, count - 1));
    }

    // A page of a size no page has: the placeholder of a damaged file and why.
    void drawUnsound(QPainter &p, const QRect &page)
    {
        if (m_placeholder.isNull())
            m_placeholder = tornSheet();
        const QRect upper = page.adjusted(12, 12, -12, -page.height() / 2);
        QSize fitted = m_placeholder.size();
        if (fitted.width() > upper.width() || fitted.height() > upper.height())
            fitted.scale(upper.size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint(upper.center().x() - fitted.width() / 2, upper.bottom() - fitted.height()), fitted),
                    m_placeholder);
        p.setPen(Qt::black);
        p.drawText(page.adjusted(12, page.height() / 2 + 8, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   Languages::text(DocView::Cons_PageUnsound));
    }

    // The first and last page in view.
    std::pair<int, int> visible() const
    {
        const int count = pageCount();
        const qint64 offset = verticalScrollBar()->value();
        const qint64 bottom = offset + viewport()->height();
        const int first = pageAt(offset);
        int last = first;
        while (last + 1 < count && top(last + 1) < bottom)
            ++last;
        return {first, last};
    }

    PdfPages *m_pages;
    // The top of each page whose size arrived and was laid out.
    QVector<qint64> m_tops;
    qint64 m_laidWork = 0;
    QImage m_placeholder;
    int m_pageWidth = 1;
    QVector<Band> m_bands;
    qint64 m_held = 0;
    bool m_askedEarly = false;
};

} // namespace DocViewParts

using DocViewParts::PageColumn;

DocView::DocView(QWidget *parent) : DocView(parent, PdfPagesLimits()) {}

DocView::DocView(QWidget *parent, const PdfPagesLimits &pdfLimits) : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_blank = new BlankView(this);
    m_pictureView = new PictureView(&m_picture, &m_notice, this);
    m_pages = new PdfPages(this, pdfLimits);
    m_column = new PageColumn(m_pages, this);
    m_pictures = new Worker(this);
    m_looks = new Worker(this);
    m_stack->addWidget(m_blank);
    m_stack->addWidget(m_pictureView);
    m_stack->addWidget(m_column);
    // Keys are reported to the host, never used to scroll or select inside.
    for (QWidget *w : {static_cast<QWidget *>(m_column), m_column->viewport(), m_pictureView, m_blank}) {
        w->installEventFilter(this);
        // A click in the view gives it the focus, for the Edit menu's copy.
        w->setFocusProxy(this);
    }
    connect(m_pages, &PdfPages::opened, this, [this] { m_column->reset(); });
    connect(m_pages, &PdfPages::sized, this, [this] {
        m_column->layoutPages();
        // Once the scroll bar the new sizes call for took its place (a
        // queued step of the column's), so the band is asked at the width
        // it is shown at.
        QMetaObject::invokeMethod(m_column, [column = m_column] { column->askInView(); }, Qt::QueuedConnection);
    });
    connect(m_pages, &PdfPages::rendered, this,
            [this](int page, int width, int top, const QImage &image) { m_column->take(page, width, top, image); });
    connect(m_pages, &PdfPages::failed, this, &DocView::pdfFailed);
    connect(m_pages, &PdfPages::overBound, this, [this] { showOverBound(true); });
    connect(m_pages, &PdfPages::textReady, this, [this](const QString &text) {
        m_text = text;
        m_textTaken = true;
        if (m_copyWanted)
            QApplication::clipboard()->setText(m_text);
        m_copyWanted = false;
    });
    connect(m_pages, &PdfPages::textFailed, this, [this] {
        if (!m_copyWanted)
            return;
        m_copyWanted = false;
        emit copyFailed(Languages::text(Cons_CopyFailed));
    });
    showKind(Kind::Blank);
}

DocView::~DocView() = default;

int DocView::pageCount() const { return m_kind == Kind::Pdf ? m_pages->pageCount() : 0; }

int DocView::currentPage() const { return pageCount() > 0 ? m_column->currentPage() : 0; }

qint64 DocView::heldBytes() const { return m_column->heldBytes(); }

qint64 DocView::layoutWork() const { return m_column->laidWork(); }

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

void DocView::startAhead() { m_pages->startAhead(); }

void DocView::clear()
{
    m_file.clear();
    m_picture = QImage();
    m_notice.clear();
    m_looks->cancel();
    m_pictures->cancel();
    m_pages->close();
    m_column->reset();
    m_overBound = false;
    m_text.clear();
    m_textTaken = false;
    m_copyWanted = false;
    showKind(Kind::Blank);
}

// The placeholder of a file that cannot be shown, with the sentence saying
// why. Only a locked PDF shows the padlock of the intake's previews.
void DocView::showPlaceholder(Placeholder kind, const QString &notice)
{
    static const QImage locked = QImage::fromData(DocFiles::placeholderPng());
    static const QImage damaged = tornSheet();
    static const QImage overBound = sheetTooLarge();
    static const QImage unsupported = sheetQuestioned();
    static const QImage programFailed = sheetWithGear();
    switch (kind) {
    case Placeholder::Locked: m_picture = locked; break;
    case Placeholder::Damaged: m_picture = damaged; break;
    case Placeholder::OverBound: m_picture = overBound; break;
    case Placeholder::Unsupported: m_picture = unsupported; break;
    case Placeholder::ProgramFailed: m_picture = programFailed; break;
    }
    m_notice = notice;
    m_stack->setCurrentWidget(m_pictureView);
    m_pictureView->update();
    update();
}

// The file's pages went over the bounds: no second reading of it, and
// the host is told this once; the view says it at every showing.
void DocView::showOverBound(bool justNow)
{
    m_overBound = true;
    showPlaceholder(Placeholder::OverBound, Languages::text(Cons_PageOverBound));
    if (!justNow)
        return;
    DocFiles::markOverBound(m_file);
    emit pagesOverBound(m_file);
}

void DocView::pdfFailed()
{
    switch (m_pages->failure()) {
    case PdfPages::Failure::NoProgram:
        showPlaceholder(Placeholder::ProgramFailed, Languages::text(Cons_NoPdfProgram));
        break;
    case PdfPages::Failure::Locked: showPlaceholder(Placeholder::Locked, Languages::text(Cons_PdfLocked)); break;
    case PdfPages::Failure::NoPages: showPlaceholder(Placeholder::Damaged, Languages::text(Cons_PdfNoPages)); break;
    case PdfPages::Failure::Ended:
        showPlaceholder(Placeholder::ProgramFailed, Languages::text(Cons_PdfProgramEnded));
        break;
    case PdfPages::Failure::Broken:
        showPlaceholder(Placeholder::ProgramFailed, Languages::text(Cons_PdfProgramBroken));
        break;
    case PdfPages::Failure::Damaged:
    case PdfPages::Failure::None: showPlaceholder(Placeholder::Damaged, Languages::text(Cons_PdfDamaged)); break;
    }
}

// Read off the window's thread at the size shown; the placeholder of why
// when it cannot be read.
void DocView::loadPicture(const QString &path)
{
    showKind(Kind::Picture);
    const QSize shown = (QSizeF(size()) * devicePixelRatioF()).toSize();
    m_pictures->start([path, shown](const Worker::Cancel &cancel) {
                          return readPicture(path, shown, PictureBytes, cancel);
                      },
                      [this, path](const ReadPicture &read) {
                          if (path != m_file || m_kind != Kind::Picture)
                              return;
                          if (!read.picture.isNull()) {
                              m_picture = read.picture;
                              m_pictureView->update();
                              return;
                          }
                          switch (read.outcome) {
                          case Pictures::ReadOutcome::Cancelled: break;
                          case Pictures::ReadOutcome::OverBounds:
                              showPlaceholder(Placeholder::OverBound, Languages::text(Cons_PictureOverBound));
                              break;
                          case Pictures::ReadOutcome::Unsupported:
                              showPlaceholder(Placeholder::Unsupported, Languages::text(Cons_FormatUnsupported));
                              break;
                          case Pictures::ReadOutcome::Read:
                          case Pictures::ReadOutcome::Damaged:
                              showPlaceholder(Placeholder::Damaged, Languages::text(Cons_PictureDamaged));
                              break;
                          }
                      });
}

// What a look at a file found, in the order load() asks.
struct DocView::Look
{
    bool file = false;
    bool picture = false;   // an image reader knows it
    bool overBound = false; // its reading went over the bounds before
    bool pdf = false;       // it starts as a PDF
    bool empty = false;
    bool document = false;  // it is named as a document type the intake takes
};

namespace {

std::function<void(const QString &path)> g_lookWatcher;

} // namespace

void DocView::setLookWatcher(std::function<void(const QString &path)> watcher) { g_lookWatcher = std::move(watcher); }

bool DocView::looking() const { return m_looks->busy(); }

void DocView::load(const QString &path)
{
    clear();
    m_file = path;
    m_looks->start(
        [path](const Worker::Cancel &) {
            if (g_lookWatcher)
                g_lookWatcher(path);
            Look look;
            const QFileInfo info(path);
            look.file = info.isFile();
            if (!look.file)
                return look;
            look.empty = info.size() == 0;
            look.document = ScanType::accepts(path);
            look.picture = QImageReader(path).canRead();
            look.overBound = !look.picture && DocFiles::isOverBound(path);
            look.pdf = !look.picture && !look.overBound && startsAsPdf(path);
            return look;
        },
        [this, path](const Look &look) {
            if (path == m_file)
                showLooked(path, look);
        });
}

void DocView::showLooked(const QString &path, const Look &look)
{
    if (look.picture) {
        loadPicture(path);
    } else if (look.overBound) {
        showKind(Kind::Pdf);
        showOverBound(false);
    } else if (look.pdf) {
        showKind(Kind::Pdf);
        m_pages->open(path);
    } else if (look.file && QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        // A file named as a PDF that is none: said, not shown blank.
        m_kind = Kind::Pdf;
        showPlaceholder(Placeholder::Damaged, Languages::text(look.empty ? Cons_FileEmpty : Cons_PdfDamaged));
    } else if (look.file && look.document) {
        // Named as a picture, and no reader takes it: a page of a record or
        // a file picked for one, said so.
        m_kind = Kind::Picture;
        if (look.empty)
            showPlaceholder(Placeholder::Damaged, Languages::text(Cons_FileEmpty));
        else
            showPlaceholder(Placeholder::Unsupported, Languages::text(Cons_FormatUnsupported));
    }
    emit documentComplete(path);
}

bool DocView::canCopy() const
{
    return (m_kind == Kind::Picture && !m_picture.isNull() && m_notice.isEmpty())
           || (m_kind == Kind::Pdf && m_pages->state() == PdfPages::State::Open);
}

void DocView::copy()
{
    if (!canCopy())
        return;
    if (m_kind == Kind::Picture) {
        QApplication::clipboard()->setImage(m_picture);
    } else if (m_textTaken) {
        QApplication::clipboard()->setText(m_text);
    } else {
        m_copyWanted = true;
        m_pages->requestText();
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
    if (!isModifier(event->key()))
        emit keyDown(event->text());
}

bool DocView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!isModifier(key->key()))
            emit keyDown(key->text());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
