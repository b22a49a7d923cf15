/*
 * Main's naming helpers hand each call straight to DocNames and return its result unchanged.
 */
#include "mainwindow/main.h"

#include "intake/docnames.h"

QString Main::SubExtension(const QString &typeName)
{
    return DocNames::extension(typeName);
}

// The extension is found from the given bytes alone, with no file name to go by.
QString Main::SubFindExtension(const QByteArray &firstBytes)
{
    return DocNames::findExtension(firstBytes);
}

QString Main::SubCheckFileName(const QString &folder, const QString &name)
{
    return DocNames::checkFileName(folder, name);
}

QString Main::SubHTMLfile(const QString &url)
{
    return DocNames::htmlFile(url);
}
