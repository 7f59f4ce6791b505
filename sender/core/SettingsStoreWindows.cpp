#include "sender/core/SettingsStore.h"

#include <QCoreApplication>

namespace orva::sender {

QString SettingsStore::userFilePath()
{
    // Where every default QSettings of the program reads and writes.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName())
        .fileName();
}

SettingsStore::Place SettingsStore::choosePlace(const QString &file)
{
    return Place{file, {}, {}, QSettings::NativeFormat};
}

} // namespace orva::sender
