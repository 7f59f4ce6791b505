#pragma once

#include <QComboBox>

namespace orva::sender {

// The capture-target list. Windows open and close while the program runs, so the list is
// rebuilt each time the user opens it: aboutToShowList comes just before the popup.
class TargetComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void aboutToShowList();
};

} // namespace orva::sender
