#include "sender/shell/WindowAssembly.h"

#include "sender/shell/QuitOnSignal.h"

#include "sender/core/SenderCore.h"
#include "sender/core/SenderSettings.h"
#include "sender/ui/SenderWindow.h"
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"

#include <QApplication>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace orva::sender {

namespace {
constexpr int kGrabDelayMs = 1500;
}

std::unique_ptr<SenderWindow> createMainWindow(SenderCore &core, QSettings &store, bool pictureWanted,
                                               bool desktopChooses, const StoredSettings &storedForm)
{
    if (!pictureWanted && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return nullptr;
    CaptureTargetLists lists;
    lists.desktopChooses = desktopChooses;
    auto window = std::make_unique<SenderWindow>(&core, lists);
    SenderWindow *w = window.get();
    QObject::connect(w, &SenderWindow::settingsChanged, &store, [&core, &store, w, storedForm] {
        w->setSettingsProblem(saveSettingsNow(core, store, storedForm));
    });
    QObject::connect(w, &SenderWindow::languageChosen, w, [&core, &store, w, storedForm](const QString &code) {
        switchLanguage(code, core, store, *w, storedForm);
    });
    return window;
}

QString saveSettingsNow(const SenderCore &core, QSettings &store, const StoredSettings &storedForm)
{
    saveSenderSettings(storedForm ? storedForm(core.settings()) : core.settings(), store);
    store.sync();
    return logSettingsStoreProblem(store, SettingsAccess::Write);
}

void switchLanguage(const QString &code, SenderCore &core, QSettings &store, SenderWindow &window,
                    const StoredSettings &storedForm)
{
    SenderSettings settings = core.settings();
    settings.language = code;
    core.applySettings(settings);
    saveSettingsNow(core, store, storedForm);
    installLanguage(resolveLanguage(code, systemUiLanguages()));
    // The fonts that come after the embedded one depend on the language.
    applyTheme(*qApp);
    window.retranslate();
}

void grabWindowLater(SenderWindow &window, const QString &file)
{
    // The window lives as long as the event loop runs, so it can carry the timer.
    QTimer::singleShot(kGrabDelayMs, &window, [&window, file] {
        if (!window.isVisible()) {
            // Laid out and painted, but never put on the screen.
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.show();
        }
        window.fitToContents();
        // Lets layout and paint events queued by the show and the resize run before the picture is
        // taken.
        QCoreApplication::processEvents();
        // A size of -1 by -1 means the whole widget from the top left corner.
        const QPixmap picture = window.grab(QRect(QPoint(0, 0), QSize(-1, -1)));
        if (picture.save(file))
            qInfo("ORVA Riradi Dezuro: window picture %dx%d saved to %s", picture.width(), picture.height(),
                  qPrintable(file));
        else
            qWarning("ORVA Riradi Dezuro: cannot save the window picture to %s", qPrintable(file));
        quitApplication();
    });
}

} // namespace orva::sender
