/*
 * Paints a repeatable test picture in memory. A gradient covers the whole canvas first, then three
 * windows and a task bar go over it, later shapes hiding earlier ones. Everything that looks
 * random comes from hashing fixed seeds and positions, so the same size gives the same scene on
 * each run.
 */
#include "tools/vmxtool/SyntheticDesktop.h"

#include <algorithm>
#include <cmath>

namespace vmxtool {

namespace {

// Mixes the bits by shifts and wrapping unsigned multiplications, so neighbouring inputs such as
// seed counters give unrelated patterns. It keeps no state.
uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> pixels;

    void put(int x, int y, int r, int g, int b)
    {
        // Points off the canvas are dropped, so shapes may run over an edge without each caller
        // clipping them.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = static_cast<uint8_t>(std::clamp(b, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        p[3] = 255;
    }
    void fill(int x0, int y0, int w, int h, int r, int g, int b)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                put(x, y, r, g, b);
    }
};

void drawWindow(Canvas &c, int x0, int y0, int w, int h, uint32_t seed, bool photo)
{
    const int title = std::max(8, h / 16);
    c.fill(x0 + 4, y0 + 4, w, h, 40, 40, 48);                          // shadow
    c.fill(x0, y0, w, title, 52, 88, 160);                             // title bar
    c.fill(x0, y0 + title, w, h - title, 246, 246, 244);               // body
    c.fill(x0 + w - title, y0 + 2, title - 4, title - 4, 220, 80, 70); // close button
    // Title text and body text: rows of words made of 1-2 pixel strokes.
    const int glyph = std::max(6, title / 2);
    // The seed is a copy that advances once per word and once per glyph, so each gets its own
    // hash. No glyph starts within one glyph width of the right limit.
    const auto text = [&](int tx, int ty, int tw, int rows, int shade, uint32_t s) {
        for (int row = 0; row < rows; ++row) {
            int x = tx;
            const int y = ty + row * (glyph + glyph / 2);
            while (x < tx + tw - glyph) {
                // Words are 2 to 8 glyphs long. The minimum glyph size of 6 keeps the step of two
                // thirds at 4 or more, so the loop always moves on.
                const int word = 2 + static_cast<int>(hash(s++) % 7);
                for (int k = 0; k < word && x < tx + tw - glyph; ++k, x += glyph * 2 / 3) {
                    const uint32_t shape = hash(s++);
                    // A pixel needs its hash bit set and must lie in the left column or on every
                    // third row, which yields strokes instead of speckle.
                    for (int gy = 0; gy < glyph; ++gy)
                        for (int gx = 0; gx < glyph / 2; ++gx)
                            if ((shape >> ((gy * 3 + gx) % 31)) & 1 && (gx == 0 || gy % 3 == 0))
                                c.put(x + gx, y + gy, shade, shade, shade + 10);
                }
                x += glyph;
            }
        }
    };
    text(x0 + glyph, y0 + (title - glyph) / 2, w / 2, 1, 235, seed);
    const int bodyTop = y0 + title + glyph;
    int textWidth = w - 2 * glyph;
    if (photo) {
        // A smooth photo-like panel on the right half.
        const int px = x0 + w / 2, pw = w / 2 - glyph, ph = h - title - 2 * glyph;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const double fx = double(x) / pw, fy = double(y) / ph;
                const double wave = std::sin(fx * 9.0 + std::cos(fy * 7.0) * 2.0) * 30.0;
                // Noise from -4 to 4, shared by the three channels, so it changes brightness
                // rather than hue.
                const int noise = static_cast<int>(hash(static_cast<uint32_t>(y * 7919 + x)) % 9) - 4;
                c.put(px + x, bodyTop + y, int(90 + 120 * fy + wave) + noise, int(140 + 60 * fx - wave / 2) + noise,
                      int(60 + 90 * (1 - fy)) + noise);
            }
        // Body text is narrowed to end before the panel, which it would otherwise overwrite, being
        // drawn later.
        textWidth = w / 2 - 2 * glyph;
    }
    text(x0 + glyph, bodyTop, textWidth, (h - title - 2 * glyph) / (glyph + glyph / 2), 30, seed * 31 + 7);
    // Coloured rules between paragraphs.
    c.fill(x0 + glyph, y0 + h - glyph, w - 2 * glyph, 2, 200, 120, 40);
}

} // namespace

std::vector<uint8_t> syntheticDesktop(int width, int height)
{
    Canvas c{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            c.put(x, y, int(30 + 90 * fx + 40 * fy), int(60 + 50 * fy), int(120 + 100 * (1 - fx) * fy + 30 * fx));
        }
    drawWindow(c, width / 20, height / 12, width / 2, height / 2, 1, false);
    drawWindow(c, width * 2 / 5, height / 4, width * 11 / 20, height * 3 / 5, 2, true);
    drawWindow(c, width / 10, height * 5 / 8, width / 4, height / 4, 3, false);
    // At 1080 rows the bar is 40 high, and its icons are 26 wide, starting at x = 10 and repeating
    // every 60 pixels.
    const int bar = std::max(16, height / 27);
    c.fill(0, height - bar, width, bar, 32, 34, 40);
    for (int i = 0; i < 12; ++i) {
        const uint32_t colour = hash(static_cast<uint32_t>(i) + 99);
        c.fill(bar / 4 + i * bar * 3 / 2, height - bar + bar / 6, bar * 2 / 3, bar * 2 / 3, 60 + int(colour & 0x7F),
               60 + int((colour >> 8) & 0x7F), 60 + int((colour >> 16) & 0x7F));
    }
    return c.pixels;
}

} // namespace vmxtool
