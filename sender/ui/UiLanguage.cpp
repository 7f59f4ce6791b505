#include "sender/ui/UiLanguage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

// The compiled translations live in the sender library's own resource tree.
static void registerTranslationResources()
{
    Q_INIT_RESOURCE(sender_i18n);
}

namespace orva::sender {

namespace i18n {

// The application's own translations. A type of its own so that it is told apart from
// Qt's translator among the application's children.
class SenderTranslator : public QTranslator
{
    Q_OBJECT

public:
    using QTranslator::QTranslator;
};

} // namespace i18n

namespace {

const QString kKorean = QStringLiteral("ko");
const QString kEnglish = QStringLiteral("en");

struct InstalledLanguage
{
    // Parented to the application as well, so that they go with it; removed and deleted
    // here on every switch.
    QPointer<QTranslator> application;
    QPointer<QTranslator> toolkit;
    QString code;
};

InstalledLanguage &installed()
{
    static InstalledLanguage state;
    return state;
}

bool isSupportedCode(const QString &code)
{
    for (const UiLanguage &language : supportedLanguages())
        if (language.code == code)
            return true;
    return false;
}

void dropTranslator(QPointer<QTranslator> &translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator.data();
    translator.clear();
}

QTranslator *loadToolkitTranslator(const QString &code)
{
    const QStringList folders = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        // Empty delimiters and suffix: Qt's standard lookup, shortening the name at "_"
        // and "." (qt_zh_CN, then qt_zh) and adding ".qm".
        if (translator->load(QStringLiteral("qt_") + code, folder))
            return translator;
        delete translator;
    }
    return nullptr;
}

} // namespace

const QList<UiLanguage> &supportedLanguages()
{
    static const QList<UiLanguage> languages = {
        {QStringLiteral("ko"), QStringLiteral("한국어")},  {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},  {QStringLiteral("zh_CN"), QStringLiteral("简体中文")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")}, {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("es"), QStringLiteral("Español")},
    };
    return languages;
}

QString resolveLanguage(const QString &requested, const QStringList &systemTags)
{
    const QString wanted = requested.trimmed();
    if (isSupportedCode(wanted))
        return wanted;
    for (const QString &tag : systemTags) {
        const QString code = matchUiLanguage(tag);
        if (!code.isEmpty())
            return code;
    }
    return kEnglish;
}

QString matchUiLanguage(const QString &tag)
{
    QString normal = tag.trimmed().toLower();
    normal.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = normal.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString &language = parts.first();
    const QStringList subtags = parts.mid(1);
    if (language == QLatin1String("zh")) {
        // Only Simplified Chinese is offered; a script subtag decides before a region.
        if (subtags.contains(QLatin1String("hant")))
            return {};
        if (subtags.contains(QLatin1String("hans")))
            return QStringLiteral("zh_CN");
        for (const char *traditional : {"tw", "hk", "mo"})
            if (subtags.contains(QLatin1String(traditional)))
                return {};
        return QStringLiteral("zh_CN");
    }
    return isSupportedCode(language) ? language : QString();
}

QStringList systemUiLanguages()
{
    QStringList tags = QLocale::system().uiLanguages();
    for (QString &tag : tags)
        tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return tags;
}

void installLanguage(const QString &code)
{
    const QString language = isSupportedCode(code) ? code : kEnglish;
    InstalledLanguage &state = installed();
    dropTranslator(state.application);
    dropTranslator(state.toolkit);
    registerTranslationResources();

    if (language != kKorean) {
        auto *translator = new i18n::SenderTranslator(QCoreApplication::instance());
        if (translator->load(QStringLiteral(":/i18n/sender_%1.qm").arg(language))) {
            QCoreApplication::installTranslator(translator);
            state.application = translator;
        } else {
            delete translator; // the UI keeps its Korean source texts
        }
    }
    if (QTranslator *toolkit = loadToolkitTranslator(language)) {
        QCoreApplication::installTranslator(toolkit);
        state.toolkit = toolkit;
    }
    state.code = language;
    // The desktop appends the display name to every window title unless the title already ends
    // with it, so it follows the language: the Korean title would otherwise read twice.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(
            QCoreApplication::translate("orva::sender::SenderWindow", "ORVA 화면 보내기"));
}

QString currentLanguage()
{
    return installed().code;
}

QStringList fallbackFontFamilies()
{
    const QString korean = QStringLiteral("Noto Sans CJK KR");
    const QString japanese = QStringLiteral("Noto Sans CJK JP");
    const QString chinese = QStringLiteral("Noto Sans CJK SC");
    const QString code = currentLanguage();
    if (code == QLatin1String("ja"))
        return {japanese, korean, chinese};
    if (code == QLatin1String("zh_CN"))
        return {chinese, korean, japanese};
    return {korean, japanese, chinese};
}

} // namespace orva::sender

#include "UiLanguage.moc"
