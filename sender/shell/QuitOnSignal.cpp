#include "sender/shell/QuitOnSignal.h"

#include <QCoreApplication>

namespace orva::sender {

void quitApplication()
{
    QCoreApplication::exit(0);
}

} // namespace orva::sender
