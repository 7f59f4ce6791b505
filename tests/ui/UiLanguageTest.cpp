/*
 * Tests the sender's language handling from the tag rules up to the translators installed in the
 * running application. The first tests call functions that map language tags to codes and need no
 * installed language. The next two read the translation sources from disk and the compiled
 * translations from the resources, so a gap shows up in whichever of the two has it. The last two
 * call installLanguage, which changes state of the whole application, so they install the language
 * they need before they check anything and leave their last one in place.
 */
#include "sender/ui/UiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

struct MatchCase
{
    const char *tag;
    const char *code; // "" when nothing matches
};

// systemTags is in order of preference, and an empty requested stands for no explicit choice.
struct ResolveCase
{
    const char *requested;
    QStringList systemTags;
    const char *code;
};

// Korean is absent because it is the source text and has no file here. The order matters a little:
// "de" comes first, so its texts become the set the other languages are compared with.
const QStringList kTranslated = {"de", "en", "es", "fr", "ja", "zh_CN"};

QList<QTranslator *> translatorsOfApplication()
{
    // Sees only translators that are direct children of the application object, so the counts
    // below rely on installLanguage giving them that parent.
    return QCoreApplication::instance()->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly);
}

int countOfKind(const char *className)
{
    int count = 0;
    // The exact class name is compared, namespace included, so a plain QTranslator holding Qt's
    // own texts is not counted as one of ours.
    for (QTranslator *translator : translatorsOfApplication())
        count += qstrcmp(translator->metaObject()->className(), className) == 0 ? 1 : 0;
    return count;
}

// One message element of a .ts file. type holds the attribute of its translation element, such as
// "unfinished", and is empty when the attribute is absent.
struct TsMessage
{
    QString context;
    QString source;
    QString translation;
    QString type;
};

// Reads the file in one forward pass. problem is written only on failure, so the caller must pass
// an empty string and test it afterwards; messages read before an XML error are still returned.
QList<TsMessage> readTs(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot open ") + path;
        return {};
    }
    QList<TsMessage> messages;
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            // The context's name stands before its messages, so it is kept here and copied into
            // each message until the next context begins.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starting from a fresh value keeps the source or type of the previous message from
            // leaking into this one.
            message = TsMessage{context, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attribute has to be read first: readElementText moves the reader on to the end
            // tag, where the attributes are gone.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // By default readElementText raises an error on a child element, so a translation
            // split into plural forms is reported as a problem.
            message.translation = xml.readElementText();
            messages << message;
        }
    }
    if (xml.hasError())
        *problem = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// Returns a set, so order and repetition do not count: "%1 of %2" and "%2 / %1" agree, while "%1"
// alone differs from both. One digit is matched, so "%10" counts as "%1".
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%[1-9]"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : marker.globalMatch(text))
        found << match.captured();
    return found;
}

} // namespace

TEST(UiLanguage, SupportedLanguagesInListOrder)
{
    QStringList codes;
    for (const UiLanguage &language : supportedLanguages())
        codes << language.code;
    EXPECT_EQ(codes, QStringList({"ko", "en", "ja", "zh_CN", "de", "fr", "es"}));
    // Positions 0, 3 and 5 are ko, zh_CN and fr in the order checked above; each name is written
    // in its own language.
    EXPECT_EQ(supportedLanguages().at(0).name, QStringLiteral("한국어"));
    EXPECT_EQ(supportedLanguages().at(3).name, QStringLiteral("简体中文"));
    EXPECT_EQ(supportedLanguages().at(5).name, QStringLiteral("Français"));
}

TEST(UiLanguage, MatchUiLanguageTags)
{
    // Case, outer blanks and the kind of separator do not matter. For Chinese a script outranks
    // the region: "zh-Hans-HK" matches while "zh-Hant-CN" does not. Without a script the region
    // decides, so "zh-SG" matches and "zh-TW" does not. The language part must match whole, so
    // "english" is not "en".
    const MatchCase cases[] = {
        {"de", "de"},
        {"de-AT", "de"},
        {"de_CH", "de"},
        {"EN-us", "en"},
        {" ja-JP ", "ja"},
        {"fr-CA", "fr"},
        {"es-419", "es"},
        {"ko-KR", "ko"},
        {"zh", "zh_CN"},
        {"zh-CN", "zh_CN"},
        {"zh-SG", "zh_CN"},
        {"zh-Hans-HK", "zh_CN"},
        {"zh_Hans_TW", "zh_CN"},
        {"zh-Hant", ""},
        {"zh-Hant-TW", ""},
        {"zh-Hant-CN", ""},
        {"zh-TW", ""},
        {"zh_TW", ""},
        {"zh-HK", ""},
        {"zh_MO", ""},
        {"pt-BR", ""},
        {"zh_CN", "zh_CN"},
        {"", ""},
        {"  ", ""},
        {"--", ""},
        {"_", ""},
        {"e", ""},
        {"english", ""},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(matchUiLanguage(QString::fromUtf8(c.tag)), QString::fromUtf8(c.code)) << "tag " << c.tag;
}

TEST(UiLanguage, ResolveLanguageFromRequestAndSystem)
{
    const ResolveCase cases[] = {
        {"ko", {"de-DE", "de"}, "ko"}, // an explicit choice beats the system
        {"DE", {"ja-JP"}, "ja"},       // codes are case-sensitive: falls through
        {"zh-CN", {"fr-FR"}, "fr"},    // not a code of ours: the system decides
        {"zh_CN", {"de"}, "zh_CN"},
        {" ja ", {"de"}, "ja"}, // surrounding blanks are dropped
        {"JA", {"es-ES"}, "es"},
        {"", {"pt-BR", "fr-CA"}, "fr"}, // first supported system language
        {"", {"pt-BR"}, "en"},          // nothing supported: English, not Korean
        {"", {"zh-Hant-TW", "zh-TW", "ko-KR"}, "ko"},
        {"", {"zh-Hant", "zh_TW"}, "en"},
        {"", {}, "en"},
        {"xx", {}, "en"},
    };
    for (const ResolveCase &c : cases)
        EXPECT_EQ(resolveLanguage(QString::fromUtf8(c.requested), c.systemTags), QString::fromUtf8(c.code))
            << "requested '" << c.requested << "' on " << c.systemTags.join(',').toStdString();
}

TEST(UiLanguage, SystemLanguagesAreDashSeparated)
{
    // The list depends on the machine, so only the form of its tags is checked, and an empty list
    // passes.
    for (const QString &tag : systemUiLanguages())
        EXPECT_FALSE(tag.contains(QLatin1Char('_'))) << tag.toStdString();
}

// The translation sources must be complete: every text translated in every language,
// nothing left unfinished, and the same placeholders as the Korean text.
TEST(UiLanguage, TranslationSourcesAreComplete)
{
    // Qt looks a text up by context and source together, so an entry under a misspelled or renamed
    // context would not be found at run time. A class that gains translated texts needs its
    // context added here.
    const QSet<QString> contexts = {"orva::sender::SenderWindow",
                                    "orva::sender::main",
                                    "orva::sender::OrvaLink",
                                    "orva::sender::SenderSettings",
                                    "ProcessLoopback",
                                    "orva::sender::PortalCapture",
                                    "orva::sender::wayland::ScreenCastPortal"};
    QSet<QString> firstKeys;
    for (const QString &code : kTranslated) {
        SCOPED_TRACE(code.toStdString());
        QString problem;
        const QList<TsMessage> messages = readTs(QStringLiteral(ORVA_SENDER_I18N_DIR "/sender_%1.ts").arg(code),
                                                 &problem);
        // An unreadable file ends the whole test, while the EXPECT lines below let the remaining
        // texts and languages be checked.
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        QSet<QString> keys;
        for (const TsMessage &m : messages) {
            SCOPED_TRACE(m.source.toStdString());
            EXPECT_TRUE(contexts.contains(m.context)) << m.context.toStdString();
            EXPECT_TRUE(m.type.isEmpty()) << "marked " << m.type.toStdString();
            EXPECT_FALSE(m.translation.trimmed().isEmpty());
            EXPECT_EQ(placeholders(m.translation), placeholders(m.source));
            // Both end with a blank or neither does; otherwise a piece appended to the text would
            // run into it or stand apart.
            EXPECT_EQ(m.translation.endsWith(QLatin1Char(' ')), m.source.endsWith(QLatin1Char(' ')));
            // The context is part of the key, so the same Korean text may occur in two contexts. A
            // disambiguating comment is not read, so two entries that differ only in that count as
            // a duplicate.
            keys << m.context + QLatin1Char('|') + m.source;
        }
        EXPECT_EQ(keys.size(), messages.size()) << "a text appears twice";
        // Catches a text missing from all the files alike, which the comparison between languages
        // cannot see. The number changes with each text added or removed.
        EXPECT_EQ(keys.size(), 145);
        if (firstKeys.isEmpty())
            firstKeys = keys;
        EXPECT_EQ(keys, firstKeys) << "the languages hold different texts";
    }
}

TEST(UiLanguage, EveryTranslationLoadsAndTranslatesEachContext)
{
    struct Sample
    {
        const char *context;
        const char *source;
    };
    // The position of a sample is also its index in each list of expected texts below, so both
    // must keep the same order.
    const Sample samples[] = {
        {"orva::sender::SenderWindow", "보내기 시작"},
        {"orva::sender::main", "끝내기"},
        {"orva::sender::OrvaLink", "ORVA 서버 오류 (%1)"},
        {"orva::sender::SenderSettings", "%1 - 화면 %2"},
    };
    // Each code in kTranslated needs a row: a missing key gives an empty list, and at(i) is out of
    // range on it.
    const QMap<QString, QStringList> expected = {
        {"en", {"Start Sending", "Quit", "ORVA server error (%1)", "%1 - Screen %2"}},
        {"ja", {"送信を開始", "終了", "ORVA サーバーエラー (%1)", "%1 - 画面 %2"}},
        {"zh_CN", {"开始发送", "退出", "ORVA 服务器错误（%1）", "%1 - 屏幕 %2"}},
        {"de", {"Senden starten", "Beenden", "ORVA-Serverfehler (%1)", "%1 - Bildschirm %2"}},
        {"fr", {"Démarrer l'envoi", "Quitter", "Erreur du serveur ORVA (%1)", "%1 - Écran %2"}},
        {"es", {"Iniciar envío", "Salir", "Error del servidor de ORVA (%1)", "%1 - Pantalla %2"}},
    };
    for (const QString &code : kTranslated) {
        QTranslator translator;
        // This translator is not installed, so the lookups read this one file and leave the
        // application alone. A miss returns an empty string rather than the Korean source, and so
        // fails the comparison.
        ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/sender_%1.qm").arg(code))) << code.toStdString();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(translator.translate(samples[i].context, samples[i].source), expected[code].at(i))
                << code.toStdString() << " " << samples[i].context;
    }
}

TEST(UiLanguage, InstallReplacesBothTranslators)
{
    const char *ours = "orva::sender::i18n::SenderTranslator";
    // Qt's own translations may not be installed on the machine; the expected number of
    // translators depends on it.
    const bool toolkitShipped = QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                              + QStringLiteral("/qt_de.qm"));

    installLanguage(QStringLiteral("de"));
    // Installing the same language twice must replace the translators, not stack a second pair on
    // the first.
    installLanguage(QStringLiteral("de"));
    EXPECT_EQ(currentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(countOfKind(ours), 1);
    EXPECT_EQ(translatorsOfApplication().size(), toolkitShipped ? 2 : 1);
    EXPECT_EQ(QCoreApplication::translate("orva::sender::main", "열기"), QStringLiteral("Öffnen"));
    if (toolkitShipped) {
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Close"), QStringLiteral("Schließen"));
    }

    installLanguage(QStringLiteral("ja"));
    EXPECT_EQ(countOfKind(ours), 1);
    // Whether Qt's Japanese file exists is not looked up, so one or two translators are both
    // accepted.
    EXPECT_LE(translatorsOfApplication().size(), 2);
    EXPECT_EQ(QCoreApplication::translate("orva::sender::main", "열기"), QStringLiteral("開く"));

    // Korean is the source: no translator of ours, the Korean texts as written, but Qt's
    // own Korean texts when the system has them.
    installLanguage(QStringLiteral("ko"));
    EXPECT_EQ(currentLanguage(), QStringLiteral("ko"));
    EXPECT_EQ(countOfKind(ours), 0);
    // With no translator that knows the text, translate returns the source text itself.
    EXPECT_EQ(QCoreApplication::translate("orva::sender::main", "열기"), QStringLiteral("열기"));
    if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_ko.qm"))) {
        EXPECT_EQ(translatorsOfApplication().size(), 1);
    }

    installLanguage(QStringLiteral("tlh")); // not ours: English
    // The language reported is the one that took effect, not the one requested.
    EXPECT_EQ(currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(countOfKind(ours), 1);
    EXPECT_EQ(QCoreApplication::translate("orva::sender::main", "열기"), QStringLiteral("Open"));
}

TEST(UiLanguage, FallbackFontsFollowTheLanguage)
{
    const QString kr = QStringLiteral("Noto Sans CJK KR");
    const QString jp = QStringLiteral("Noto Sans CJK JP");
    const QString sc = QStringLiteral("Noto Sans CJK SC");
    const struct
    {
        const char *code;
        QStringList families;
    } cases[] = {
        {"ja", {jp, kr, sc}}, {"zh_CN", {sc, kr, jp}}, {"ko", {kr, jp, sc}}, {"de", {kr, jp, sc}}, {"en", {kr, jp, sc}},
    };
    // The language's own family leads, because Chinese, Japanese and Korean share code points
    // whose shapes differ by region. Languages without a family of their own get the Korean order.
    for (const auto &c : cases) {
        // fallbackFontFamilies takes no argument and follows the installed language, so the
        // install has to come first.
        installLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(fallbackFontFamilies(), c.families) << c.code;
    }
}
