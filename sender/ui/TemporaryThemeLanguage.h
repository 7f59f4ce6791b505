#pragma once

// temporary: stands in for the language, theme, about box and start-with-system work
// until it is merged; removed then.

#include <QIcon>
#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace orva::sender {

QList<std::pair<QString, QString>> supportedLanguages();
QIcon appIcon();
bool setAutostartEnabled(bool enable, QString *error);
void showAbout(QWidget *parent);

} // namespace orva::sender
