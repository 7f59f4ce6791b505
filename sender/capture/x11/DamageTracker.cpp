/*
 * Keeps one rectangle, the union of the damage boxes reported since the last look, and answers
 * from it without waiting for the server. Events fed to take() widen it; takeChange() tests it,
 * then empties it together with the server's record so that both start over in step. If setup
 * fails, m_damage stays 0 and every look reports a change.
 */
#include "sender/capture/x11/DamageTracker.h"

namespace orva::sender::x11 {

DamageTracker::DamageTracker(const XcbConnection &connection, xcb_drawable_t drawable)
    : m_connection(connection)
{
    markChanged();
    if (!connection.hasExtension(&xcb_damage_id))
        return;
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    if (!version)
        return;
    m_firstEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    m_damage = xcb_generate_id(c);
    // Bounding-box reports: one event whenever the damaged box grows, with the box.
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_damage_create_checked(c, m_damage, drawable, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX)));
    if (error)
        m_damage = 0;
}

DamageTracker::~DamageTracker()
{
    if (m_damage) {
        xcb_damage_destroy(m_connection.get(), m_damage);
        xcb_flush(m_connection.get());
    }
}

bool DamageTracker::take(const xcb_generic_event_t *event)
{
    // The top bit only marks an event sent by another client; the rest is counted from the
    // extension's base number.
    if (!m_damage || (event->response_type & 0x7f) != m_firstEvent + XCB_DAMAGE_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
    if (notify->damage != m_damage)
        return false;
    m_changed |= QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
    return true;
}

bool DamageTracker::takeChange(const QRect &area)
{
    if (!m_damage)
        return true;
    if (m_changed.isEmpty())
        return false;
    // A miss clears the record too, so damage outside `area` is not kept for a later call.
    const bool hit = m_changed.intersects(area);
    m_changed = QRect();
    // Empty the server's record so the next drawing reports again.
    xcb_damage_subtract(m_connection.get(), m_damage, XCB_NONE, XCB_NONE);
    return hit;
}

} // namespace orva::sender::x11
