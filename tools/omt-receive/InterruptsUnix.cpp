/*
 * Turns SIGINT and SIGTERM into a call on the event loop: the handler writes a byte to a pipe,
 * whose read end wakes a notifier that runs the callback.
 */
#include "tools/omt-receive/Interrupts.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace vamu::omt::receive {

namespace {

int s_interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop picks the byte up.
    [[maybe_unused]] const ssize_t written = ::write(s_interruptPipe[1], &byte, 1);
}

} // namespace

bool finishOnInterrupt(QObject *context, std::function<void()> finish)
{
    if (::pipe(s_interruptPipe) != 0) {
        std::perror("omt-receive: pipe");
        return false;
    }
    auto *interruptNotifier = new QSocketNotifier(s_interruptPipe[0], QSocketNotifier::Read, context);
    QObject::connect(interruptNotifier, &QSocketNotifier::activated, context, [finish = std::move(finish)] {
        char byte;
        // Takes one byte per wake-up; left unread, it would fire the notifier again and again.
        [[maybe_unused]] const ssize_t read = ::read(s_interruptPipe[0], &byte, 1);
        finish();
    });
    // Installed last, so the handler finds the pipe already open.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    return true;
}

} // namespace vamu::omt::receive
