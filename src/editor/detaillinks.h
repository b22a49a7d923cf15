#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QPlainTextEdit;

// Links and e-mail addresses in the free note of a record: marked as the
// user types and opened with Ctrl+click. Only web and mail addresses are
// turned into something that can be opened.
namespace DetailLinks {

struct Found
{
    int start = 0;
    int length = 0;
    QUrl url;   // https:, http: or mailto:
};

// Every link and e-mail address in the text, in reading order.
QList<Found> find(const QString &text);

// Marks the area's links from now on and opens one on Ctrl+click.
void enable(QPlainTextEdit *area);

// Marks the area's text again (after its text was set as a whole).
void check(QPlainTextEdit *area);

}   // namespace DetailLinks
