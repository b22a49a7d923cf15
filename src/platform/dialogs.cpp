/*
 * Sends each file dialog to the script set by setScript when one is set, as a Request with its
 * kind and texts, and otherwise to QFileDialog.
 */
#include "platform/dialogs.h"

#include <QFileDialog>

namespace Dialogs {
namespace {
Script g_script;

QStringList ask(const Request &request)
{
    return g_script(request);
}
} // namespace

void setScript(Script script) { g_script = std::move(script); }

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    if (g_script)
        return ask({Kind::OpenFiles, caption, directory, filter});
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    // Built on the many-files call, so an answer of several files gives only the first, and an
    // empty list, a cancel, gives an empty string.
    const QStringList files = getOpenFileNames(parent, caption, directory, filter);
    return files.isEmpty() ? QString() : files.first();
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    if (g_script) {
        // A script answers with a list for every kind; only its first entry is taken, and an empty
        // list stands for a cancel.
        const QStringList answer = ask({Kind::SaveFile, caption, directory, filter});
        return answer.isEmpty() ? QString() : answer.first();
    }
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    if (g_script) {
        const QStringList answer = ask({Kind::Folder, caption, directory, {}});
        return answer.isEmpty() ? QString() : answer.first();
    }
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

} // namespace Dialogs
