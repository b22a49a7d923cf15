#include "archive/windbpatherror.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/settings.h"
#include "archive/windbpath.h"
#include "kit/closerequest.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/windowcontroller.h"
#include "kit/windowshell.h"

namespace {

WinDBpathError *g_pathError = nullptr;

void leaveProcess(int exitCode)
{
    std::fflush(nullptr);
    std::exit(exitCode);
}

WinDBpathError::QuitAction &quitAction()
{
    static WinDBpathError::QuitAction action = leaveProcess;
    return action;
}

// Draws the dialog's icon scaled into the whole canvas.
class IconCanvas : public QWidget
{
public:
    IconCanvas(WinDBpathError *owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_owner->myIcon.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_owner->myIcon);
    }

private:
    WinDBpathError *m_owner;
};

// The folder a stored native path names, when it exists.
QString existingFolder(const QString &nativePath)
{
    const QString path = QDir::fromNativeSeparators(nativePath);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

} // namespace

WinDBpathError *WinDBpathError::instance(WindowController &opener)
{
    if (!g_pathError)
        g_pathError = new WinDBpathError(opener);
    return g_pathError;
}

void WinDBpathError::ShowModal(WindowController &opener)
{
    WinDBpathError *dialog = instance(opener);
    dialog->Event_Open();
    dialog->exec();
    delete dialog;
}

void WinDBpathError::setQuitAction(QuitAction action)
{
    quitAction() = action ? std::move(action) : QuitAction(leaveProcess);
}

QImage WinDBpathError::drawIcon()
{
    QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(QPointF(64, 64), 56, 56);
    // The cross: two bars 16 thick reaching 39 from the centre, cut out.
    QPainterPath cross;
    cross.setFillRule(Qt::WindingFill);
    for (const int angle : {45, -45}) {
        QTransform turn;
        turn.translate(64, 64);
        turn.rotate(angle);
        QPainterPath bar;
        bar.addRect(QRectF(-39, -8, 78, 16));
        cross.addPath(turn.map(bar));
    }
    p.fillPath(disc.subtracted(cross.simplified()), QColor(255, 0, 0));
    return icon;
}

WinDBpathError::WinDBpathError(WindowController &opener) : Owned(opener.shell.dialogOwner()), m_opener(opener)
{
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(560, 180);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(Languages::text(Cons_Title));

    CanvasIcon = new IconCanvas(this);
    CanvasIcon->setGeometry(20, 20, 64, 64);
    CanvasIcon->setFocusPolicy(Qt::NoFocus);
    using DialogParts::button;
    using DialogParts::messageLabel;
    using DialogParts::pixelFont;
    LabelMsg = messageLabel(this, Languages::lineBreaks(Languages::text(Cons_Msg)), pixelFont(13, true),
                            QRect(116, 20, 424, 64));
    LabelInfo = messageLabel(this, QString(), pixelFont(11), QRect(116, 87, 424, 41));
    ButtonQuit = button(this, Languages::text(Languages::Cons_Quit), QRect(216, 140, 100, 20));
    ButtonModify = button(this, Languages::text(Languages::Cons_Edit), QRect(328, 140, 100, 20));
    ButtonOk = button(this, QStringLiteral("OK"), QRect(440, 140, 100, 20));
    ButtonOk->setDefault(true);
    setTabOrder(ButtonModify, ButtonOk);
    setTabOrder(ButtonOk, ButtonQuit);

    connect(ButtonOk, &QPushButton::clicked, this, &WinDBpathError::ButtonOk_Action);
    connect(ButtonModify, &QPushButton::clicked, this, &WinDBpathError::ButtonModify_Action);
    connect(ButtonQuit, &QPushButton::clicked, this, &WinDBpathError::ButtonQuit_Action);
}

WinDBpathError::~WinDBpathError()
{
    if (g_pathError == this)
        g_pathError = nullptr;
}

void WinDBpathError::Event_Open()
{
    if (m_opener.shell.windowShown())
        move(WinDBPath::placement(m_opener.shell.windowGeometry(), size()));
    myIcon = drawIcon();
    LabelInfo->setText(m_opener.settings.DBPath);
    QApplication::beep();
}

void WinDBpathError::ButtonOk_Action()
{
    if (m_opener.settings.UseDefaultDBPath) {
        accept();
        return;
    }
    const QString folder = existingFolder(m_opener.settings.DBPath);
    if (folder.isEmpty())
        return;
    App::DBPath = folder;
    accept();
}

void WinDBpathError::ButtonModify_Action()
{
    WinDBPath::ShowModal(m_opener);
    LabelInfo->setText(m_opener.settings.UseDefaultDBPath ? QDir::toNativeSeparators(App::DBPath)
                                                          : m_opener.settings.DBPath);
}

void WinDBpathError::ButtonQuit_Action()
{
    done(QDialog::Rejected);
    quitAction()(0);
}

// Escape, or a close forced by the window manager, quits as the Quit button
// does. A close request of the session only ends the dialog: the program
// then closes through its normal path.
void WinDBpathError::reject()
{
    if (CloseRequest::pending()) {
        QDialog::reject();
        return;
    }
    ButtonQuit_Action();
}
