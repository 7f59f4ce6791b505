#pragma once

#include "sender/ui/TargetComboBox.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScreen;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace orva::sender {

// The most characters the name field takes; the terminal's --name is held to it too.
inline constexpr int kMaxNameLength = 48;
// The largest number the region fields take.
inline constexpr int kMaxRegionCoordinate = 16384;

class LinkPanel;
class OrvaLink;
class SenderCore;
class WindowFit;

// The application's one window: what to capture and how to send it. It keeps no state of
// its own: every edit becomes a new settings record handed to the core at once, and
// settingsChanged tells the shell to store it.
class SenderWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SenderWindow(SenderCore *core, QWidget *parent = nullptr);
    SenderWindow(SenderCore *core, CaptureTargetLists lists, QWidget *parent = nullptr);
    ~SenderWindow() override;

    void retranslate();
    // Sizes the window to show all of its contents, limited only by the screen's available
    // area; what does not fit then scrolls. Runs by itself when the window is first shown and
    // when the contents change in structure; changing texts only grow the window where they
    // need more room, and the size and place the user gives it stay.
    void fitToContents();
    // The last failed start or start-with-system change, for the status line.
    QString failureText() const { return m_failureText; }
    // Attaches the account link (not owned); the link panel stays hidden without one.
    void setLink(OrvaLink *link);
    // Why the settings store could not be read or written (settingsStoreProblem), shown in
    // the status line until a later store succeeds and the shell passes an empty text.
    void setSettingsProblem(const QString &problem);
    // The tray menu's start/stop entry and the start-up option click this button, so they
    // take the same steps as the user.
    QPushButton *sendButton() const { return m_send; }

    // Both rebuild their widgets from the core's status and the link's state.
    void refreshStatus();
    void refreshLink();

signals:
    void settingsChanged();
    void languageChosen(const QString &code);
    void hideRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWidgets();
    QFrame *buildSettingsPanel(QWidget *contents);
    QFrame *buildAdvancedPanel(QWidget *contents);
    void fillLanguages();
    void connectControls();
    void loadFromSettings();
    void reloadTargets();
    void watchScreen(QScreen *screen, bool added);
    void commitSettings();
    void onAutostartClicked(bool enable);
    void onAdvancedToggled(bool open);
    void setRegionRowVisible(bool visible);
    void toggleSending();

    SenderCore *m_core;
    CaptureTargetLists m_lists;
    bool m_loading = false;
    QString m_failureText;
    QString m_settingsProblem;
    QPointer<OrvaLink> m_link;

    QScrollArea *m_scroll = nullptr;
    WindowFit *m_fit = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_banner = nullptr;
    LinkPanel *m_linkPanel = nullptr;

    QFormLayout *m_form = nullptr;
    QLabel *m_targetLabel = nullptr;
    TargetComboBox *m_target = nullptr;
    QWidget *m_region = nullptr;
    QSpinBox *m_x = nullptr;
    QSpinBox *m_y = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_fpsLabel = nullptr;
    QRadioButton *m_fps30 = nullptr;
    QRadioButton *m_fps60 = nullptr;
    QLabel *m_resolutionLabel = nullptr;
    QRadioButton *m_native = nullptr;
    QRadioButton *m_fullHd = nullptr;
    QCheckBox *m_audio = nullptr;
    QCheckBox *m_autostart = nullptr;

    QToolButton *m_advancedButton = nullptr;
    QFrame *m_advancedPanel = nullptr;
    QLabel *m_orvaOnlyLabel = nullptr;
    QLineEdit *m_orvaOnly = nullptr;
    QLabel *m_orvaOnlyHelp = nullptr;

    QPushButton *m_send = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_hint = nullptr;

    QComboBox *m_language = nullptr;
    QPushButton *m_about = nullptr;
};

} // namespace orva::sender
