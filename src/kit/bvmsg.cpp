/*
 * Routes each message either to a test script or to a modal Dialog. It also holds the widget-free
 * rules that dialog follows: translating fixed titles, the icon and buttons of each operation,
 * placement and sizes. Once setScript stores a script in g_script, that script takes every later
 * message in place of a dialog. shownTitle is applied only on the dialog path.
 */
#include "kit/bvmsg.h"

#include "kit/bvmsgdialog.h"
#include "kit/languages.h"

#include <algorithm>
#include <cmath>

namespace BVMsg {
namespace {

// Empty until setScript is called; while empty, messages go to the dialog.
Script g_script;

// A fixed title ("%1" standing for an error code) and the text it is shown as.
struct TitleText
{
    const char *fixed;
    Languages::Text text;
};

const TitleText titleTexts[] = {
    {"Create Database", Cons_CreateDB},
    {"Create a new Database", Cons_CreateNewDB},
    {"Open Database error:", Cons_OpenDBError},
    {"Update Database error:", Cons_UpdateDBError},
    {"Update Index error:", Cons_UpdateIndexError},
    {"Error (%1) accessing of the database folder:", Cons_DBFolderError},
    {"DestDoesNotExistError", Cons_DestDoesNotExist},
    {"FileNotFound", Cons_FileNotFound},
    {"AccessDenied", Cons_AccessDenied},
    {"NotEnoughMemory", Cons_NotEnoughMemory},
    {"FileInUse", Cons_FileInUse},
    {"InvalidName", Cons_InvalidName},
    {"Error: %1", Cons_ErrorCode},
};

} // namespace

QString show(Operation operation, const QString &title, const QString &text, QWidget *over)
{
    // The script receives the title as given, untranslated.
    if (g_script)
        return g_script({operationName(operation), title, text});
    // The dialog's parent is the top-level window of over, or none when over is null.
    Dialog dialog(over ? over->window() : nullptr);
    return dialog.run(operation, shownTitle(title), text, over);
}

void setScript(Script script) { g_script = std::move(script); }

QString shownTitle(const QString &title, const QString &lang)
{
    // Entries are tried in table order, and the first match is used.
    for (const TitleText &entry : titleTexts) {
        const QString fixed = QString::fromUtf8(entry.fixed);
        const qsizetype at = fixed.indexOf(QLatin1String("%1"));
        QString code;
        if (at < 0) {
            if (title != fixed)
                continue;
        } else {
            const QString head = fixed.left(at);
            const QString tail = fixed.mid(at + 2);
            // A pattern title matches only when a non-empty code sits between its head and tail.
            if (title.size() <= head.size() + tail.size() || !title.startsWith(head) || !title.endsWith(tail))
                continue;
            code = title.mid(head.size(), title.size() - head.size() - tail.size());
            bool isNumber = false;
            // The code must parse as a whole number: "Error: 104" yields "104" and the translated
            // text with its first "$$" replaced by it, while "Error: abc" matches no entry and is
            // shown as given.
            code.toLongLong(&isNumber);
            if (!isNumber)
                continue;
        }
        const QString shown = Languages::text(entry.text, lang);
        return code.isEmpty() ? shown : Languages::fillFirst(shown, u"$$", code);
    }
    return title;
}

Look lookOf(Operation operation)
{
    using B = Button;
    // The fields read icon, No shown, Yes shown, Cancel shown, OK caption, Return's button and
    // Escape's button. Delete and Ask2 offer only No and Yes, and both keys press No; Ask makes
    // Return press Yes.
    switch (operation) {
    case Operation::Info:
    case Operation::InfoOCR: return {Icon::Information, false, false, true, true, B::Cancel, B::Cancel};
    case Operation::Ok: return {Icon::Success, false, false, true, true, B::Cancel, B::Cancel};
    case Operation::Error: return {Icon::Error, false, false, true, true, B::Cancel, B::Cancel};
    case Operation::Warning: return {Icon::Warning, false, false, true, true, B::Cancel, B::Cancel};
    case Operation::Delete: return {Icon::Delete, true, true, false, false, B::No, B::No};
    case Operation::Ask: return {Icon::Question, true, true, true, false, B::Yes, B::Cancel};
    case Operation::Ask2: return {Icon::Question, true, true, false, false, B::No, B::No};
    }
    // Reached only for a value outside the enumeration.
    return {Icon::Information, false, false, true, true, B::Cancel, B::Cancel};
}

QString operationName(Operation operation)
{
    switch (operation) {
    case Operation::Info: return QStringLiteral("Info");
    case Operation::Ok: return QStringLiteral("Ok");
    case Operation::Error: return QStringLiteral("Error");
    case Operation::Warning: return QStringLiteral("Warning");
    case Operation::InfoOCR: return QStringLiteral("InfoOCR");
    case Operation::Delete: return QStringLiteral("Delete");
    case Operation::Ask: return QStringLiteral("Ask");
    case Operation::Ask2: return QStringLiteral("Ask2");
    }
    return {};
}

QPoint placement(const QRect &over, const QSize &dialog)
{
    const double left = over.left() + (over.width() - dialog.width()) / 2.0;
    const double top = over.top() + 20 + (over.height() - dialog.height()) / 2.0;
    // Over (0, 0, 801 x 601) with a 500 x 140 dialog, 150.5 and 250.5 truncate to (150, 250).
    return {int(std::trunc(left)), int(std::trunc(top))};
}

// 30 gives 140 (the floor), 200.7 gives 270, and 600 gives 640 (the cap).
int heightFor(double measured) { return std::max(140, int(std::trunc(std::min(measured + 70, 640.0)))); }

// A parent 1000 wide gives 800, 600 gives 500, and 1400 gives 960.
int infoOCRWidth(int parentWidth) { return std::max(500, std::min(960, parentWidth - 200)); }

QImage icon(Icon which)
{
    QImage image;
    // A failed decode leaves the image null.
    image.loadFromData(QByteArray::fromBase64(iconBase64(which)), "PNG");
    return image;
}

} // namespace BVMsg
