#include "sender/capture/x11/X11WindowList.h"

#include "sender/capture/x11/TextProperty.h"

#include <vector>

namespace orva::sender::x11 {

namespace {

// Generous bound on what one property may cost us: a hostile client cannot make the list
// read megabytes per window (the lengths are in 32-bit units).
constexpr uint32_t kMaxClientListWords = 65536;
constexpr uint32_t kMaxTitleWords = 1024;

struct TextTypes
{
    xcb_atom_t utf8String;
    xcb_atom_t compoundText;
};

// A title as the property's type says it is encoded.
QString titleFrom(const xcb_get_property_reply_t *reply, const TextTypes &types)
{
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return {};
    const QByteArrayView bytes(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
    TextEncoding encoding = TextEncoding::Local;
    if (reply->type == types.utf8String)
        encoding = TextEncoding::Utf8;
    else if (reply->type == XCB_ATOM_STRING)
        encoding = TextEncoding::Latin1;
    else if (reply->type == types.compoundText)
        encoding = TextEncoding::CompoundText;
    return decodeTextProperty(encoding, bytes);
}

} // namespace

QString windowTitle(const XcbConnection &connection, xcb_window_t window)
{
    xcb_connection_t *c = connection.get();
    const xcb_atom_t utf8String = connection.atom("UTF8_STRING");
    const TextTypes types{utf8String, connection.atom("COMPOUND_TEXT")};
    const auto netName = xcb_get_property(c, 0, window, connection.atom("_NET_WM_NAME"), utf8String, 0, kMaxTitleWords);
    const auto oldName = xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTitleWords);
    XcbReply<xcb_get_property_reply_t> net(xcb_get_property_reply(c, netName, nullptr));
    XcbReply<xcb_get_property_reply_t> old(xcb_get_property_reply(c, oldName, nullptr));
    const QString title = titleFrom(net.get(), types);
    return title.isEmpty() ? titleFrom(old.get(), types) : title;
}

QList<ClientWindow> clientWindows(const XcbConnection &connection)
{
    xcb_connection_t *c = connection.get();
    const xcb_atom_t clientList = connection.atom("_NET_CLIENT_LIST");
    const xcb_atom_t wmName = connection.atom("_NET_WM_NAME");
    const xcb_atom_t utf8String = connection.atom("UTF8_STRING");
    const TextTypes types{utf8String, connection.atom("COMPOUND_TEXT")};
    QList<ClientWindow> windows;
    if (clientList == XCB_ATOM_NONE)
        return windows;

    for (int number = 0; number < connection.screenCount(); ++number) {
        const xcb_window_t root = connection.screen(number)->root;
        XcbReply<xcb_get_property_reply_t> list(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, kMaxClientListWords),
                                   nullptr));
        if (!list || list->format != 32 || list->type != XCB_ATOM_WINDOW)
            continue;
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_window_t));

        // Ask for every title first and read the answers after: one round trip, not two
        // per window.
        std::vector<xcb_get_property_cookie_t> netNames, oldNames;
        netNames.reserve(size_t(count));
        oldNames.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            netNames.push_back(xcb_get_property(c, 0, ids[i], wmName, utf8String, 0, kMaxTitleWords));
            oldNames.push_back(
                xcb_get_property(c, 0, ids[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTitleWords));
        }
        for (int i = 0; i < count; ++i) {
            XcbReply<xcb_get_property_reply_t> net(xcb_get_property_reply(c, netNames[size_t(i)], nullptr));
            XcbReply<xcb_get_property_reply_t> old(xcb_get_property_reply(c, oldNames[size_t(i)], nullptr));
            if (!net && !old)
                continue; // gone between the list and the question
            QString title = titleFrom(net.get(), types);
            if (title.isEmpty())
                title = titleFrom(old.get(), types);
            windows.append(ClientWindow{ids[i], number, title});
        }
    }
    return windows;
}

} // namespace orva::sender::x11
