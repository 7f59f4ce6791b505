/*
 * Pins the text rules for DNS-SD names in both directions: building the full names to register,
 * and getting the readable label back out of received ones. Labels are cut at the type and domain
 * suffix and then unescaped, so several tests check the helpers together. The last test fixes the
 * wording of the failure texts.
 */
#include "vamu/platform/dnssd/ServiceNames.h"

#include <gtest/gtest.h>

using namespace vamu::platform::dnssd;

namespace {

const QString kType = QStringLiteral("_omt._tcp");

TEST(ServiceNames, InstanceNameDropsDotsAndAddsTheTypeAndDomain)
{
    // Dots are dropped here, not escaped, while spaces and parentheses stay as they are.
    EXPECT_EQ(serviceInstanceName(QStringLiteral("A.B (x)"), kType), QStringLiteral("AB (x)._omt._tcp.local"));
    EXPECT_EQ(serviceInstanceName(QStringLiteral("STUDIO-PC (Main screen)"), kType),
              QStringLiteral("STUDIO-PC (Main screen)._omt._tcp.local"));
    EXPECT_EQ(serviceInstanceName(QStringLiteral("스튜디오.PC"), kType), QStringLiteral("스튜디오PC._omt._tcp.local"));
}

TEST(ServiceNames, HostNameIsTheComputersOrLocalhost)
{
    EXPECT_EQ(registrationHostName("STUDIO-PC"), QStringLiteral("STUDIO-PC.local"));
    EXPECT_EQ(registrationHostName(QByteArray()), QStringLiteral("localhost.local"));
}

TEST(ServiceNames, LabelsOfReceivedNames)
{
    // Escaped bytes are three decimal digits: \032 is 32, a space. \236\138\164 are the three
    // UTF-8 bytes of one Korean syllable, so bytes must be gathered before decoding. In
    // "Trailing\.._omt" the first dot is escaped and belongs to the label; the second begins the
    // suffix.
    const struct
    {
        const char *fullName;
        const char *label;
    } cases[] = {
        {"My\\.Source._omt._tcp.local", "My.Source"},
        {"Cam\\032A._omt._tcp.local", "Cam A"},
        {"Back\\\\slash._omt._tcp.local", "Back\\slash"},
        {"\\236\\138\\164\\237\\138\\156._omt._tcp.local", "스튜"}, // UTF-8 bytes written out
        {"Trailing\\.._omt._tcp.local", "Trailing."},
        // the suffix must follow at least one character, and must be there at all
        {"._omt._tcp.local", ""},
        {"Other._http._tcp.local", ""},
        // the last occurrence counts
        {"A._omt._tcp.local._omt._tcp.local", "A._omt._tcp.local"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(instanceLabelOf(QString::fromUtf8(c.fullName), kType), QString::fromUtf8(c.label)) << c.fullName;
}

TEST(ServiceNames, UnescapingKeepsWhatIsNoEscape)
{
    // A backslash with nothing after it stays. One followed by fewer than three digits goes, and
    // the characters after it are kept.
    EXPECT_EQ(unescapeInstanceLabel(QStringLiteral("end\\")), QStringLiteral("end\\"));
    EXPECT_EQ(unescapeInstanceLabel(QStringLiteral("\\12x")), QStringLiteral("12x"));
    EXPECT_EQ(unescapeInstanceLabel(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(ServiceNames, EscapingIsUndoneByUnescaping)
{
    for (const QString &name :
         {QStringLiteral("My.Source"), QStringLiteral("a\\b.c"), QStringLiteral("Cam A"), QStringLiteral("화면 1.2")}) {
        const QString escaped = escapeInstanceLabel(name);
        EXPECT_EQ(unescapeInstanceLabel(escaped), name);
        EXPECT_EQ(instanceLabelOf(escaped + QStringLiteral("._omt._tcp.local"), kType), name);
    }
    // The round trip above would also hold if both functions changed nothing, so the exact escaped
    // form is checked once.
    EXPECT_EQ(escapeInstanceLabel(QStringLiteral("a\\b.c")), QStringLiteral("a\\\\b\\.c"));
}

TEST(ServiceNames, FailureTextsCarryTheCode)
{
    EXPECT_EQ(registerErrorText(9002), QStringLiteral("DnsServiceRegister error 9002"));
    EXPECT_EQ(registerRefusedText(87), QStringLiteral("DnsServiceRegister failed (87)"));
    EXPECT_EQ(browseErrorText(1460), QStringLiteral("DNS-SD browse error 1460"));
    EXPECT_EQ(browseRequestFailedText(87), QStringLiteral("DnsServiceBrowse failed (87)"));
}

} // namespace
