/*
 * Gives the translated texts that ask what to do about records saved elsewhere since they were
 * read.
 */
#include "editor/savequestions.h"

#include "kit/languages.h"

namespace SaveQuestions {

QString changedTitle()
{
    return Languages::text(Cons_ChangedElsewhere);
}

QString changedFormText()
{
    return Languages::text(Cons_ChangedElsewhereForm);
}

QString changedBatchText(qsizetype count)
{
    // The count replaces the text's "$$" marker.
    return Languages::fillFirst(Languages::text(Cons_ChangedElsewhereBatch), u"$$", QString::number(count));
}

} // namespace SaveQuestions
