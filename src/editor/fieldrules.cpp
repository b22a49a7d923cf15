/*
 * Implements the add/edit form's field rules as plain functions of their inputs, so each can be
 * checked without a window. The two key filters share one helper: it lets control codes below 30
 * through, gives forward Delete a per-field switch, and otherwise looks the character up in a
 * per-field list. Date and amount texts are read through the Forms helpers. The other functions
 * turn sizes, positions and form states into plain values (menu entries, badge flags, a bar's
 * placement, a drop target) that the caller applies.
 */
#include "editor/fieldrules.h"

#include "app/forms.h"
#include "kit/languages.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace FieldRules {

namespace {

// A key text of one character whose code is below 30 (the editing and
// moving keys) or one of `allowed`.
bool keyPasses(const QString &key, QStringView allowed, bool deletePasses)
{
    // A longer or empty text is refused outright.
    if (key.size() != 1)
        return false;
    const char16_t code = key.at(0).unicode();
    // Codes 30 and 31 (up, down) miss this test and fall through to the allowed list, which
    // neither caller's list contains, so they are refused.
    if (code < 30)
        return true;
    // Forward Delete is decided per field: the amount filter passes true, the date filter false.
    if (code == 127)
        return deletePasses;
    return allowed.contains(key.at(0));
}

// Strictly inside [left, left + width] x [top, top + height].
bool strictlyInside(int x, int y, int left, int width, int top, int height)
{
    // Border points count as outside, so a point on an edge shared by two fields is claimed by
    // neither.
    return x > left && x < left + width && y > top && y < top + height;
}

constexpr int DragBand = 22;

} // namespace

bool dateKeyPasses(const QString &key)
{
    return keyPasses(key, u"0123456789.,-/\\", false);
}

bool amountKeyPasses(const QString &key)
{
    return keyPasses(key, u"0123456789' .,-+", true);
}

DateText readDateField(const QString &text, const QString &dateSep, bool editing, const QLocale &locale,
                       int pivotYear)
{
    DateText read;
    const Forms::TypedDate typed = Forms::readTypedDate(text, locale, pivotYear);
    read.date = typed.date;
    // An unreadable text is left alone: no rewrite, and the caller sees an invalid date.
    if (!read.date.isValid())
        return read;
    // A text typed with the separator stays exactly as typed.
    if (!dateSep.isEmpty() && text.contains(dateSep))
        return read;
    // A text still growing under the caret is not reformatted yet; the same text read with editing
    // false is rewritten.
    if (!typed.sixDigits && editing && typed.mayGrow)
        return read;
    const QString form = typed.sixDigits ? Forms::fieldDate(read.date, locale, pivotYear)
                                         : Forms::shortDateWithYearDigits(read.date, typed.yearDigits, locale);
    // Rewrite stays empty when the text already has the wanted form, so the caller writes nothing
    // back.
    if (text != form)
        read.rewrite = form;
    return read;
}

bool fillsTodayOnLeave(const QString &text, bool mouseDown, Qt::FocusReason reason)
{
    if (!text.isEmpty() || mouseDown)
        return false;
    return reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason;
}

bool inButtonZone(int x, int y, int width, int height)
{
    return x > width - 20 && x < width && y > 0 && y < height;
}

SignKey signKey(const QString &text, int selectionStart, int selectionLength, const QString &key)
{
    SignKey result;
    const bool minus = key == QLatin1String("-");
    const bool plus = key == QLatin1String("+");
    if (!minus && !plus)
        return result;
    result.consumed = true;

    // The selection is clamped into the text so remove never runs past its end: start 9 in a
    // five-character text becomes 5, with length 0.
    const int start = std::clamp(selectionStart, 0, int(text.size()));
    const int length = std::clamp(selectionLength, 0, int(text.size()) - start);
    QString rest = text;
    rest.remove(start, length);

    // Either key removes a leading minus; plus on a positive number only swallows the key.
    if (text.startsWith(u'-')) {
        result.changed = true;
        if (start == 0 && length > 0) {
            // The selection held the sign: deleting it made the number positive.
            result.text = rest;
            result.caret = 0;
        } else {
            // The selection began after the minus, so the minus is still rest's first character;
            // the caret moves left with the text: "-12.50" caret 3 gives "12.50" caret 2.
            result.text = rest.mid(1);
            result.caret = std::max(0, start - 1);
        }
        return result;
    }
    if (plus)
        return result;
    result.changed = true;
    // The selected text is already gone; the caret shifts right by the inserted sign.
    result.text = QLatin1Char('-') + rest;
    result.caret = start + 1;
    return result;
}

AmountEcho amountEcho(const QString &text, const QLocale &locale)
{
    if (const std::optional<double> amount = Forms::readAmount(text, locale))
        return {Forms::amountDisplay(*amount, locale), true};
    return {Languages::text(Cons_AmountUnread), false};
}

QVector<DurationEntry> warrantyMenu(const QString &lang)
{
    const QString months = QLatin1Char(' ') + Languages::text(Languages::Cons_Month, lang);
    const QString years = QLatin1Char(' ') + Languages::text(Languages::Cons_Years, lang);
    QVector<DurationEntry> menu;
    // Zero is undetermined and -1 marks the separator, so every other tag is a count of months.
    menu.append({Languages::text(Languages::Cons_Undetermined, lang), 0});
    for (int n = 1; n <= 12; ++n)
        menu.append({QString::number(n) + months, n});
    menu.append({QString::number(18) + months, 18});
    menu.append({QStringLiteral("-"), -1});
    for (int n = 2; n <= 10; ++n)
        menu.append({QString::number(n) + years, 12 * n});
    menu.append({QString::number(15) + years, 180});
    menu.append({QString::number(20) + years, 240});
    return menu;
}

int detailHeight(const QString &text)
{
    return text.trimmed().isEmpty() ? 22 : 140;
}

SaveBadges saveBadges(const QString &company, const QString &reference, bool hasInvoiceDate, int contractState,
                      bool hasContractDate, bool anyFileTicked)
{
    SaveBadges badges;
    badges.company = !company.isEmpty();
    badges.reference = !reference.isEmpty();
    const bool needsContractDate = contractState == 2 || contractState == 3;
    badges.date = hasInvoiceDate && (!needsContractDate || hasContractDate);
    badges.files = anyFileTicked;
    return badges;
}

NameBar nameBar(int barWidth, double textWidth)
{
    NameBar bar;
    // A bar narrower than 60 leaves negative room: W 50 gives used -10, x 30, width 10.
    const int used = int(std::trunc(std::min(double(barWidth - 60), textWidth)));
    bar.x = int(std::trunc((barWidth - used) / 2.0));
    bar.width = used + 20;
    return bar;
}

DragTarget dragTarget(const DragForm &form, int x, int y, bool numericText)
{
    const int left = form.company.left();
    auto atLeftEdge = [&](const QRect &field, int height) {
        return strictlyInside(x, y, left, field.width(), field.top(), height);
    };
    auto atOwnEdge = [&](const QRect &field) {
        return strictlyInside(x, y, field.left(), field.width(), field.top(), DragBand);
    };
    // Order settles overlaps: the first field whose band holds the point wins.
    if (atLeftEdge(form.category, DragBand))
        return DragTarget::Category;
    if (atLeftEdge(form.company, DragBand))
        return DragTarget::Company;
    if (atLeftEdge(form.reference, DragBand))
        return DragTarget::Reference;
    if (atLeftEdge(form.date, DragBand))
        return DragTarget::Date;
    if (numericText && atLeftEdge(form.amount, DragBand))
        return DragTarget::Amount;
    if (form.warrantyVisible && numericText && atOwnEdge(form.warranty))
        return DragTarget::Warranty;
    if (form.dateContractVisible && atOwnEdge(form.dateContract))
        return DragTarget::DateContract;
    // The note's band is its whole height, not the 22 pixels of DragBand.
    if (atLeftEdge(form.detail, form.detail.height()))
        return DragTarget::Detail;
    return DragTarget::IntakeList;
}

bool isNumericText(const QString &text)
{
    // Static, so it is built once; at least one digit is required, so a lone sign or a bare point
    // fails, while "5." passes.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)\\s*$"));
    return number.match(text).hasMatch();
}

} // namespace FieldRules
