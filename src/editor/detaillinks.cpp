/*
 * Finds web and e-mail addresses in plain text. After enable(), a QPlainTextEdit shows them
 * coloured and underlined and opens the one under a Control+left click. find() is the shared core:
 * the highlighter runs it on each block, and the click filter runs it on the clicked block to map
 * the column to an address. check() re-runs the marking over the whole document.
 */
#include "editor/detaillinks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include "platform/desktop.h"

namespace DetailLinks {

namespace {

const QRegularExpression &pattern()
{
    // A web address with its scheme or starting with "www.", or an e-mail
    // address; the parts are tried in that order at each place.
    static const QRegularExpression re(
        QStringLiteral(R"((?<web>\b(?:https?://|www\.)[^\s<>"]+)|(?<mail>\b[\w.+-]+@[\w-]+(?:\.[\w-]+)+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Sentence punctuation after an address belongs to the sentence.
int trimmedLength(const QString &text, int start, int length)
{
    static const QString trailing = QStringLiteral(".,;:!?'\")]}");
    while (length > 0 && trailing.contains(text.at(start + length - 1))) {
        // A closing bracket stays when the address opened one itself.
        const QChar last = text.at(start + length - 1);
        if (last == u')' && text.mid(start, length).count(u'(') >= text.mid(start, length).count(u')'))
            break;
        --length;
    }
    return length;
}

class Marker : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        QTextCharFormat link;
        link.setForeground(QColor(0x1a, 0x5f, 0xb4));
        link.setFontUnderline(true);
        for (const Found &f : find(text))
            setFormat(f.start, f.length, link);
    }
};

class ClickOpener : public QObject
{
public:
    explicit ClickOpener(QPlainTextEdit *area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only releases are acted on; every other event passes.
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
            return false;
        const QTextCursor at = m_area->cursorForPosition(mouse->position().toPoint());
        const QTextBlock block = at.block();
        const int column = at.position() - block.position();
        for (const Found &f : find(block.text())) {
            // The end is inclusive, so a click just after the last character still opens the
            // address.
            if (column >= f.start && column <= f.start + f.length) {
                Desktop::openAddress(f.url);
                // Consumed, so the editor does not also handle the release.
                return true;
            }
        }
        return false;
    }

private:
    QPlainTextEdit *m_area;
};

}   // namespace

QList<Found> find(const QString &text)
{
    QList<Found> found;
    auto it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const bool web = match.capturedStart(u"web") >= 0;
        const int start = int(match.capturedStart());
        // Only web matches are trimmed; mail matches are kept as matched.
        const int length = web ? trimmedLength(text, start, int(match.capturedLength())) : int(match.capturedLength());
        QString address = text.mid(start, length);
        QUrl url;
        if (web) {
            if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
                address.prepend(QStringLiteral("https://"));
            url = QUrl(address, QUrl::TolerantMode);
        } else {
            url = QUrl(QStringLiteral("mailto:") + address);
        }
        // Matches that yield an invalid URL are skipped.
        if (length > 0 && url.isValid())
            found.append({start, length, url});
    }
    return found;
}

void enable(QPlainTextEdit *area)
{
    // A Marker child on the document shows the area is already enabled, so repeated calls add
    // neither a second highlighter nor a second filter.
    if (!area || area->document()->findChild<Marker *>())
        return;
    // The highlighter is owned by the document, and the filter by the area.
    new Marker(area->document());
    area->viewport()->installEventFilter(new ClickOpener(area));
}

void check(QPlainTextEdit *area)
{
    if (!area)
        return;
    // Does nothing for an area never passed to enable.
    if (auto *marker = area->document()->findChild<Marker *>())
        marker->rehighlight();
}

}   // namespace DetailLinks
