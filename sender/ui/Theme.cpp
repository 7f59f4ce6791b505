/*
 * Gives the application its dark look and paints its icons in code. applyTheme registers the
 * resources before it reads the embedded fonts, then sets font, palette, style and style sheet.
 * The fallback fonts depend on the current language, so the language has to be installed first.
 * The icon painters place their shapes as fractions of the side length, which lets one drawing
 * serve every size; appIcon and trayIcon collect the results in a QIcon.
 */
#include "sender/ui/Theme.h"

#include "sender/ui/ThemeStyle.h"
#include "sender/ui/UiLanguage.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void registerThemeResources()
{
    Q_INIT_RESOURCE(sender_fonts);
    Q_INIT_RESOURCE(sender_ui);
    Q_INIT_RESOURCE(sender_licenses);
}

namespace orva::sender {

namespace {

constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kTrayIconSizes[] = {16, 20, 22, 32, 44, 64};

// The embedded family is read once: adding the same fonts again at every language
// switch would only pile up copies of about 4 MB of font data in the font database.
QString embeddedFontFamily()
{
    // Runs at the first call only, so the resources must be registered by then: an earlier call
    // would keep an empty family for the rest of the run.
    static const QString family = [] {
        QString first;
        for (const char *file : {":/fonts/NotoSansKR-Regular.otf", ":/fonts/NotoSansKR-Bold.otf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            // The loop goes on after a name is found so that the bold face is registered too. If
            // the regular file fails, the bold one supplies the name; if both fail, it stays
            // empty.
            if (id < 0 || !first.isEmpty())
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                first = families.first();
        }
        return first;
    }();
    return family;
}

// The width is 7% of the side, but at least one pixel: 1.12 at 16 pixels, 4.48 at 64.
QPen outlinePen(const QColor &colour, qreal size)
{
    QPen pen(colour, std::max(1.0, 0.07 * size), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

// The monitor both icons share: screen, stand and base.
void paintMonitor(QPainter &painter, qreal d)
{
    // Draws with the caller's pen but replaces its brush, so a caller sets the brush for later
    // shapes afterwards. At d = 100 the screen spans 17 to 83 across and 22 to 66 down, with the
    // base line at 80.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0.17 * d, 0.22 * d, 0.66 * d, 0.44 * d), 0.05 * d, 0.05 * d);
    painter.drawLine(QPointF(0.5 * d, 0.66 * d), QPointF(0.5 * d, 0.78 * d));
    painter.drawLine(QPointF(0.34 * d, 0.8 * d), QPointF(0.66 * d, 0.8 * d));
}

QPixmap transparentPixmap(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

// Order matters for the send button: its hover and sending rules are equally specific, so the
// later sending rule wins and hovering does not turn the button red while it sends. Qt does not
// re-evaluate property selectors by itself; a widget has to be repolished after its "sending"
// property changes.
QString themeStyleSheet()
{
    // Text colours come from the palette, not from a rule for every widget, so disabled
    // texts keep the palette's disabled colour. Qt paints the tray's balloon (under XEmbed
    // trays) pale yellow whatever the palette says: its texts stay dark.
    return QStringLiteral(
        "QBalloonTip QLabel { color: #000000; }"
        "QLabel#title { font-size: 17px; font-weight: 700; }"
        "QLabel#dim, QLabel#status { color: #8d959e; }"
        "QLabel#badge { border-radius: 10px; padding: 2px 10px; font-weight: 700; }"
        "QFrame#panel { background: #131619; border: 1px solid #30363d; border-radius: 6px; }"
        "QLineEdit, QComboBox, QSpinBox { background: #131619; border: 1px solid #3a4148; "
        "border-radius: 4px; padding: 4px 6px; min-height: 22px; }"
        "QComboBox QAbstractItemView { background: #131619; border: 1px solid #3a4148; "
        "selection-background-color: #2a6dc0; }"
        "QPushButton { background: #363c43; border: 1px solid #4d555e; border-radius: 4px; "
        "padding: 5px 12px; }"
        "QPushButton:hover { background: #444b54; }"
        "QPushButton:pressed { background: #2a2f35; }"
        "QPushButton#send { background: #c8222b; border: 1px solid #e0464d; font-size: 15px; "
        "font-weight: 700; padding: 9px; }"
        "QPushButton#send:hover { background: #d6343c; }"
        "QPushButton#send[sending=\"true\"] { background: #363c43; border: 1px solid #4d555e; }"
        "QRadioButton, QCheckBox { spacing: 7px; }"
        "QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; "
        "border: 1px solid #6b737c; background: #131619; }"
        "QCheckBox::indicator { border-radius: 3px; }"
        "QRadioButton::indicator { border-radius: 8px; }"
        "QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #9aa1a9; }"
        "QCheckBox::indicator:checked { background: #c8222b; border-color: #e0464d; "
        "image: url(:/ui/check.png); }"
        "QRadioButton::indicator:checked { border-color: #e0464d; background: qradialgradient(cx:0.5, "
        "cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #ffffff, stop:0.32 #ffffff, stop:0.42 #c8222b, "
        "stop:1 #c8222b); }"
        "QToolButton { border: none; color: #8d959e; }"
        "QToolButton:hover { color: #e8eaed; }");
}

QPalette themePalette()
{
    QPalette palette;
    // Without a colour group, setColor fills the active, inactive and disabled groups alike.
    const auto all = [&palette](QPalette::ColorRole role, const QColor &colour) { palette.setColor(role, colour); };
    all(QPalette::Window, QColor(0x1d2126));
    all(QPalette::WindowText, QColor(0xe8eaed));
    all(QPalette::Base, QColor(0x131619));
    all(QPalette::AlternateBase, QColor(0x1d2126));
    all(QPalette::Text, QColor(0xe8eaed));
    all(QPalette::Button, QColor(0x363c43));
    all(QPalette::ButtonText, QColor(0xe8eaed));
    all(QPalette::Highlight, QColor(0x2a6dc0));
    all(QPalette::HighlightedText, QColor(Qt::white));
    all(QPalette::ToolTipBase, QColor(0x131619));
    all(QPalette::ToolTipText, QColor(0xe8eaed));
    all(QPalette::PlaceholderText, QColor(0x8d959e));
    const QColor disabledText(0x5d646c);
    // Has to follow the calls above, which would overwrite the disabled colours.
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return palette;
}

void applyTheme(QApplication &app)
{
    registerThemeResources();
    QStringList families;
    if (const QString embedded = embeddedFontFamily(); !embedded.isEmpty())
        families << embedded;
    // Fonts are tried in list order for each missing glyph; without the embedded family these lead
    // the list.
    families << fallbackFontFamilies();
    QFont font = QApplication::font();
    font.setFamilies(families);
    font.setPixelSize(13);
    QApplication::setFont(font);

    QApplication::setPalette(themePalette());
    // The application takes ownership and deletes its previous style, so each call needs a new
    // object.
    QApplication::setStyle(new ThemeStyle);
    app.setStyleSheet(themeStyleSheet());
}

QPixmap paintAppIcon(int size)
{
    const qreal d = size;
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(QPointF(0, 0), QPointF(d, d));
    background.setColorAt(0, QColor(0xf4474c));
    background.setColorAt(1, QColor(0xbb111b));
    // No outline, which would spill over the pixmap's edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0, 0, d, d), 0.22 * d, 0.22 * d);

    painter.setPen(outlinePen(Qt::white, d));
    paintMonitor(painter, d);

    // At d = 100 the corners are (42, 36), (62, 44) and (42, 52), centred on the screen's middle
    // height of 44.
    QPainterPath play;
    play.moveTo(0.42 * d, 0.36 * d);
    play.lineTo(0.62 * d, 0.44 * d);
    play.lineTo(0.42 * d, 0.52 * d);
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(play, Qt::white);
    return pixmap;
}

QPixmap paintTrayIcon(int size, int state)
{
    const qreal d = size;
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // State 0 gets a grey outline and no dot; other states get a near-white one.
    painter.setPen(outlinePen(state != 0 ? QColor(0xf2f3f5) : QColor(0x9aa1a9), d));
    paintMonitor(painter, d);
    if (state != 0) {
        // Painted last so that the dot covers the screen's upper right corner; at 16 pixels it
        // spans 9.28 to 15.68 across and 0.32 to 6.72 down. State 2 has the brighter red, and
        // other nonzero values share the darker one.
        painter.setPen(Qt::NoPen);
        painter.setBrush(state == 2 ? QColor(0xe52b2b) : QColor(0xc8222b));
        painter.drawEllipse(QRectF(0.58 * d, 0.02 * d, 0.4 * d, 0.4 * d));
    }
    return pixmap;
}

QIcon appIcon()
{
    QIcon icon;
    // Each size is painted separately, so its outline gets its own width instead of being scaled.
    for (int size : kAppIconSizes)
        icon.addPixmap(paintAppIcon(size));
    return icon;
}

QIcon trayIcon(int state)
{
    QIcon icon;
    for (int size : kTrayIconSizes)
        icon.addPixmap(paintTrayIcon(size, state));
    return icon;
}

} // namespace orva::sender
