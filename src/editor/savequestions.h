#pragma once

#include <QString>

// The texts that tell the user that records were changed elsewhere (by
// another copy of the program on the same archive file) since a form, the
// list or the tag window read them, and ask what to do.
namespace SaveQuestions {

QString changedTitle();
// The form's record, or one merged into it: Yes overwrites, No reloads,
// Cancel goes back to the form.
QString changedFormText();
// `count` records of a batch change were left as they were: Yes changes them
// anyway, No leaves them.
QString changedBatchText(qsizetype count);

} // namespace SaveQuestions
