/*
 * Turns a file error code into the title and the sentence of its message. Each code that FileOps
 * names maps to a fixed title and its own translated sentence. Any other code gets the generic
 * file-error title and Backup's cause text.
 */
#include "archive/fileerrors.h"

#include "archive/backup.h"
#include "platform/fileops.h"

namespace FileErrors {

// The title takes no language: named codes give a fixed identifier string, and only the default
// goes through Languages::text in the current language.
QString title(qint64 code)
{
    switch (code) {
    case FileOps::DestinationMissing: return QStringLiteral("DestDoesNotExistError");
    case FileOps::NotFound: return QStringLiteral("FileNotFound");
    case FileOps::AccessDenied: return QStringLiteral("AccessDenied");
    case FileOps::OutOfMemory: return QStringLiteral("NotEnoughMemory");
    case FileOps::InUse: return QStringLiteral("FileInUse");
    case FileOps::InvalidName: return QStringLiteral("InvalidName");
    // A title in words: the cause follows in the text.
    default: return Languages::text(Cons_FileError);
    }
}

QString text(qint64 code, const QString &lang)
{
    switch (code) {
    case FileOps::DestinationMissing: return Languages::text(Cons_DestDoesNotExist, lang);
    case FileOps::NotFound: return Languages::text(Cons_FileNotFound, lang);
    case FileOps::AccessDenied: return Languages::text(Cons_AccessDenied, lang);
    case FileOps::OutOfMemory: return Languages::text(Cons_NotEnoughMemory, lang);
    case FileOps::InUse: return Languages::text(Cons_FileInUse, lang);
    case FileOps::InvalidName: return Languages::text(Cons_InvalidName, lang);
    // Codes outside the named set are narrowed to int before Backup::causeText turns them into a
    // sentence.
    default: return Backup::causeText(int(code), lang);
    }
}

} // namespace FileErrors
