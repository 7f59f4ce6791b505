/*
 * Builds the sender's window and keeps it in step with the core, which holds the settings and the
 * status. Construction runs in a fixed order: widgets, language entries, signal connections,
 * values from the settings, texts, then the first fit. After that an edit goes through
 * commitSettings, which copies the core's settings, overwrites the fields that have a widget and
 * hands the record back before settingsChanged goes out. In the other direction, signals from the
 * core and the link lead to refreshStatus, and display changes lead to reloadTargets. The window
 * itself remembers two problem texts, which refreshStatus passes on to the status line.
 */
#include "sender/ui/SenderWindow.h"

#include "sender/core/SenderCore.h"
#include "sender/core/SenderSettings.h"
#include "sender/link/OrvaLink.h"
#include "sender/system/Autostart.h"
#include "sender/ui/AboutBox.h"
#include "sender/ui/LinkPanel.h"
#include "sender/ui/StatusTexts.h"
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"
#include "sender/ui/WindowFit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orva::sender {

namespace {

// Least width and height that commitSettings stores for a region. The boxes accept anything from
// 0, so a typed width of 5 is stored as 16.
constexpr int kMinRegionSide = 16;
constexpr int kTargetListChars = 28;
// Applies to the contents inside the scroll area, not to the window. The status and hint labels
// ask for no width of their own, so they depend on this and on the other rows.
constexpr int kMinimumWidth = 440;

// The buttons stay children of the panel they were created with: the layout only places them, and
// gets its own owner when the caller adds it to the form. The stretch keeps both at the left.
QHBoxLayout *radioRow(QRadioButton *first, QRadioButton *second)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(22);
    row->addWidget(first);
    row->addWidget(second);
    row->addStretch();
    return row;
}

QFrame *panelFrame(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("panel"));
    return frame;
}

} // namespace

// Delegates with default-constructed target lists; the other constructor lets the caller supply
// them, and reloadTargets uses them for every refill.
SenderWindow::SenderWindow(SenderCore *core, QWidget *parent)
    : SenderWindow(core, CaptureTargetLists{}, parent)
{
}

// The core must not be null and must outlive the window, which keeps a bare pointer and never
// deletes it.
SenderWindow::SenderWindow(SenderCore *core, CaptureTargetLists lists, QWidget *parent)
    : QWidget(parent)
    , m_core(core)
    , m_lists(std::move(lists))
{
    Q_ASSERT(m_core);
    buildWidgets();
    // The entries must exist before loadFromSettings looks up the stored language among them.
    fillLanguages();
    // Connected before the settings are loaded: loading may check the advanced button, and only
    // its toggled signal opens the panel.
    connectControls();
    loadFromSettings();
    retranslate();
    connect(m_core, &SenderCore::statusChanged, this, &SenderWindow::refreshStatus);
    connect(m_core, &SenderCore::sendingChanged, this, &SenderWindow::refreshStatus);
    refreshStatus();
    fitToContents();
}

// The base class deletes the child widgets after this body, when the members declared here are
// already gone. findChildren searches recursively, so it also reaches the fields nested in the
// scroll area and the panels.
SenderWindow::~SenderWindow()
{
    // Tearing the widgets down moves the focus out of a field, which must not commit
    // anything into a half-destroyed window.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

// Widgets are created in the order they appear, top to bottom and left to right, so the
// keyboard focus moves through them in that order too.
void SenderWindow::buildWidgets()
{
    setWindowIcon(appIcon());

    // Everything scrolls when the screen is lower than the window wants to be.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The keyboard starts at the first control; the area still scrolls to whichever
    // control the focus moves to.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    frame->addWidget(m_scroll);
    // Has no parent yet: setWidget at the end of this function gives it to the scroll area. Its
    // layout has to be installed before that call, or the contents would not show.
    auto *contents = new QWidget;
    contents->setMinimumWidth(kMinimumWidth);

    m_outer = new QVBoxLayout(contents);
    m_outer->setContentsMargins(16, 14, 16, 12);
    m_outer->setSpacing(10);

    auto *header = new QHBoxLayout;
    m_icon = new QLabel(contents);
    // The size is in device-independent pixels: on a screen with a ratio of 2 the pixmap holds up
    // to 64×64 real pixels and still takes 32×32 in the header.
    m_icon->setPixmap(appIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    m_title = new QLabel(contents);
    m_title->setObjectName(QStringLiteral("title"));
    m_badge = new QLabel(contents);
    m_badge->setObjectName(QStringLiteral("badge"));
    // A pill as high as its text, whatever height the row gets.
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_icon, 0);
    // The title takes all the spare width, which pushes the badge to the right edge.
    header->addWidget(m_title, 1);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_outer->addLayout(header);

    m_banner = new QLabel(contents);
    m_banner->setObjectName(QStringLiteral("orvaBanner"));
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setStyleSheet(QStringLiteral("QLabel#orvaBanner { background: #c8222b; color: white; border-radius: 6px; "
                                           "padding: 7px; font-size: 15px; font-weight: 700; }"));
    m_banner->hide();
    m_outer->addWidget(m_banner);

    m_linkPanel = new LinkPanel(contents);
    m_outer->addWidget(m_linkPanel);

    m_outer->addWidget(buildSettingsPanel(contents));

    m_advancedButton = new QToolButton(contents);
    m_advancedButton->setCheckable(true);
    m_advancedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advancedButton->setArrowType(Qt::RightArrow);
    m_outer->addWidget(m_advancedButton, 0, Qt::AlignLeft);
    m_outer->addWidget(buildAdvancedPanel(contents));

    m_send = new QPushButton(contents);
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setCursor(Qt::PointingHandCursor);
    m_outer->addWidget(m_send);
    // The status and the hint wrap at the window's width and never widen it, so their
    // changing texts (the rates every half second) leave the window's width alone.
    m_status = new QLabel(contents);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Names, notes and error texts come from outside: never read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_outer->addWidget(m_status);
    m_hint = new QLabel(contents);
    m_hint->setObjectName(QStringLiteral("dim"));
    m_hint->setWordWrap(true);
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_outer->addWidget(m_hint);
    // Height the user gives the window beyond the contents' goes here, not into the rows.
    m_outer->addStretch(1);

    auto *bottom = new QHBoxLayout;
    m_language = new QComboBox(contents);
    // Follows its texts when the language changes ("System Language", "Systemsprache").
    m_language->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_about = new QPushButton(contents);
    bottom->addWidget(m_language);
    bottom->addStretch();
    bottom->addWidget(m_about);
    m_outer->addLayout(bottom);

    m_scroll->setWidget(contents);
    m_fit = new WindowFit(this, m_scroll);
}

// Labels and buttons whose text depends on the language stay empty here until retranslate fills
// them; "30 fps", "60 fps", "1080p" and the X and Y prefixes are the same in every language.
QFrame *SenderWindow::buildSettingsPanel(QWidget *contents)
{
    QFrame *panel = panelFrame(contents);
    m_form = new QFormLayout(panel);
    m_form->setContentsMargins(12, 12, 12, 12);
    m_form->setHorizontalSpacing(14);
    m_form->setVerticalSpacing(9);

    m_targetLabel = new QLabel(panel);
    m_target = new TargetComboBox(panel);
    m_target->setMinimumWidth(240);
    // Window titles can be long: they widen the open list, not the window.
    m_target->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_target->setMinimumContentsLength(kTargetListChars);
    m_targetLabel->setBuddy(m_target);
    m_form->addRow(m_targetLabel, m_target);

    // The four boxes share one widget so that the form can show or hide them as a single row.
    m_region = new QWidget(panel);
    auto *regionRow = new QHBoxLayout(m_region);
    regionRow->setContentsMargins(0, 0, 0, 0);
    // Goes over the addresses of the members, so the loop can create each box and store it in its
    // member.
    for (QSpinBox **box : {&m_x, &m_y, &m_width, &m_height}) {
        *box = new QSpinBox(m_region);
        (*box)->setRange(0, kMaxRegionCoordinate);
        regionRow->addWidget(*box);
    }
    m_x->setPrefix(QStringLiteral("X "));
    m_y->setPrefix(QStringLiteral("Y "));
    m_form->addRow(QString(), m_region);

    m_nameLabel = new QLabel(panel);
    m_name = new QLineEdit(panel);
    m_name->setMaxLength(kMaxNameLength);
    m_nameLabel->setBuddy(m_name);
    m_form->addRow(m_nameLabel, m_name);

    m_fpsLabel = new QLabel(panel);
    m_fps30 = new QRadioButton(QStringLiteral("30 fps"), panel);
    m_fps60 = new QRadioButton(QStringLiteral("60 fps"), panel);
    // Radio buttons with the same parent exclude each other, and all four here have the panel as
    // parent. Without the two groups, choosing 1080p would uncheck the frame rate.
    auto *fpsGroup = new QButtonGroup(this);
    fpsGroup->addButton(m_fps30);
    fpsGroup->addButton(m_fps60);
    m_form->addRow(m_fpsLabel, radioRow(m_fps30, m_fps60));

    m_resolutionLabel = new QLabel(panel);
    m_native = new QRadioButton(panel);
    m_fullHd = new QRadioButton(QStringLiteral("1080p"), panel);
    auto *resolutionGroup = new QButtonGroup(this);
    resolutionGroup->addButton(m_native);
    resolutionGroup->addButton(m_fullHd);
    m_form->addRow(m_resolutionLabel, radioRow(m_native, m_fullHd));

    m_audio = new QCheckBox(panel);
    m_form->addRow(QString(), m_audio);
    m_autostart = new QCheckBox(panel);
    m_form->addRow(QString(), m_autostart);
    return panel;
}

// Starts hidden, matching the unchecked button and its right arrow; from then on onAdvancedToggled
// keeps the two together.
QFrame *SenderWindow::buildAdvancedPanel(QWidget *contents)
{
    m_advancedPanel = panelFrame(contents);
    auto *form = new QFormLayout(m_advancedPanel);
    form->setContentsMargins(12, 10, 12, 10);
    m_orvaOnlyLabel = new QLabel(m_advancedPanel);
    m_orvaOnly = new QLineEdit(m_advancedPanel);
    m_orvaOnlyLabel->setBuddy(m_orvaOnly);
    form->addRow(m_orvaOnlyLabel, m_orvaOnly);
    m_orvaOnlyHelp = new QLabel(m_advancedPanel);
    m_orvaOnlyHelp->setObjectName(QStringLiteral("dim"));
    m_orvaOnlyHelp->setWordWrap(true);
    form->addRow(m_orvaOnlyHelp);
    m_advancedPanel->hide();
    return m_advancedPanel;
}

// The first entry, with an empty code, stands for the system language and must stay at index 0:
// retranslate sets its text there, and loadFromSettings falls back to it. The other names are not
// translated.
void SenderWindow::fillLanguages()
{
    m_language->addItem(QString(), QString());
    for (const auto &[code, name] : supportedLanguages())
        m_language->addItem(name, code);
}

void SenderWindow::connectControls()
{
    // Only signals of user actions: filling the widgets from the settings commits nothing.
    connect(m_target, &QComboBox::activated, this, &SenderWindow::commitSettings);
    // The list is read again each time it is about to open, so it offers what can be captured at
    // that moment.
    connect(m_target, &TargetComboBox::aboutToShowList, this, &SenderWindow::reloadTargets);
    for (QSpinBox *box : {m_x, m_y, m_width, m_height})
        connect(box, &QSpinBox::editingFinished, this, &SenderWindow::commitSettings);
    connect(m_name, &QLineEdit::editingFinished, this, &SenderWindow::commitSettings);
    connect(m_orvaOnly, &QLineEdit::editingFinished, this, &SenderWindow::commitSettings);
    const QList<QAbstractButton *> choices{m_fps30, m_fps60, m_native, m_fullHd, m_audio};
    for (QAbstractButton *button : choices)
        connect(button, &QAbstractButton::clicked, this, &SenderWindow::commitSettings);
    // Not connected to commitSettings directly: the system's start-up entry has to change first,
    // and the settings follow only if that worked.
    connect(m_autostart, &QCheckBox::clicked, this, &SenderWindow::onAutostartClicked);
    connect(m_advancedButton, &QToolButton::toggled, this, &SenderWindow::onAdvancedToggled);
    connect(m_send, &QPushButton::clicked, this, &SenderWindow::toggleSending);
    // The window neither stores nor applies the language. It only reports the chosen code, and
    // whoever listens has to call retranslate once the new translation is in place.
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { emit languageChosen(m_language->itemData(index).toString()); });
    connect(m_about, &QPushButton::clicked, this, [this] { showAbout(this); });

    // A display plugged in or out, moved or resized changes the list; the selection
    // follows the settings (and the capture, which updates their target as it follows it).
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) { watchScreen(screen, true); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &SenderWindow::reloadTargets);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen, false);
    connect(m_core, &SenderCore::targetFollowed, this, &SenderWindow::reloadTargets);
}

// Screens present at start pass false, because loadFromSettings fills the list right afterwards. A
// screen added later needs the reload at once. The connection ends by itself when the screen
// object is destroyed.
void SenderWindow::watchScreen(QScreen *screen, bool added)
{
    connect(screen, &QScreen::geometryChanged, this, &SenderWindow::reloadTargets);
    if (added)
        reloadTargets();
}

// Copies the settings into the widgets. While m_loading is set, commitSettings returns at once, so
// a half-filled window cannot overwrite the stored record; the rollback restores the flag on
// leaving.
void SenderWindow::loadFromSettings()
{
    const QScopedValueRollback loading(m_loading, true);
    const SenderSettings s = m_core->settings();
    const bool isRegion = s.target.kind == CaptureKind::Region;

    reloadTargets();
    m_x->setValue(s.target.region.x());
    m_y->setValue(s.target.region.y());
    // A target that is not a region has no useful size to show, so the boxes get the default one,
    // ready for when the user switches to a region.
    m_width->setValue(isRegion ? s.target.region.width() : kDefaultRegion.width());
    m_height->setValue(isRegion ? s.target.region.height() : kDefaultRegion.height());
    m_name->setText(s.name);
    // Any rate other than 60 shows as 30: a stored 25 checks the 30 fps button, and the next
    // commit stores 30.
    m_fps30->setChecked(s.fps != 60);
    m_fps60->setChecked(s.fps == 60);
    m_native->setChecked(!s.fullHd);
    m_fullHd->setChecked(s.fullHd);
    m_audio->setChecked(s.audio);
    m_autostart->setChecked(s.autostart);
    m_orvaOnly->setText(s.orvaOnly);
    // A filter in force must not be hidden, so the panel opens when one is stored.
    if (!s.orvaOnly.isEmpty())
        m_advancedButton->setChecked(true);
    // findData gives -1 for a code that is not in the list; the maximum turns that into 0, the
    // system language.
    const int language = m_language->findData(s.language, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_language->setCurrentIndex(std::max(language, 0));
    setRegionRowVisible(isRegion);
}

// The selection comes from the core's settings, not from what the box shows, so it survives
// entries that appear, vanish or change places.
void SenderWindow::reloadTargets()
{
    m_target->reload(m_lists, m_core->settings().target);
}

// Takes over all fields at once, whichever of them was edited.
void SenderWindow::commitSettings()
{
    if (m_loading)
        return;
    // Starts from the core's record so that fields without a widget read here, such as the
    // language and the resume flag, keep their values.
    SenderSettings s = m_core->settings();
    CaptureTarget t = m_target->currentTarget();
    if (t.kind == CaptureKind::Region) {
        t.region = QRect(m_x->value(), m_y->value(), std::max(m_width->value(), kMinRegionSide),
                         std::max(m_height->value(), kMinRegionSide));
        // Puts the rectangle back into the list's entry, so that the next currentTarget returns
        // the region as it was stored.
        m_target->setCurrentTarget(t);
    }
    setRegionRowVisible(t.kind == CaptureKind::Region);

    s.target = t;
    s.name = m_name->text().trimmed();
    s.fps = m_fps60->isChecked() ? 60 : 30;
    s.fullHd = m_fullHd->isChecked();
    s.audio = m_audio->isChecked();
    s.autostart = m_autostart->isChecked();
    s.orvaOnly = m_orvaOnly->text().trimmed();
    m_core->applySettings(s);

    // The default name is worked out from the settings just applied, so it has to be renewed after
    // a change of target.
    m_name->setPlaceholderText(defaultSourceName(s));
    emit settingsChanged();
    refreshStatus();
}

// The box has already changed when clicked arrives, so after a successful system change
// commitSettings simply reads it.
void SenderWindow::onAutostartClicked(bool enable)
{
    QString error;
    if (setAutostartEnabled(enable, &error)) {
        m_failureText.clear();
        commitSettings();
        return;
    }
    // Puts the box back to what the system still does. setChecked emits no clicked signal, so this
    // handler does not run again.
    m_autostart->setChecked(!enable);
    m_failureText = tr("자동 실행을 바꿀 수 없습니다: %1").arg(error);
    refreshStatus();
}

// Closing the panel only hides the field: its text stays in force and is still read by
// commitSettings.
void SenderWindow::onAdvancedToggled(bool open)
{
    m_advancedPanel->setVisible(open);
    m_advancedButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
}

void SenderWindow::setRegionRowVisible(bool visible)
{
    m_form->setRowVisible(m_region, visible);
}

void SenderWindow::fitToContents()
{
    m_fit->fit();
}

// Runs once during construction and again after each change of language. The texts that depend on
// the state are renewed through the three refresh calls near the end, which must come before the
// refit so that it measures the final texts.
void SenderWindow::retranslate()
{
    const QString title = tr("ORVA 화면 보내기");
    setWindowTitle(title);
    m_title->setText(title);
    m_targetLabel->setText(tr("보낼 화면"));
    m_width->setPrefix(tr("너비 "));
    m_height->setPrefix(tr("높이 "));
    m_nameLabel->setText(tr("이름"));
    m_name->setPlaceholderText(defaultSourceName(m_core->settings()));
    m_name->setToolTip(tr("ORVA의 입력 목록에 보이는 이름입니다. 비워 두면 'PC 이름 - 화면 번호'를 씁니다."));
    m_fpsLabel->setText(tr("프레임 속도"));
    m_resolutionLabel->setText(tr("해상도"));
    m_native->setText(tr("원본"));
    m_fullHd->setToolTip(tr("1920×1080보다 큰 화면을 줄여서 보냅니다 (네트워크 사용량이 줄어듭니다)."));
    m_audio->setText(tr("이 컴퓨터의 소리도 보내기"));
    m_autostart->setText(tr("컴퓨터를 켜면 자동으로 실행"));
    m_advancedButton->setText(tr("고급"));
    m_orvaOnlyLabel->setText(tr("이 ORVA에서만 보이기"));
    m_orvaOnly->setPlaceholderText(tr("모든 ORVA (비워 두기)"));
    m_orvaOnlyHelp->setText(tr("받을 ORVA가 있는 컴퓨터의 이름을 적으면 다른 ORVA의 목록에는 나오지 않습니다. "
                               "보안 기능은 아닙니다: 주소를 아는 OMT 프로그램은 여전히 받을 수 있습니다."));
    m_language->setItemText(0, tr("시스템 언어"));
    m_about->setText(tr("정보"));
    reloadTargets();
    refreshLink();
    refreshStatus();
    // Texts of another language take other room: the one change of texts that may also
    // shrink the window.
    m_fit->refit();
}

// A null link detaches. The old link is disconnected first, so setting the same link twice does
// not refresh twice per change. m_link turns null by itself if the link is destroyed.
void SenderWindow::setLink(OrvaLink *link)
{
    if (m_link)
        m_link->disconnect(this);
    m_link = link;
    // The panel follows the link's changes and pairing answers itself.
    m_linkPanel->setLink(link);
    if (link)
        connect(link, &OrvaLink::changed, this, &SenderWindow::refreshStatus);
    refreshStatus();
}

void SenderWindow::setSettingsProblem(const QString &problem)
{
    m_settingsProblem = problem;
    refreshStatus();
}

void SenderWindow::refreshLink()
{
    m_linkPanel->refreshLink();
}

// Rebuilds everything that depends on the state, so it can be called at any time and as often as
// needed.
void SenderWindow::refreshStatus()
{
    const SenderStatus st = m_core->status();

    m_badge->setText(StatusTexts::badge(st));
    // The order matches StatusTexts::badge, so colour and text agree: stopped, still picture, on
    // program, sending. A still picture on program is therefore orange, not red.
    if (!st.sending)
        m_badge->setStyleSheet(QStringLiteral("background:#363c43; color:#c3c8ce;"));
    else if (st.stillPicture)
        m_badge->setStyleSheet(QStringLiteral("background:#b86e00; color:white;"));
    else if (st.onProgram)
        m_badge->setStyleSheet(QStringLiteral("background:#e52b2b; color:white;"));
    else
        m_badge->setStyleSheet(QStringLiteral("background:#c8222b; color:white;"));

    m_banner->setText(st.onProgram ? tr("● ORVA로 송출 중 · 방송 중") : tr("● ORVA로 송출 중"));
    m_banner->setVisible(m_link && m_link->remoteSending());

    m_send->setText(st.sending ? tr("보내기 중지") : tr("보내기 시작"));
    // The style sheet picks the button's colours by this property; it only looks again
    // after a re-polish.
    if (m_send->property("sending") != QVariant(st.sending)) {
        m_send->setProperty("sending", st.sending);
        m_send->style()->unpolish(m_send);
        m_send->style()->polish(m_send);
    }

    m_status->setText(
        StatusTexts::line(st, m_core->sendingName(), {m_failureText, m_settingsProblem}, m_core->settings().target));
    const QString hint = StatusTexts::hint(st);
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
}

// Whatever clicked the button (the user, the tray menu, the start-up option), the stored
// resume flag ends up saying whether the sender runs now; a failed start stores false.
void SenderWindow::toggleSending()
{
    if (m_core->isSending()) {
        m_core->stopSending();
        m_failureText.clear();
    } else {
        m_failureText.clear();
        QString error;
        if (!m_core->startSending(&error)) {
            m_failureText = error;
            qWarning("ORVA Riradi Dezuro: cannot start sending: %s", qPrintable(error));
        }
    }
    // Read again after the attempt, so the record written back holds the core's present settings
    // with only the resume flag changed.
    SenderSettings s = m_core->settings();
    s.resume = m_core->isSending();
    m_core->applySettings(s);
    emit settingsChanged();
    refreshStatus();
}

// Closing never destroys or hides the window here: the event is refused, and the receiver of
// hideRequested decides what happens. A call to close() returns false for the same reason.
void SenderWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    emit hideRequested();
}

} // namespace orva::sender
