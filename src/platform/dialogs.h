#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The file dialogs every window uses. Tests replace them with scripted
// answers (setScript) so each path that asks the user runs headless.
namespace Dialogs {

enum class Kind { OpenFiles, SaveFile, Folder };

struct Request
{
    Kind kind;
    QString caption;
    QString directory;
    QString filter;
};

// Returns the chosen paths; empty when the user cancelled.
using Script = std::function<QStringList(const Request &request)>;
void setScript(Script script);

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory = {},
                             const QString &filter = {});
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory = {},
                        const QString &filter = {});
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory = {},
                        const QString &filter = {});
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory = {});

} // namespace Dialogs
