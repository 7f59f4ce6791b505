/*
 * Pins down the exact spelling of the metadata texts and of source names, without a sender or
 * socket. Where a text has both a builder and a parser, its values go through both, so a change to
 * one side alone shows up. Literal strings beside those round trips fix the wire form itself,
 * which a round trip cannot do. Refused texts come back as an empty optional or false.
 */
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtSourceName.h"

#include "OrvaVersion.h"
#include "tests/omt/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vamu::omt;

TEST(OmtMetadata, TallyTextsUseTheDoubleEqualsSpelling)
{
    EXPECT_EQ(tallyText({false, true}), QStringLiteral(R"(<OMTTally Preview="false" Program=="true" />)"));
    for (bool preview : {false, true}) {
        for (bool program : {false, true}) {
            const std::optional<OmtTally> parsed = parseTally(tallyText({preview, program}));
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, (OmtTally{preview, program}));
        }
    }
    EXPECT_FALSE(parseTally(QStringLiteral(R"(<OMTTally Preview="false" Program="true" />)")).has_value());
    // One space after the closing bracket is enough to be refused, so the text is matched whole.
    EXPECT_FALSE(parseTally(QStringLiteral(R"(<OMTTally Preview="false" Program=="true" /> )")).has_value());
}

TEST(OmtMetadata, QualitySettingsTexts)
{
    struct Case
    {
        const char *text;
        // Empty means the text is no settings text at all; 0 means it is one, but names no known
        // quality.
        std::optional<int> quality;
    };
    // Letter case matters in the element name but not in the value: "high" gives 100, while
    // omtsettings is refused.
    const Case cases[] = {
        {R"(<OMTSettings Quality="Low" />)", 1},
        {R"(<OMTSettings Quality="Medium" />)", 50},
        {R"(<OMTSettings Quality="high" />)", 100},
        {R"(<OMTSettings Quality="Default" />)", 0},
        {R"(<OMTSettings Quality="Best" />)", 0},
        {R"(<OMTSettings Quality="" />)", 0},
        {R"(<OMTSettings Quality="High" Preview="true"></OMTSettings>)", 100},
        {R"(<omtsettings Quality="High" />)", std::nullopt},
        {R"( <OMTSettings Quality="High" />)", std::nullopt},
        {R"(<OMTSettings Preview="true" />)", std::nullopt},
        {R"(<OMTSettings Quality=High />)", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseQualitySettings(QString::fromUtf8(c.text)), c.quality);
    }
    for (int quality : {0, 1, 50, 100})
        EXPECT_EQ(parseQualitySettings(qualitySettingsText(quality)), quality);
}

TEST(OmtMetadata, TextDropsTrailingZeroBytesOnly)
{
    OmtFrame frame;
    // The text has 29 characters and the two zero bytes make 31; without the length, QByteArray
    // would stop at the first zero.
    frame.data = QByteArray("<OMTSubscribe Video=\"true\" />\0\0", 31);
    EXPECT_EQ(metadataText(frame), QLatin1String(kSubscribeVideoText));
    frame.data = QByteArray("<OMTSubscribe Video=\"true\" /> ");
    EXPECT_NE(metadataText(frame), QLatin1String(kSubscribeVideoText));
}

TEST(OmtMetadata, InfoTextEscapesEveryValue)
{
    EXPECT_EQ(infoText(QStringLiteral("ORVA Riradi Dezuro"), QStringLiteral("ORVA"), QLatin1String(orva::kVersion)),
              QStringLiteral(R"(<OMTInfo ProductName="ORVA Riradi Dezuro" Manufacturer="ORVA" Version="%1" />)")
                  .arg(QLatin1String(orva::kVersion)));
    // The values hold %1 and %2 themselves, which chained arg() calls would replace; they must
    // come through as plain text.
    EXPECT_EQ(infoText(QStringLiteral(R"(Cats & "Dogs")"), QStringLiteral("<It's %2>"), QStringLiteral("%1")),
              QStringLiteral(R"(<OMTInfo ProductName="Cats &amp; &quot;Dogs&quot;" )"
                             R"(Manufacturer="&lt;It&#39;s %2&gt;" Version="%1" />)"));
    EXPECT_TRUE(infoText({}, {}, {}).isEmpty());
}

TEST(OmtSourceName, BuildsAndSplitsNames)
{
    EXPECT_EQ(omtSourceName(QStringLiteral("PC"), QStringLiteral("  Screen 1 ")), QStringLiteral("PC (Screen 1)"));
    // A 70-unit name is cut to 58 to fit 63; this cut ends in a space, which goes too.
    const QString longName = QString(57, QLatin1Char('a')) + QLatin1Char(' ') + QString(12, QLatin1Char('b'));
    EXPECT_EQ(omtSourceName(QStringLiteral("PC"), longName),
              QStringLiteral("PC (") + QString(57, QLatin1Char('a')) + QLatin1Char(')'));
    // "PC (" and ")" take 5 units, leaving 58 for the name: 5 + 58 = 63.
    EXPECT_EQ(omtSourceName(QStringLiteral("PC"), QString(70, QLatin1Char('n'))).size(), 63);
    const QString longMachine(70, QLatin1Char('M'));
    // The machine alone is over 63 units, so nothing is cut and the result has 74.
    EXPECT_EQ(omtSourceName(longMachine, QStringLiteral("x")), longMachine + QStringLiteral(" (x)"));

    QString machine;
    QString name;
    // The name runs from the first " (" to the last ")", so inner brackets stay in it.
    ASSERT_TRUE(splitSourceName(QStringLiteral("PC (Screen (2))"), &machine, &name));
    EXPECT_EQ(machine, QStringLiteral("PC"));
    EXPECT_EQ(name, QStringLiteral("Screen (2)"));
    EXPECT_FALSE(splitSourceName(QStringLiteral("(Screen)"), &machine, &name));
    EXPECT_FALSE(splitSourceName(QStringLiteral("PC (Screen"), &machine, &name));
}
