/*
 * Forwards the controller's file-name and extension lookups to DocNames, so the name rules live
 * there and the controller only passes its arguments through.
 */
#include "viewer/viewercontroller.h"

#include "intake/docnames.h"

QString ViewerController::SubExtension(const QString &typeName)
{
    return DocNames::extension(typeName);
}

QString ViewerController::SubFindExtension(const QByteArray &firstBytes)
{
    return DocNames::findExtension(firstBytes);
}

QString ViewerController::SubCheckFileName(const QString &folder, const QString &name)
{
    return DocNames::checkFileName(folder, name);
}

QString ViewerController::SubHTMLfile(const QString &url)
{
    return DocNames::htmlFile(url);
}
