/*
 * Pins how the sender's option texts become values, and what each helper gives for text it cannot
 * use: the port falls back to a default range, while the quit time and the bind address come back
 * empty. The parser cases check that the registered options are recognised and others refused. The
 * last test covers putting a name option back into an argument list that has lost it.
 */
#include "sender/shell/CommandLine.h"

#include <QCommandLineParser>
#include <gtest/gtest.h>

using namespace orva::sender;

TEST(CommandLine, PortOptionRule)
{
    // A usable port becomes a range of one, 7000 to 7000; zero, negative, fractional, empty or
    // non-numeric text gives 6400 to 6600.
    const struct
    {
        const char *value;
        int lowest, highest;
    } cases[] = {{"7000", 7000, 7000}, {"1", 1, 1},      {"0", 6400, 6600},   {"-5", 6400, 6600},
                 {"x", 6400, 6600},    {"", 6400, 6600}, {"70.5", 6400, 6600}};
    for (const auto &c : cases) {
        const PortRange range = portRangeFromOption(QString::fromLatin1(c.value));
        EXPECT_EQ(range.lowest, c.lowest) << c.value;
        EXPECT_EQ(range.highest, c.highest) << c.value;
    }
}

TEST(CommandLine, QuitAfterIsTruncatedToMilliseconds)
{
    EXPECT_EQ(quitAfterMilliseconds(QStringLiteral("2.5")), 2500);
    EXPECT_EQ(quitAfterMilliseconds(QStringLiteral("0")), 0);
    // 0.0019 s is 1.9 ms: truncation gives 1 where rounding would give 2.
    EXPECT_EQ(quitAfterMilliseconds(QStringLiteral("0.0019")), 1);
    EXPECT_EQ(quitAfterMilliseconds(QStringLiteral("3")), 3000);
    // Zero is a valid time, so refused text must be told apart from it by nullopt.
    EXPECT_EQ(quitAfterMilliseconds(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(quitAfterMilliseconds(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(quitAfterMilliseconds(QStringLiteral("inf")), std::nullopt);
}

TEST(CommandLine, ParsesValuesAndRejectsUnknownOptions)
{
    QCommandLineParser parser;
    addSenderOptions(parser);
    // parse() reports failure through its result, where process() would end the test program. The
    // first entry is the program name and is not read as an option.
    ASSERT_TRUE(parser.parse({"orva", "--port", "7000", "--start", "--bind", "127.0.0.1", "--quit-after", "2.5"}));
    EXPECT_EQ(parser.value(QLatin1String(option::kPort)), QStringLiteral("7000"));
    EXPECT_TRUE(parser.isSet(QLatin1String(option::kStart)));
    EXPECT_FALSE(parser.isSet(QLatin1String(option::kNoLink)));
    EXPECT_EQ(parser.value(QLatin1String(option::kBind)), QStringLiteral("127.0.0.1"));

    QCommandLineParser strict;
    addSenderOptions(strict);
    EXPECT_FALSE(strict.parse({"orva", "--bogus"}));
    EXPECT_EQ(strict.errorText(), QStringLiteral("Unknown option 'bogus'."));
}

TEST(CommandLine, BindTakesOnlyAnAddress)
{
    EXPECT_EQ(bindAddressFromOption(QStringLiteral("127.0.0.1")), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(bindAddressFromOption(QStringLiteral("::1")), QHostAddress(QHostAddress::LocalHostIPv6));
    // Anything else would have listened on every interface: the opposite of what was asked.
    for (const char *bad : {"not-an-address", "999.1.1.1", "", "127.0.0.1:6400", "localhost"})
        EXPECT_EQ(bindAddressFromOption(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(invalidOptionValueText(option::kBind, QStringLiteral("999.1.1.1")),
              QStringLiteral("Invalid value for option 'bind': 999.1.1.1"));
}

// The application object takes --name for the X11 class name; the parser must still see it.
TEST(CommandLine, NameOptionComesBackFromTheArgumentVector)
{
    // The name and its value are missing from the second list; they return at the end as one
    // argument, so the space in "Lab 2" cannot split it.
    const QStringList original{"orva", "--start", "--name", "Lab 2", "--fps", "60"};
    const QStringList remaining{"orva", "--start", "--fps", "60"};
    EXPECT_EQ(withNameOption(remaining, original), (QStringList{"orva", "--start", "--fps", "60", "--name=Lab 2"}));
    EXPECT_EQ(withNameOption({"orva"}, {"orva", "--name=Hall"}), (QStringList{"orva", "--name=Hall"}));
    // Left alone: a name the parser sees already, one after "--", none at all.
    EXPECT_EQ(withNameOption(original, original), original);
    // After "--" everything is positional, so this "--name" is not an option.
    EXPECT_EQ(withNameOption({"orva"}, {"orva", "--", "--name", "x"}), QStringList{"orva"});
    // A trailing "--name" has no value to bring back.
    EXPECT_EQ(withNameOption({"orva"}, {"orva", "--name"}), QStringList{"orva"});
}
