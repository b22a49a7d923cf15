#pragma once

#include <QProxyStyle>

// The application's style: the platform's own, but for the arrow of a menu
// bar or tool bar too narrow for its entries, which is drawn here. Qt's own
// arrow is read from picture files whose format each image plug-in is asked
// about, so making the first window would load every plug-in (and the
// libraries behind them) on the window's thread.
class AppStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
