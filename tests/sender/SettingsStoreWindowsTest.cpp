/*
 * Saves settings through SettingsStore into the Windows registry and reads them back with a second
 * store and with the registry API. PrivateRegistryKey must come first in the test, because default
 * stores take their place from the application's names, and must outlive the stores, because its
 * destructor removes the key.
 */
#include "sender/core/SenderSettings.h"
#include "sender/core/SettingsStore.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <gtest/gtest.h>

#include <windows.h>

using namespace orva::sender;

namespace {

// The program's names for this test only, so that it never reaches a user's own settings; the
// key goes when the test ends.
class PrivateRegistryKey
{
public:
    // The initializers pick up the current names before the body replaces them. The random 64-bit
    // number keeps runs at the same time from sharing a key.
    PrivateRegistryKey()
        : m_organization(QCoreApplication::organizationName())
        , m_application(QCoreApplication::applicationName())
        , m_testOrganization(QStringLiteral("ORVA-test-%1").arg(QRandomGenerator::global()->generate64(), 0, 16))
    {
        QCoreApplication::setOrganizationName(m_testOrganization);
        QCoreApplication::setApplicationName(QStringLiteral("RiradiDezuro"));
    }
    ~PrivateRegistryKey()
    {
        // Works from the full path, not the application's names, and removes the organization's
        // key with everything below it.
        QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat).remove(m_testOrganization);
        QCoreApplication::setOrganizationName(m_organization);
        QCoreApplication::setApplicationName(m_application);
    }

    std::wstring subKey() const
    {
        return (QStringLiteral("Software\\") + m_testOrganization + "\\RiradiDezuro").toStdWString();
    }

private:
    QString m_organization;
    QString m_application;
    QString m_testOrganization;
};

// The size is counted in bytes, not characters. A missing value, one of another type or a text
// over 255 characters gives an empty string, as the buffer also holds the closing zero.
std::wstring registryString(const std::wstring &subKey, const wchar_t *value)
{
    wchar_t text[256] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return {};
    return text;
}

} // namespace

TEST(SettingsStore, TheUsersRegistryKeyRoundTrip)
{
    PrivateRegistryKey key;
    EXPECT_EQ(SettingsStore::userFilePath(), QSettings().fileName());
    EXPECT_TRUE(SettingsStore::userFilePath().endsWith(QStringLiteral("HKEY_CURRENT_USER\\Software\\")
                                                       + QCoreApplication::organizationName() + "\\RiradiDezuro"))
        << SettingsStore::userFilePath().toStdString();

    SenderSettings s;
    s.target = targetFromString(QStringLiteral("region:1:-20,50,640,360"));
    s.name = QStringLiteral("무대 왼쪽");
    s.fps = 60;
    s.audio = true;
    s.language = QStringLiteral("ko");
    {
        // This store is gone before the second one is opened, so the values have to come from the
        // registry.
        SettingsStore store;
        EXPECT_TRUE(store.refusal().isEmpty());
        EXPECT_EQ(store.format(), QSettings::NativeFormat);
        saveSenderSettings(s, store);
        store.sync();
        EXPECT_TRUE(settingsStoreProblem(store, SettingsAccess::Write).isEmpty());
    }
    // In the registry itself, where the system's own tools show it.
    EXPECT_EQ(registryString(key.subKey(), L"name"), s.name.toStdWString());

    SettingsStore reopened;
    const SenderSettings back = loadSenderSettings(reopened);
    EXPECT_EQ(targetToString(back.target), QStringLiteral("region:1:-20,50,640,360"));
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.fps, 60);
    EXPECT_TRUE(back.audio);
    EXPECT_EQ(back.language, s.language);
    EXPECT_TRUE(settingsStoreProblem(reopened, SettingsAccess::Read).isEmpty());
}
