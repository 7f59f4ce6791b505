/*
 * Turns Present's completion events into a Qt signal for each one received. Each request brings
 * one event, so the object keeps itself going: the constructor asks for the first vblank, and
 * handling an event asks for the next before emitting the signal. A socket notifier drives this
 * from the Qt event loop, so that loop has to run for signals to arrive.
 */
#include "bench/sender/X11Vblanks.h"

#include <xcb/present.h>

#include <cstdlib>

std::unique_ptr<X11Vblanks> X11Vblanks::start(xcb_window_t window, QString *error)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // Even a failed connection object has to be released.
        xcb_disconnect(connection);
        *error = QStringLiteral("no X display");
        return nullptr;
    }
    const xcb_query_extension_reply_t *present = xcb_get_extension_data(connection, &xcb_present_id);
    if (!present || !present->present) {
        xcb_disconnect(connection);
        *error = QStringLiteral("the X server has no Present");
        return nullptr;
    }
    std::unique_ptr<X11Vblanks> vblanks(new X11Vblanks(connection, window));
    // Set after the constructor has made its first request, yet in time: events are handled later,
    // from the event loop.
    vblanks->m_present = present->major_opcode;
    return vblanks;
}

X11Vblanks::X11Vblanks(xcb_connection_t *connection, xcb_window_t window)
    : m_connection(connection)
    , m_window(window)
{
    free(xcb_present_query_version_reply(connection,
                                         xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION,
                                                                   XCB_PRESENT_MINOR_VERSION),
                                         nullptr));
    m_eventId = xcb_generate_id(connection);
    xcb_present_select_input(connection, m_eventId, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Vblanks::onReadable);
    // Target 0 has passed already, so divisor 1 makes this the next vblank, whatever its number.
    ask(0, 1);
}

X11Vblanks::~X11Vblanks()
{
    // The notifier goes first, while the descriptor it watches is still open.
    m_notifier.reset();
    xcb_disconnect(m_connection);
}

void X11Vblanks::ask(quint64 targetMsc, quint64 divisor)
{
    xcb_present_notify_msc(m_connection, m_window, 0, targetMsc, divisor, 0);
    xcb_flush(m_connection);
}

void X11Vblanks::onReadable()
{
    // Drains the queue, since one wake-up can stand for several events and those already read by
    // xcb would not wake the notifier again.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        // The mask drops the bit that marks events sent by clients. Extensions share the generic
        // type, so the opcode is compared too.
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == m_present
            && generic->event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
            const auto *complete = reinterpret_cast<const xcb_present_complete_notify_event_t *>(event);
            // Ask for the next one first, so painting this one cannot make it late.
            ask(complete->msc + 1, 0);
            emit vblank(complete->msc);
        }
        std::free(event);
    }
}
