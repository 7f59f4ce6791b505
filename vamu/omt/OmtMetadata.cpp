/*
 * Translates between the short XML-like texts of metadata frames and the values behind them: tally
 * states, quality requests and the product greeting. Tally and quality each have one table that
 * serves both directions, so writing and parsing cannot drift apart. Incoming texts are compared
 * as strings and not parsed as XML, so spacing and attribute order count.
 */
#include "vamu/omt/OmtMetadata.h"

#include <array>

namespace vamu::omt {

namespace {

struct TallyRow
{
    OmtTally tally;
    const char *text;
};

constexpr std::array<TallyRow, 4> kTallyRows{{
    {{true, true}, R"(<OMTTally Preview="true" Program=="true" />)"},
    {{false, true}, R"(<OMTTally Preview="false" Program=="true" />)"},
    {{true, false}, R"(<OMTTally Preview="true" Program=="false" />)"},
    {{false, false}, R"(<OMTTally Preview="false" Program=="false" />)"},
}};

struct QualityName
{
    int quality;
    const char *name;
};

constexpr std::array<QualityName, 4> kQualityNames{{
    {OmtQualityDefault, "Default"},
    {OmtQualityLow, "Low"},
    {OmtQualityMedium, "Medium"},
    {OmtQualityHigh, "High"},
}};

} // namespace

QString metadataText(const OmtFrame &frame)
{
    qsizetype size = frame.data.size();
    while (size > 0 && frame.data.at(size - 1) == '\0')
        --size;
    return QString::fromUtf8(frame.data.constData(), size);
}

QString tallyText(const OmtTally &tally)
{
    for (const TallyRow &row : kTallyRows) {
        if (row.tally == tally)
            return QString::fromLatin1(row.text);
    }
    // The table covers all four combinations of the two flags, so the loop returns in every case.
    // Removing a row would make this point reachable and the behaviour undefined.
    Q_UNREACHABLE();
}

std::optional<OmtTally> parseTally(const QString &text)
{
    for (const TallyRow &row : kTallyRows) {
        if (text == QLatin1String(row.text))
            return row.tally;
    }
    return std::nullopt;
}

std::optional<int> parseQualitySettings(const QString &text)
{
    // Only the first attribute matters and it follows the prefix directly, so the value is
    // read straight after it: a text with thousands of further attributes costs no more
    // than its length. What comes after the value is not looked at.
    const QLatin1String prefix(kQualitySettingsPrefix);
    // A text that ends right after the prefix is refused here, which keeps the at() below in
    // range.
    if (!text.startsWith(prefix) || text.size() <= prefix.size())
        return std::nullopt;
    const QChar quote = text.at(prefix.size());
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return std::nullopt;
    const qsizetype valueStart = prefix.size() + 1;
    // Looks for the same kind of quote that opened the value. For a request of "High" the opening
    // quote is at index 21, the value runs from 22 up to 26 and the result is 100.
    const qsizetype valueEnd = text.indexOf(quote, valueStart);
    if (valueEnd < 0)
        return std::nullopt;
    return qualityFromName(text.mid(valueStart, valueEnd - valueStart), OmtQualityDefault);
}

int qualityFromName(const QString &name, int fallback)
{
    for (const QualityName &entry : kQualityNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.quality;
    }
    return fallback;
}

QString qualityName(int quality)
{
    for (const QualityName &entry : kQualityNames) {
        if (entry.quality == quality)
            return QString::fromLatin1(entry.name);
    }
    // A number between the named ones is not rounded to a neighbour: 75 is reported as Default.
    return QString::fromLatin1(kQualityNames[0].name);
}

QString qualitySettingsText(int quality)
{
    return QStringLiteral("<OMTSettings Quality=\"%1\" />").arg(qualityName(quality));
}

QString infoText(const QString &productName, const QString &manufacturer, const QString &version)
{
    if (productName.isEmpty() && manufacturer.isEmpty() && version.isEmpty())
        return {};
    // The arg() overload with several arguments fills all places in one pass, so a product name
    // containing %2 is not itself replaced.
    return QStringLiteral("<OMTInfo ProductName=\"%1\" Manufacturer=\"%2\" Version=\"%3\" />")
        .arg(xmlEscape(productName), xmlEscape(manufacturer), xmlEscape(version));
}

QString xmlEscape(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    // toHtmlEscaped() leaves the apostrophe alone. It has to run first, or it would escape the
    // ampersand of the entity inserted here.
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}

} // namespace vamu::omt
