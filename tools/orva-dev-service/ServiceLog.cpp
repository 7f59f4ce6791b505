/*
 * Prepares what the service prints: JSON is copied member by member with secrets masked, then text
 * goes out as one flushed line. describe() parses received bytes and hands objects to redacted(),
 * which walks them through two helpers that call each other for nested objects and arrays. line()
 * does no masking itself, so callers holding JSON must pass it through redacted() or describe()
 * first.
 */
#include "tools/orva-dev-service/ServiceLog.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orva::devservice {

namespace {

bool isSecretMember(const QString &key)
{
    // Names match in any letter case, so "Ticket" is masked too, but the whole name has to match:
    // "ticket_id" would be printed as it is.
    static const QStringList secrets = {QStringLiteral("ticket"),        QStringLiteral("device_key"),
                                        QStringLiteral("pin"),           QStringLiteral("key"),
                                        QStringLiteral("authorization"), QStringLiteral("token")};
    return secrets.contains(key, Qt::CaseInsensitive);
}

QJsonValue redactedValue(const QJsonValue &value);

QJsonObject redactedObject(const QJsonObject &object)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The name decides before the value is looked at, so an object or array under a secret
        // name is replaced whole and not descended into.
        if (isSecretMember(it.key()))
            out.insert(it.key(), QStringLiteral("***"));
        else if (it.key() == QLatin1String("jpeg") && it.value().isString())
            out.insert(it.key(), QStringLiteral("(%1 base64 characters)").arg(it.value().toString().size()));
        else
            out.insert(it.key(), redactedValue(it.value()));
    }
    return out;
}

QJsonValue redactedValue(const QJsonValue &value)
{
    if (value.isObject())
        return redactedObject(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(redactedValue(element));
        return out;
    }
    return value;
}

} // namespace

void ServiceLog::line(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // A peer's text must not be able to start a line of its own in this output.
    for (char &c : bytes) {
        // Comparing single bytes works on UTF-8 because the bytes of a multi-byte character are
        // all 0x80 or above and cannot equal a line break.
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    std::fflush(m_out);
}

QString ServiceLog::redacted(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(redactedObject(object)).toJson(QJsonDocument::Compact));
}

QString ServiceLog::describe(const QByteArray &text)
{
    if (text.isEmpty())
        return QStringLiteral("(empty)");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("(not a JSON object, %1 bytes)").arg(text.size());
    // Cut only after redaction, so no part of a secret can remain.
    const QString shown = redacted(document.object());
    // The limit counts characters of the redacted text, while the figure appended counts bytes as
    // received, so the two can differ.
    return shown.size() <= MaxShownCharacters
               ? shown
               : shown.left(MaxShownCharacters) + QStringLiteral("... (%1 bytes)").arg(text.size());
}

} // namespace orva::devservice
