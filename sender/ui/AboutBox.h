#pragma once

#include <memory>

class QDialog;
class QWidget;

namespace orva::sender {

// The about box, built anew from the resources so that its texts follow the current
// language: product and version, one sentence on what the program does, and the licence
// texts of what it is made of, one tab each. Not shown yet.
std::unique_ptr<QDialog> createAboutBox(QWidget *parent);

// Shows the about box modally over the parent and returns when it is closed.
void showAbout(QWidget *parent);

} // namespace orva::sender
