// Every text the link shows (the link itself and its panel in the window) is in every
// translation. The texts are taken from the sources by lupdate, as a translator would get
// them, and looked up in the translation files of the source tree.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// One text of a .ts file; context and source together are the key under which a translation is
// looked up.
struct Message
{
    QString context;
    QString source;
    bool translated = false;
    // Leaves out translated on purpose of the search below: an extracted text, which has no
    // translation yet, must still match its finished entry.
    friend bool operator==(const Message &a, const Message &b)
    {
        return a.context == b.context && a.source == b.source;
    }
};

// (context, source) and whether the translation is finished and not empty.
QList<Message> readTranslations(const QString &path, QString *error)
{
    QFile file(path);
    // On failure the list is empty or cut short, so callers must look at error. It is not cleared
    // on success and has to be empty when passed in.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    // A context's name precedes its messages and stays in force until the next one. A message is
    // stored when its translation element arrives, which in this format follows the source. A
    // reader error also ends the loop.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = {context, {}, false};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // A type attribute, such as unfinished or vanished, means the text is not in use,
            // whatever the element holds. The text is read only without that attribute; child
            // elements, as plural forms have, would then raise a reader error.
            message.translated = type.isEmpty() && !xml.readElementText().isEmpty();
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

} // namespace

TEST(LinkTranslationTest, EveryTextOfTheLinkIsTranslated)
{
    const QDir root(QStringLiteral(ORVA_SOURCE_DIR));
    QStringList sources;
    // entryList gives bare file names of this one folder, so the path is put in front again and
    // subfolders are not searched.
    for (const QString &file : QDir(root.filePath(QStringLiteral("sender/link"))).entryList({QStringLiteral("*.cpp")}))
        sources.append(root.filePath(QStringLiteral("sender/link/") + file));
    sources.append(root.filePath(QStringLiteral("sender/ui/LinkPanel.cpp")));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString extracted = dir.filePath(QStringLiteral("link.ts"));
    QProcess lupdate;
    // The include paths let lupdate find the class declarations, from which it takes the fully
    // qualified context names.
    lupdate.start(QStringLiteral(ORVA_LUPDATE),
                  QStringList{QStringLiteral("-silent"), QStringLiteral("-I"), root.path(), QStringLiteral("-I"),
                              QStringLiteral(ORVA_GENERATED_DIR)}
                      + sources + QStringList{QStringLiteral("-ts"), extracted});
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    QString error;
    const QList<Message> wanted = readTranslations(extracted, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The extraction itself worked: the texts sit in the contexts the program looks them up in.
    QSet<QString> contexts;
    for (const Message &message : wanted)
        contexts.insert(message.context);
    EXPECT_EQ(contexts,
              (QSet<QString>{QStringLiteral("orva::sender::OrvaLink"), QStringLiteral("orva::sender::SenderWindow")}));
    // With an empty or tiny list the loop below would pass without checking anything.
    ASSERT_GT(wanted.size(), 20);

    const QStringList languages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                QStringLiteral("fr"), QStringLiteral("ja"), QStringLiteral("zh_CN")};
    for (const QString &language : languages) {
        const QList<Message> present =
            readTranslations(root.filePath(QStringLiteral("sender/resources/i18n/sender_%1.ts").arg(language)), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList missing;
        // Gaps are gathered first, so one run names every absent, unfinished or empty text of a
        // language.
        for (const Message &message : wanted) {
            const auto found = std::find(present.cbegin(), present.cend(), message);
            if (found == present.cend() || !found->translated)
                missing.append(message.context + QStringLiteral(": ") + message.source);
        }
        EXPECT_TRUE(missing.isEmpty()) << language.toStdString() << " lacks:\n"
                                       << missing.join(QLatin1Char('\n')).toStdString();
    }
}
