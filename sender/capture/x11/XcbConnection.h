#pragma once

#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace orva::sender::x11 {

// Replies and other blocks xcb hands over are freed with free().
struct XcbFree
{
    void operator()(void *block) const { std::free(block); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// One connection to the X server named by DISPLAY. Not shared between threads: the
// lists and the capture each open their own, so a slow grab never blocks the GUI.
class XcbConnection
{
public:
    // Null with the reason in *error when no X server answers.
    static std::unique_ptr<XcbConnection> open(QString *error);
    ~XcbConnection();

    XcbConnection(const XcbConnection &) = delete;
    XcbConnection &operator=(const XcbConnection &) = delete;

    xcb_connection_t *get() const { return m_connection; }
    // The screen DISPLAY names (":0.1" is screen 1).
    int defaultScreen() const { return m_defaultScreen; }
    int screenCount() const;
    // Null when `number` is out of range.
    xcb_screen_t *screen(int number) const;
    // XCB_ATOM_NONE when the server cannot make it.
    xcb_atom_t atom(const char *name) const;
    bool hasExtension(xcb_extension_t *extension) const;

private:
    XcbConnection(xcb_connection_t *connection, int defaultScreen);

    xcb_connection_t *m_connection = nullptr;
    int m_defaultScreen = 0;
};

} // namespace orva::sender::x11
