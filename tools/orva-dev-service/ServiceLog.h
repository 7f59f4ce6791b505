#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdio>

namespace orva::devservice {

// Every line the service prints goes through here: one line per event, flushed at once so a
// test reading the pipe sees it, and never a secret in it.
class ServiceLog
{
public:
    static constexpr qsizetype MaxShownCharacters = 2000;

    explicit ServiceLog(FILE *out)
        : m_out(out)
    {
    }

    void line(const QString &text);

    // The compact JSON text of the object with every secret member ("ticket", "device_key",
    // "pin", …) replaced by "***" and picture data by its length, at any depth.
    static QString redacted(const QJsonObject &object);
    // A received text or body as it may be printed: redacted JSON when it is a JSON object,
    // otherwise only its length, since it may hold anything; long texts are cut.
    static QString describe(const QByteArray &text);

private:
    FILE *m_out;
};

} // namespace orva::devservice
