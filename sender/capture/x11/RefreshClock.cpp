#include "sender/capture/x11/RefreshClock.h"

#include "sender/capture/CaptureClock.h"

#include <xcb/present.h>

#include <algorithm>
#include <cstdlib>

namespace orva::sender::x11 {

namespace {

constexpr qint64 kNsPerSecond = 1'000'000'000;
// An answer this much later than its vblank means the server stopped answering.
constexpr qint64 kSilentAfterNs = kNsPerSecond;

} // namespace

RefreshClock::RefreshClock(const XcbConnection &connection, xcb_window_t window)
    : m_connection(connection)
    , m_window(window)
{
    xcb_connection_t *c = connection.get();
    if (!connection.hasExtension(&xcb_present_id))
        return;
    XcbReply<xcb_present_query_version_reply_t> version(xcb_present_query_version_reply(
        c, xcb_present_query_version(c, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION), nullptr));
    if (!version)
        return;
    m_eventId = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_present_select_input_checked(c, m_eventId, window,
                                                              XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY)));
    if (error)
        return;
    m_present = xcb_get_extension_data(c, &xcb_present_id)->major_opcode;
    askForCount(capture::monotonicNs());
}

RefreshClock::~RefreshClock()
{
    if (!m_present)
        return;
    xcb_present_select_input(m_connection.get(), m_eventId, m_window, XCB_PRESENT_EVENT_MASK_NO_EVENT);
    xcb_flush(m_connection.get());
}

void RefreshClock::ask(quint64 targetMsc, quint64 divisor, qint64 answerDueNs)
{
    xcb_present_notify_msc(m_connection.get(), m_window, ++m_serial, targetMsc, divisor, 0);
    xcb_flush(m_connection.get());
    m_answerDueNs = answerDueNs;
}

void RefreshClock::askForCount(qint64 nowNs)
{
    // The next vblank, whichever it is.
    ask(0, 1, nowNs + kSilentAfterNs);
    m_askedForCount = true;
}

bool RefreshClock::take(const xcb_generic_event_t *event)
{
    if (!m_present || (event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_present || generic->event_type != XCB_PRESENT_COMPLETE_NOTIFY)
        return false;
    const auto *complete = reinterpret_cast<const xcb_present_complete_notify_event_t *>(event);
    if (complete->event != m_eventId)
        return false;
    if (complete->kind != XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC || complete->serial != m_serial)
        return true; // an answer to an earlier question, superseded
    if (m_askedForCount) {
        // The answer to "the next vblank" may come at once with the time of asking (Xvfb's
        // made-up refresh does): only its count is good. The next one's stamp is a vblank's.
        m_askedForCount = false;
        ask(complete->msc + 1, 0, capture::monotonicNs() + kSilentAfterNs);
        return true;
    }
    learn(RefreshPhase{complete->msc, capture::fromSystemMonotonicUs(complete->ust), 0});
    // Asked again later and later, up to about a second: the phase drifts, the period sharpens.
    const qint64 periodNs = m_last->periodNs > 0 ? m_last->periodNs : kNsPerSecond / 60;
    const qint64 spanNs = qint64(m_span) * periodNs;
    ask(m_last->msc + m_span, 0, m_last->vblankNs + spanNs + kSilentAfterNs);
    m_span = quint64(std::clamp<qint64>(2 * spanNs, periodNs, kNsPerSecond) / periodNs);
    return true;
}

void RefreshClock::learn(RefreshPhase sample)
{
    if (m_first && (sample.msc <= m_first->msc || sample.vblankNs <= m_first->vblankNs))
        m_first.reset(); // the counter went back: a screen of another clock
    qint64 phaseNs = sample.vblankNs;
    if (m_first && m_last && m_last->periodNs > 0 && sample.msc > m_last->msc) {
        const qint64 expectedNs = m_last->vblankAt(sample.msc);
        const qint64 offNs = sample.vblankNs - expectedNs;
        // Far from where the known refresh puts it: the refresh changed, measure anew.
        // Near: a stamp late by the server's own delays moves the phase only a quarter.
        if (std::abs(offNs) > m_last->periodNs / 2)
            m_first = m_last;
        else
            phaseNs = expectedNs + offNs / 4;
    }
    if (!m_first) {
        m_first = sample;
        m_last = sample;
        return;
    }
    // Over the longest span there is, which the stamps' own jitter spoils least.
    const qint64 periodNs = (sample.vblankNs - m_first->vblankNs) / qint64(sample.msc - m_first->msc);
    m_last = RefreshPhase{sample.msc, phaseNs, periodNs};
}

std::optional<RefreshPhase> RefreshClock::phase(qint64 nowNs)
{
    if (!m_present)
        return std::nullopt;
    if (nowNs > m_answerDueNs) {
        // Silent: the own clock takes over until answers come again.
        m_first.reset();
        m_last.reset();
        m_span = kFirstSpan;
        askForCount(nowNs);
    }
    if (m_last && m_last->periodNs > 0)
        return m_last;
    return std::nullopt;
}

} // namespace orva::sender::x11
