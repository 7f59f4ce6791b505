#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orva::sender {

struct UiLanguage
{
    QString code; // "ko", "en", "ja", "zh_CN", "de", "fr", "es"
    QString name; // in the language itself, as the language list shows it
};

// Korean first (the source language), then the six translations, in the order the
// language list shows them.
const QList<UiLanguage> &supportedLanguages();

// The language to show: the requested code when it is exactly one of ours, else the
// first system language we offer, else English (never Korean by default).
QString resolveLanguage(const QString &requested, const QStringList &systemTags);

// One BCP 47 or POSIX tag ("de-AT", "zh_TW", "zh-Hans-HK") to one of our codes, or an
// empty text when we have no translation for it (Traditional Chinese included).
QString matchUiLanguage(const QString &tag);

// The system's preferred UI languages as dash-separated tags, most preferred first.
QStringList systemUiLanguages();

// Replaces the application's translators by those for the code (an unknown code gives
// English): ours from ":/i18n/sender_<code>.qm" (none for Korean) and Qt's own when the
// system has them. GUI thread only.
void installLanguage(const QString &code);

// The code installed last; empty before the first installLanguage.
QString currentLanguage();

// System font families the application font lists after the embedded Korean face, in
// the order that suits the current language.
QStringList fallbackFontFamilies();

} // namespace orva::sender
