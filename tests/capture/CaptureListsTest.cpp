#include "sender/capture/CaptureLists.h"
#include "sender/capture/WindowTitles.h"
#include "tests/capture/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orva::sender;
using orva::testing::TestWindow;

TEST(WindowTitles, PlaceholdersAndBlanksAreLeftOut)
{
    struct Case
    {
        const char *title;
        bool listed;
    };
    const Case cases[] = {
        {"Window 0x1A2B", false},
        {"  Window 0xdeadbeef  ", false},
        {"", false},
        {" \t ", false},
        {"Window 0x1A2B - Editor", true},
        {"Window 0x", true},
        {"window 0x1a2b", true},
        {"Window 0x1G", true},
        {"터미널", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isListedWindowTitle(QString::fromUtf8(c.title)), c.listed) << c.title;
}

class CaptureListsOnX : public testing::Test
{
protected:
    void SetUp() override
    {
        connection = x11::XcbConnection::open(nullptr);
        ASSERT_TRUE(connection);
    }
    std::unique_ptr<x11::XcbConnection> connection;
};

TEST_F(CaptureListsOnX, TwoScreensInOrderWithDevicePixelSizes)
{
    const QList<DisplayInfo> displays = listDisplays();
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays[0].index, 0);
    EXPECT_EQ(displays[0].size, QSize(1920, 1080));
    EXPECT_EQ(displays[1].index, 1);
    EXPECT_EQ(displays[1].size, QSize(1280, 720));
    EXPECT_FALSE(displays[0].name.isEmpty());
}

TEST_F(CaptureListsOnX, WindowsWithoutPlaceholderOrBlankTitles)
{
    const QImage picture = orva::testing::patternPicture(64, 48);
    TestWindow placeholder(*connection, QStringLiteral("Window 0x1A2B"), picture);
    TestWindow blank(*connection, QStringLiteral("   "), picture);
    TestWindow editor(*connection, QStringLiteral("Window 0x1A2B - Editor"), picture);
    TestWindow korean(*connection, QStringLiteral("메모장 — 문서"), picture);
    TestWindow old(*connection, QStringLiteral("xterm"), picture, QPoint(), TestWindow::TitleKind::WmNameOnly);
    for (const TestWindow *window : {&placeholder, &blank, &editor, &korean, &old})
        ASSERT_TRUE(window->waitUntilManaged());

    QStringList titles;
    for (const WindowInfo &window : listWindows()) {
        titles << window.title;
        EXPECT_TRUE(window.applicationName.isEmpty());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Window 0x1A2B - Editor"), QStringLiteral("메모장 — 문서"),
                                   QStringLiteral("xterm")}));
}
