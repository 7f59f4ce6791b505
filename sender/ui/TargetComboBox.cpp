#include "sender/ui/TargetComboBox.h"

namespace orva::sender {

void TargetComboBox::showPopup()
{
    emit aboutToShowList();
    QComboBox::showPopup();
}

} // namespace orva::sender
