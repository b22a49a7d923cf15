#include "archive/openingcheck.h"

#include <QFileInfo>

#include "archive/archivecheck.h"
#include "archive/backup.h"
#include "archive/database.h"
#include "archive/quickcheck.h"
#include "platform/fileops.h"

namespace OpeningCheck {

QString errorTitle() { return QStringLiteral("Open Database error:"); }

namespace {
qint64 g_inlineLimit = 16 * 1024 * 1024;
}

qint64 inlineLimit() { return g_inlineLimit; }

void setInlineLimit(qint64 bytes) { g_inlineLimit = bytes; }

Result<void> run(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() == 0 || !Database::looksLikeSQLite(file))
        return {};
    // The check's connection is read-only: it could not play a hot journal back.
    if (const int settled = Backup::settleJournal(file); settled != FileOps::NoError)
        return Error{Backup::causeText(settled) + QStringLiteral("\r") + info.fileName(), settled, errorTitle()};
    const QString found = QuickCheck::run(file);
    if (found == QLatin1String("ok"))
        return {};
    return Error{ArchiveCheck::damagedText(info.fileName(), found), 0, errorTitle()};
}

} // namespace OpeningCheck
