#include "sender/capture/x11/RandrMonitors.h"

#include <xcb/randr.h>

#include <vector>

namespace orva::sender::x11 {

namespace {

bool hasRandr15(const XcbConnection &connection)
{
    if (!connection.hasExtension(&xcb_randr_id))
        return false;
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
}

} // namespace

std::optional<QList<RandrMonitor>> randrMonitors(const XcbConnection &connection, xcb_window_t root)
{
    if (!hasRandr15(connection))
        return std::nullopt;
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply)
        return std::nullopt;
    QList<RandrMonitor> monitors;
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t *info = it.data;
        monitors.append(RandrMonitor{QString(), QRect(info->x, info->y, info->width, info->height)});
        names.push_back(xcb_get_atom_name(c, info->name));
    }
    // All names asked for first: one round trip.
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, names[size_t(i)], nullptr));
        if (name)
            monitors[i].name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                 xcb_get_atom_name_name_length(name.get()));
    }
    return monitors;
}

int activeCrtcCount(const XcbConnection &connection, xcb_window_t root)
{
    if (!connection.hasExtension(&xcb_randr_id))
        return 0;
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources)
        return 0;
    const xcb_randr_crtc_t *crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp));
    int active = 0;
    for (const auto &cookie : cookies) {
        XcbReply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(c, cookie, nullptr));
        if (info && info->mode != XCB_NONE)
            ++active;
    }
    return active;
}

QRect rootRect(const XcbConnection &connection, xcb_window_t root)
{
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!geometry)
        return {};
    return QRect(0, 0, geometry->width, geometry->height);
}

RandrChanges::RandrChanges(const XcbConnection &connection, xcb_window_t root)
    : m_root(root)
{
    // A monitor set or deleted is told only as a ConfigureNotify of the root window.
    const uint32_t structure[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(connection.get(), root, XCB_CW_EVENT_MASK, structure);
    if (!connection.hasExtension(&xcb_randr_id))
        return;
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!version)
        return;
    const uint16_t mask = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE
                          | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY;
    XcbReply<xcb_generic_error_t> error(xcb_request_check(c, xcb_randr_select_input_checked(c, root, mask)));
    if (!error)
        m_firstEvent = xcb_get_extension_data(c, &xcb_randr_id)->first_event;
}

bool RandrChanges::take(const xcb_generic_event_t *event) const
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CONFIGURE_NOTIFY)
        return reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == m_root;
    if (!m_firstEvent)
        return false;
    return type == m_firstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_firstEvent + XCB_RANDR_NOTIFY;
}

} // namespace orva::sender::x11
