/*
 * Computes the viewer's rules from plain values: page bounds and labels, joining and splitting the
 * detail text, which detail entries appear, and the preview panel's animation, scrolling, dragging
 * and menu. No function keeps state, so a caller passes the height or offset it got back into the
 * next tick or event.
 */
#include "viewer/viewlogic.h"

#include "archive/tagdictionary.h"
#include "kit/languages.h"

#include <algorithm>
#include <cmath>

namespace ViewLogic {

PageButtons pageButtons(qint64 actualPage, qint64 totalPage)
{
    // With no page counted (0, 0), neither comparison holds, so both buttons stay off.
    return {actualPage > 1, actualPage < totalPage};
}

std::optional<qint64> stepPage(qint64 actualPage, qint64 totalPage, int delta)
{
    if (delta < 0 && actualPage <= 1)
        return std::nullopt;
    if (delta > 0 && actualPage >= totalPage)
        return std::nullopt;
    // Only the sign of delta picks the direction; a larger magnitude still moves a single page.
    return actualPage + (delta < 0 ? -1 : 1);
}

QString pageLabel(const QString &word, qint64 actualPage, qint64 totalPage)
{
    return word + u' ' + QString::number(actualPage) + u'/' + QString::number(totalPage);
}

QString joinDetail(const QVector<DetailEntry> &entries)
{
    QString text;
    for (const DetailEntry &e : entries)
        text += e.label + detailSeparator() + e.value + detailEndOfLine();
    return text;
}

QVector<DetailEntry> parseDetail(const QString &text)
{
    QVector<DetailEntry> entries;
    // An empty text splits into one empty piece, which the removal below drops, so it yields no
    // entries.
    QStringList pieces = text.split(detailEndOfLine());
    // What follows the last end marker is no entry.
    pieces.removeLast();
    for (const QString &piece : std::as_const(pieces)) {
        const QStringList parts = piece.split(detailSeparator());
        // QStringList::value gives an empty string for a missing index, so a piece without a
        // separator gets an empty value.
        entries.append({parts.value(0), parts.value(1)});
    }
    return entries;
}

QVector<DetailEntry> detailEntries(const DetailInput &in)
{
    QVector<DetailEntry> e;
    if (in.haveItem && !in.saveDate.isEmpty())
        e.append({in.labelLastChange, in.saveDate});
    if (in.folderName)
        e.append({in.labelFolder, *in.folderName});
    if (!in.category.isEmpty())
        e.append({in.labelCategory, in.category});
    if (in.haveItem && !in.tags.isEmpty())
        e.append({in.labelTags, Tags::names(in.tags).join(QStringLiteral(", "))});
    // Date and amount are added even when empty, so the detail text always has at least two
    // entries.
    e.append({in.labelDate, in.date});
    if (!in.date2.isEmpty())
        e.append({in.labelDate2, in.date2});
    e.append({in.labelAmount, in.currency + QStringLiteral("  ") + in.amount});
    if (!in.warrantyEnd.trimmed().isEmpty())
        e.append({in.labelWarrantyEnd, in.warrantyEnd});
    if (!in.contract.trimmed().isEmpty())
        e.append({in.labelContract, in.contract});
    if (in.haveItem && !in.detail.isEmpty())
        e.append({in.labelDetail, in.detail});
    if (!in.fileNames.isEmpty() && !in.fileNames.first().isEmpty())
        e.append({in.labelFile, in.fileNames.join(u'\n')});
    return e;
}

Tick hideStep(qint64 height)
{
    // A height already at or below 18 comes back as 18 and ends the animation at once.
    const qint64 h = std::max(TitleHeight, height - AnimationStep);
    return {h, h == TitleHeight};
}

Tick showStep(qint64 width, qint64 height)
{
    // The cap stays fractional for the min below: width 300 gives about 410.5, so a step from 318
    // to 418 is cut to 410.
    const double cap = double(width) * 520.0 / 380.0;
    const qint64 capped = qint64(std::trunc(cap));
    qint64 h = qint64(std::trunc(std::min(cap, double(height + AnimationStep))));
    h = std::max(TitleHeight, h);
    // The end test uses the truncated cap: width 300 ends at 318 because 300 < 318; width 180 ends
    // at 218 because the cap 246 is not reached, but 180 < 218.
    return {h, width < h || h >= std::max(capped, TitleHeight)};
}

qint64 wheelScroll(qint64 scrollPos, qint64 d, qint64 areaHeight, qint64 textHeight)
{
    qint64 pos = scrollPos - d;
    // Scrolling 30 down from 0 in a 200-high area over a 500-high text gives -30; the floor is
    // -300.
    pos = std::max(pos, areaHeight - textHeight);
    return std::min(pos, qint64(0));
}

qint64 dragHeight(qint64 anchor, qint64 screenY, qint64 maxHeight)
{
    // Anchor 900 and pointer 700 give 200; when maxHeight is below 18 the cap wins over the floor.
    const qint64 h = std::max(anchor - screenY, TitleHeight);
    return std::min(h, maxHeight);
}

bool dragAllowed(bool enabled, bool isShow, bool isAutoResizing)
{
    return enabled && isShow && !isAutoResizing;
}

QVector<MenuModel::Entry> menuEntries(bool isPreviewMode, bool isAutoResizing, bool isShow)
{
    using MenuModel::action;
    // Each pair of opposite entries gets a flag and its negation, so exactly one of the two is
    // set; the last entry carries none.
    return {
        action(Languages::text(Languages::Cons_ShowPreview), QStringLiteral("ShowPreview"), isPreviewMode),
        action(Languages::text(Languages::Cons_ShowData), QStringLiteral("ShowData"), !isPreviewMode),
        MenuModel::separator(),
        action(Languages::text(Languages::Cons_AutoResizing), QStringLiteral("Auto"), isAutoResizing),
        action(Languages::text(Languages::Cons_ManualResizing), QStringLiteral("Manual"), !isAutoResizing),
        MenuModel::separator(),
        isShow ? action(Languages::text(Languages::Cons_HidePreview), QStringLiteral("Hide"))
               : action(Languages::text(Languages::Cons_ShowPreview), QStringLiteral("Show")),
    };
}

} // namespace ViewLogic
