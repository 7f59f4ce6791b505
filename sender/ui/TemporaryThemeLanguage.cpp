// temporary: see TemporaryThemeLanguage.h.
#include "sender/ui/TemporaryThemeLanguage.h"

namespace orva::sender {

// Each pair holds the language code first and the language's own name second.
QList<std::pair<QString, QString>> supportedLanguages()
{
    return {{QStringLiteral("ko"), QStringLiteral("한국어")},   {QStringLiteral("en"), QStringLiteral("English")},
            {QStringLiteral("ja"), QStringLiteral("日本語")},   {QStringLiteral("zh_CN"), QStringLiteral("简体中文")},
            {QStringLiteral("de"), QStringLiteral("Deutsch")}, {QStringLiteral("fr"), QStringLiteral("Français")},
            {QStringLiteral("es"), QStringLiteral("Español")}};
}

// Gives a null icon, for which isNull() is true.
QIcon appIcon()
{
    return {};
}

// Reads neither argument and leaves the error text untouched.
bool setAutostartEnabled(bool, QString *)
{
    return true;
}

void showAbout(QWidget *)
{
}

} // namespace orva::sender
