#pragma once

#include <QSettings>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace orva::sender {

// The program's settings store: the user's settings file, used only when it is safe to.
// A file that is no regular file (a FIFO, a folder, a link) or cannot be read as settings
// is never opened by the store, never written and never written through: it is left as it
// is, and this run keeps its choices in a private stand-in that goes when the run ends.
// While it exists every default QSettings of the program uses the same stand-in.
// On Windows the settings are the user's registry key (QSettings' native format), which no
// other user or program kind can put in their place: the file checks do not apply there.
class SettingsStore : public QSettings
{
    Q_OBJECT
public:
    explicit SettingsStore(const QString &file = userFilePath());
    ~SettingsStore() override;

    // Where the settings of this user live ("<config>/ORVA/RiradiDezuro.conf"; on Windows the
    // registry key "HKEY_CURRENT_USER\Software\ORVA\RiradiDezuro").
    static QString userFilePath();
    // Why the file is not used, saying where it is and what happens to this run's settings;
    // empty when it is used.
    QString refusal() const { return m_place.refusal; }

private:
    struct Place
    {
        QString file;
        QString refusal;
        std::shared_ptr<QTemporaryDir> standIn;
        QSettings::Format format = QSettings::IniFormat;
    };
    static Place choosePlace(const QString &file);
    explicit SettingsStore(Place place);

    Place m_place;
};

} // namespace orva::sender
