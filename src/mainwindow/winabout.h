#pragma once

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

#include "kit/languages.h"

class QLabel;
class QPainter;
class RetinaCanvas;

// The About window: the logo, the product's name, its full version, a link
// to the maker's site and the copyright lines, on white in every appearance.
// Fixed at 520 x 200, no buttons; one at a time, made afresh at each
// opening and shown modally over the window that asked for it, which holds
// it while it is open.
class WinAbout : public QDialog
{
    Q_OBJECT

public:
    explicit WinAbout(QWidget *parent = nullptr);
    ~WinAbout() override;

    // Makes the window over `main`, placed over it while it shows, shows it
    // modally and returns once it has closed; `open` holds it meanwhile, and
    // a call while it holds one brings that one forward.
    static void ShowModal(QWidget *main, QPointer<WinAbout> &open);

    // The host name of the maker's site (a build setting, without scheme);
    // empty when the build names none, and then no link is shown.
    static QString webHost();
    // Hands a URL to the desktop; tests replace it (an empty function puts
    // the desktop's back).
    static void setUrlOpener(std::function<bool(const QString &url)> opener);
    // Opens "https://" and webHost() in the default browser; nothing when
    // the build names no site.
    static void openWebSite();

    // Where the window stands over the main window's frame: centred
    // horizontally and 50 above the vertical centre, each truncated toward 0:
    //   (100, 80, 1000 x 700) -> (340, 280)   (100, 80, 1001 x 700) -> x 340
    //   (0, 0, 519 x 201) -> (0, -49)
    static QPoint placement(const QRect &main);

    // The link's colours at rest and under the pointer, by appearance.
    static QColor webColor(bool hover, bool dark);

    static constexpr Languages::Text Cons_About{u"WinAbout.Cons_About", u"À propos de Brovik Kartovex"};
    static constexpr Languages::Text Cons_Copyright{u"WinAbout.Cons_Copyright", u"Copyright © Brovik Software"};
    static constexpr Languages::Text Cons_AllRights{u"WinAbout.Cons_AllRights", u"Tous droits réservés."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_About, Cons_Copyright, Cons_AllRights};

    void TextWeb_MouseEnter();
    bool TextWeb_MouseDown(int x, int y);
    void TextWeb_MouseUp(int x, int y);
    void TextWeb_MouseExit();
    void TextWeb_Open();
    void LabelVersion_Open();
    void Event_Activate();
    void Event_Deactivate();
    void Event_Open();
    void Event_Paint(QPainter &g);

    bool WinActive = false;

    QLabel *TextWeb = nullptr;
    QLabel *LabelCopyright = nullptr;
    QLabel *LabelAllRight = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *TextSoftware = nullptr;
    RetinaCanvas *Canvas2 = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setWebColor(bool hover);

    // The window it opens over, which places it.
    const QWidget *m_over = nullptr;
};
