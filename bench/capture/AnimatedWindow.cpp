// A full-screen window whose picture changes every frame (a bar sweeping across it), as
// a busy screen for the capture benchmark. Usage: capture-animated-window FPS SECONDS
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const int fps = argc > 1 ? std::atoi(argv[1]) : 60;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for rather
    // than testing the pointer.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint16_t width = screen->width_in_pixels;
    const uint16_t height = screen->height_in_pixels;
    const xcb_window_t window = xcb_generate_id(c);
    // The values follow the order of their mask bits, lowest first: the background pixel, then
    // override-redirect, which keeps a window manager from moving or framing the window.
    const uint32_t values[] = {0x202830, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);

    const auto interval = std::chrono::nanoseconds(1'000'000'000 / (fps > 0 ? fps : 60));
    auto next = std::chrono::steady_clock::now();
    const long frames = long(fps) * seconds;
    for (long frame = 0; frame < frames; ++frame) {
        // The bar moves 16 pixels a frame and wraps at the screen's width: 1920 wide, frame 119 is
        // at 1904 and frame 120 at 0 again.
        const int x = int((frame * 16) % width);
        const uint32_t background[] = {0x202830};
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, background);
        const xcb_rectangle_t clear{0, 0, width, height};
        xcb_poly_fill_rectangle(c, window, gc, 1, &clear);
        // Green changes with the frame: at frame 100, 300 & 0xff is 44, giving 0xc02c40.
        const uint32_t colour[] = {uint32_t(0xc0 << 16 | ((frame * 3) & 0xff) << 8 | 0x40)};
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, colour);
        const xcb_rectangle_t bar{int16_t(x), 0, 240, height};
        xcb_poly_fill_rectangle(c, window, gc, 1, &bar);
        // Requests wait in xcb's buffer until flushed.
        xcb_flush(c);
        // Deadlines advance by a fixed step, so time spent drawing does not add up as drift.
        next += interval;
        std::this_thread::sleep_until(next);
    }
    xcb_disconnect(c);
    return 0;
}
