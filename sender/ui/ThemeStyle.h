#pragma once

#include <QProxyStyle>

namespace orva::sender {

// Fusion, with the icons it puts on buttons drawn light: Fusion's own are dark, made for
// light buttons, and vanish on the theme's dark ones (the about box's Close, the Yes and
// No of questions, the close button of the tray's balloon).
class ThemeStyle : public QProxyStyle
{
public:
    ThemeStyle();

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace orva::sender
