#include "kit/bvmsg.h"

#include <QMessageBox>
#include <QPushButton>

namespace BVMsg {
namespace {

Script g_script;

QString show(const QString &operation, QMessageBox::Icon icon, const QString &title, const QString &text,
             QWidget *parent, bool asks)
{
    if (g_script) {
        const QString answer = g_script({operation, title, text});
        return asks ? answer : QString();
    }
    QMessageBox box(icon, QString(), title, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    if (!asks) {
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return QString();
    }
    QAbstractButton *yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QAbstractButton *no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    QAbstractButton *cancel = operation == QLatin1String("Ask")
                                  ? box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)
                                  : nullptr;
    box.exec();
    if (box.clickedButton() == yes)
        return QStringLiteral("yes");
    if (box.clickedButton() == no || !cancel)
        return QStringLiteral("no");
    return QStringLiteral("cancel");
}

} // namespace

void setScript(Script script) { g_script = std::move(script); }

void Info(const QString &t, const QString &x, QWidget *p) { show(QStringLiteral("Info"), QMessageBox::Information, t, x, p, false); }
void Ok(const QString &t, const QString &x, QWidget *p) { show(QStringLiteral("Ok"), QMessageBox::Information, t, x, p, false); }
void Error(const QString &t, const QString &x, QWidget *p) { show(QStringLiteral("Error"), QMessageBox::Critical, t, x, p, false); }
void Warning(const QString &t, const QString &x, QWidget *p) { show(QStringLiteral("Warning"), QMessageBox::Warning, t, x, p, false); }
void InfoOCR(const QString &t, const QString &x, QWidget *p) { show(QStringLiteral("InfoOCR"), QMessageBox::Information, t, x, p, false); }
QString Delete(const QString &t, const QString &x, QWidget *p) { return show(QStringLiteral("Delete"), QMessageBox::Warning, t, x, p, true); }
QString Ask(const QString &t, const QString &x, QWidget *p) { return show(QStringLiteral("Ask"), QMessageBox::Question, t, x, p, true); }
QString Ask2(const QString &t, const QString &x, QWidget *p) { return show(QStringLiteral("Ask2"), QMessageBox::Question, t, x, p, true); }

} // namespace BVMsg
