#include "tests/common/XvfbDisplay.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// Tests of real X11 behaviour (capture, windows, the tray) run inside an application on
// the xcb platform, connected to a private Xvfb with jwm. ORVA_TEST_XVFB_SCREENS lists
// its screens ("1920x1080x24,1280x720x24"). Where the machine cannot run it the tests
// skip, unless ORVA_REQUIRE_XVFB is set (as in CI): then that is a failure.
namespace {

class SkipAll : public testing::Environment
{
public:
    explicit SkipAll(QString reason)
        : m_reason(std::move(reason))
    {
    }
    void SetUp() override { GTEST_SKIP() << m_reason.toStdString(); }

private:
    QString m_reason;
};

bool listingOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    orva::testing::XvfbDisplay xvfb;
    QString problem;
    if (listingOnly(argc, argv)) {
        problem = QStringLiteral("listing only");
    } else if (problem = orva::testing::XvfbDisplay::unavailableReason(); problem.isEmpty()) {
        QStringList screens =
            QString::fromLocal8Bit(qgetenv("ORVA_TEST_XVFB_SCREENS")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (screens.isEmpty())
            screens << QStringLiteral("1920x1080x24");
        xvfb.start(screens, true, &problem);
    }
    if (xvfb.display().isEmpty()) {
        if (!listingOnly(argc, argv) && qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB")) {
            std::fprintf(stderr, "Xvfb is required here: %s\n", qPrintable(problem));
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        testing::AddGlobalTestEnvironment(new SkipAll(QStringLiteral("no X server: ") + problem));
    } else {
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("WAYLAND_DISPLAY");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    xvfb.stop();
    return result;
}
