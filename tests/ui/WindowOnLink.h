/*
 * Shows a real sender window on the fixture's link, so a test can drive the pairing panel and read
 * its labels. A test calls openWindow() when it is ready; until then each pointer is null. The
 * window owns the widgets, so the raw pointers are valid only until TearDown() destroys it.
 */
#pragma once

#include "tests/link/LinkFixture.h"
#include "tests/link/LinkTestSupport.h"

#include "sender/ui/SenderWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The main window on a core and a link against the development service, with the link
// panel's widgets found by their object names.
class WindowOnLink : public LinkFixture
{
protected:
    void openWindow()
    {
        makeLink();
        // Both capture lists are empty, so the window does not depend on the displays or windows
        // of the test machine.
        window = std::make_unique<orva::sender::SenderWindow>(
            core.get(), orva::sender::CaptureTargetLists{[] { return QList<orva::sender::DisplayInfo>(); },
                                                         [] { return QList<orva::sender::WindowInfo>(); }});
        window->setLink(link.get());
        window->show();
        // The panel is reached as the PIN field's grandparent, so this depends on the layout's
        // nesting.
        panel = window->findChild<QWidget *>(QStringLiteral("devicePin"))->parentWidget()->parentWidget();
        pin = window->findChild<QLineEdit *>(QStringLiteral("devicePin"));
        pairButton = window->findChild<QPushButton *>(QStringLiteral("pairButton"));
        forgetButton = window->findChild<QPushButton *>(QStringLiteral("forgetButton"));
        linkState = window->findChild<QLabel *>(QStringLiteral("linkState"));
        // These labels have no object names of their own: style name and colour tell them apart,
        // and the last match wins.
        for (QLabel *label : panel->findChildren<QLabel *>()) {
            if (label->objectName() == QLatin1String("dim"))
                hint = label;
            else if (label->styleSheet().contains(QLatin1String("#f0a33a")))
                error = label;
        }
        banner = window->findChild<QLabel *>(QStringLiteral("orvaBanner"));
    }

    void TearDown() override
    {
        window.reset(); // before the link it shows
        LinkFixture::TearDown();
    }

    std::unique_ptr<orva::sender::SenderWindow> window;
    QWidget *panel = nullptr;
    QLineEdit *pin = nullptr;
    QPushButton *pairButton = nullptr;
    QPushButton *forgetButton = nullptr;
    QLabel *linkState = nullptr;
    QLabel *hint = nullptr;
    QLabel *error = nullptr;
    QLabel *banner = nullptr;
};
