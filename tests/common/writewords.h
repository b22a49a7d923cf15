#pragma once

#include <QString>

#include "archive/writerun.h"
#include "kit/languages.h"

// SQLite's own words as a refused write's message shows them, after its
// sentence: on the line of the technical detail.
inline QString detailLine(const char *sqliteWords)
{
    return Languages::fillFirst(Languages::text(WriteFailure::Cons_Detail), u"$$", QString::fromUtf8(sqliteWords));
}
