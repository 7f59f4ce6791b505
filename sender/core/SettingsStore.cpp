#include "sender/core/SettingsStore.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace orva::sender {

SettingsStore::SettingsStore(const QString &file)
    : SettingsStore(choosePlace(file))
{
}

SettingsStore::SettingsStore(Place place)
    : QSettings(place.file, place.format)
    , m_place(std::move(place))
{
}

SettingsStore::~SettingsStore()
{
    // While the stand-in still exists; the base class would write after it is gone.
    sync();
    if (m_place.standIn) {
        const QString usual = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, usual);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, usual);
    }
}

} // namespace orva::sender
