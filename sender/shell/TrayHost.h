#pragma once

#include <QObject>

namespace orva::sender {

// Whether the desktop has a notification area for the icon now, and when one comes or goes.
class TrayHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isPresent() const = 0;

signals:
    void presenceChanged(bool present);
};

// The notification area of the desktop the program runs on, watched from now on.
TrayHost *watchTrayHost(QObject *parent);

} // namespace orva::sender
