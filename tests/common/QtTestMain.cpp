#include <QApplication>
#include <gtest/gtest.h>

// Tests that need an event loop, timers, images or widgets run inside a real application
// object; the offscreen platform keeps them independent of any display.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
