/*
 * Wraps Fusion and recolours the standard icons that belong on buttons. standardIcon first asks
 * the base style, then passes listed icons through lightened, which builds a new icon at several
 * sizes; other icons come back unchanged.
 */
#include "sender/ui/ThemeStyle.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>

namespace orva::sender {

namespace {

// Equals the ButtonText colour in themePalette, so icons and button texts match; change both
// together.
const QColor kIconColour(0xe8eaed);
constexpr int kIconSizes[] = {16, 22, 24, 32, 48};

// An icon missing from this list keeps its own colours, as a multicoloured one must: the
// recolouring leaves a single colour.
bool sitsOnAButton(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_DialogOkButton:
    case QStyle::SP_DialogCancelButton:
    case QStyle::SP_DialogHelpButton:
    case QStyle::SP_DialogOpenButton:
    case QStyle::SP_DialogSaveButton:
    case QStyle::SP_DialogCloseButton:
    case QStyle::SP_DialogApplyButton:
    case QStyle::SP_DialogResetButton:
    case QStyle::SP_DialogDiscardButton:
    case QStyle::SP_DialogYesButton:
    case QStyle::SP_DialogNoButton:
    case QStyle::SP_DialogAbortButton:
    case QStyle::SP_DialogIgnoreButton:
    case QStyle::SP_DialogNoToAllButton:
    case QStyle::SP_DialogRetryButton:
    case QStyle::SP_DialogSaveAllButton:
    case QStyle::SP_DialogYesToAllButton:
    case QStyle::SP_TitleBarCloseButton:
        return true;
    default:
        return false;
    }
}

// The icon's shape in the theme's text colour, at the sizes buttons ask for.
QIcon lightened(const QIcon &icon)
{
    QIcon light;
    for (const int side : kIconSizes) {
        QPixmap pixmap = icon.pixmap(QSize(side, side));
        // QPainter cannot paint on a null pixmap.
        if (pixmap.isNull())
            continue;
        QPainter painter(&pixmap);
        // SourceIn takes the fill's colour and the pixmap's alpha, so transparent parts stay clear
        // and soft edges stay soft.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), kIconColour);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        light.addPixmap(pixmap);
    }
    return light;
}

} // namespace

// The proxy takes ownership of the Fusion style.
ThemeStyle::ThemeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QIcon ThemeStyle::standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const
{
    const QIcon icon = QProxyStyle::standardIcon(which, option, widget);
    if (icon.isNull() || !sitsOnAButton(which))
        return icon;
    return lightened(icon);
}

} // namespace orva::sender
