/*
 * Checks which screens and windows are offered for capture and how their titles are read. The
 * title functions are tested on tables of strings; the listing is tested on a live X server, where
 * the fixture's connection makes windows and listDisplays and listWindows have to report them.
 * That server needs two X screens, 1920x1080 and 1280x720, a window manager, and no other titled
 * windows, since one test compares the whole list.
 */
#include "sender/capture/CaptureLists.h"
#include "sender/capture/WindowTitles.h"
#include "sender/capture/x11/TextProperty.h"
#include "tests/capture/TestWindow.h"

#include <QTest>
#include <QWidget>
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
    // A placeholder is, once trimmed, exactly "Window 0x" and at least one hex digit of either
    // case. No digits, a G among them, a small w or more text after them make it a real title.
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

// Titles of older X programs as they set them, each a run of character sets.
TEST(WindowTitles, CompoundTextIsDecodedSetBySet)
{
    struct Case
    {
        QByteArray bytes;
        const char *text;
    };
    // An escape sequence picks the set for the bytes after it, either those below 0x80 or those
    // above. So the space between the two Korean words stays ASCII while the pairs around it are
    // read as Korean. An extended segment gives its length in two bytes with the top bit set: 0x80
    // 0x8b means 11 bytes, the set's name with its end mark (7) and two characters of two bytes.
    // Some literals are split because a letter or digit after a hex escape would be read as part
    // of it.
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"caf\xe9", "café"}, // Latin-1 in the right half from the start
        {"\x1b$(BF|K\\8l$NJ8=q\x1b(B.txt", "日本語の文書.txt"},
        {"\x1b$)C\xc7\xd1\xb1\xb9\xbe\xee \xc7\xd1\xb1\xb9\xbe\xee", "한국어 한국어"},
        {"\x1b$)A\xd6\xd0\xce\xc4", "中文"},
        {"\x1b-B\xa3\xf3"
         "d\xbc",
         "Łódź"},
        {"\x1b)I\xb1\xb2", "ｱｲ"},
        {"\x1b%G\xf0\x9f\x98\x80 ok\x1b%@!", "😀 ok!"},
        {"\x9b"
         "1]left\x9b]",
         "left"}, // direction marks show nothing
        // Broken input: each broken piece is one replacement character, the rest stays.
        {"\x1b$)C\xc7", "\xef\xbf\xbd"},
        {"a\x1bxb", "a\xef\xbf\xbdxb"},
        {"\x1b$(Z!!ok", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\x1b%/1\x80\x8b"
         "big5-0\x02\xa4\xa4\xa4\xe5",
         "中文"},
        {"\x1b%/1\x80\x90"
         "cut",
         "\xef\xbf\xbd"},
        // A title that ends inside an extended segment: what is there is read, never more.
        {"\x1b%/1\x80\x8b"
         "big5-0\x02\xa4\xa4\xa4",
         "中\xef\xbf\xbd"},
        {"a\x1b%/1\x80", "a\xef\xbf\xbd"},
        {"a\x1b%/1", "a\xef\xbf\xbd"},
        {"a\x1b%/", "a\xef\xbf\xbd%/"},
        {"\x1b$(Z!", "\xef\xbf\xbd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(x11::decodeCompoundText(c.bytes), QString::fromUtf8(c.text)) << c.bytes.toHex().constData();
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
    // Stops here on another count, since the lines below index both entries.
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
    // Waits for the unlisted windows too: otherwise they could be missing from the list only
    // because they were not up yet.
    for (const TestWindow *window : {&placeholder, &blank, &editor, &korean, &old})
        ASSERT_TRUE(window->waitUntilManaged());

    QStringList titles;
    for (const WindowInfo &window : listWindows()) {
        titles << window.title;
        EXPECT_TRUE(window.applicationName.isEmpty());
    }
    // Compares the order as well, which here is the order in which the windows were made.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Window 0x1A2B - Editor"), QStringLiteral("메모장 — 문서"),
                                   QStringLiteral("xterm")}));
}

// An old program's COMPOUND_TEXT title reads as the task bar shows it; the program's own
// windows are no target.
TEST_F(CaptureListsOnX, CompoundTextTitlesDecodedAndOwnWindowsLeftOut)
{
    const QImage picture = orva::testing::patternPicture(64, 48);
    TestWindow old(*connection, QStringLiteral("placeholder"), picture, QPoint(), TestWindow::TitleKind::WmNameOnly);
    const QByteArray compound("\x1b$(BF|K\\8l$NJ8=q\x1b(B.txt");
    // Replaces the title given above. The property's type marks the bytes as compound text, and
    // format 8 makes the length a count of bytes.
    xcb_change_property(connection->get(), XCB_PROP_MODE_REPLACE, old.id(), XCB_ATOM_WM_NAME,
                        connection->atom("COMPOUND_TEXT"), 8, uint32_t(compound.size()), compound.constData());
    // xcb only queues requests, so without the flush the server might not have the new title yet.
    xcb_flush(connection->get());
    QWidget own;
    own.setWindowTitle(QStringLiteral("ORVA 화면 보내기"));
    own.resize(200, 100);
    own.show();
    // The window has to be on the screen before its absence from the list means anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    ASSERT_TRUE(old.waitUntilManaged());

    QStringList titles;
    // The new title may take a moment to show, so the list is read again until it does. Each try
    // starts from an empty list, and the last one is used for the check below and for the failure
    // message.
    ASSERT_TRUE(QTest::qWaitFor([&titles] {
        titles.clear();
        for (const WindowInfo &window : listWindows())
            titles << window.title;
        return titles.contains(QStringLiteral("日本語の文書.txt"));
    })) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("ORVA 화면 보내기")));
}
