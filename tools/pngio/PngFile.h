#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orva::png {

// A picture as B, G, R, A bytes per pixel, rows packed (stride 4 x width).
struct BgraImage {
    int width = 0;
    int height = 0;
    bool hasAlpha = false; // whether the file had an alpha channel (otherwise A is 255)
    std::vector<uint8_t> pixels;

    int stride() const { return 4 * width; }
};

// Reads any PNG (grey, palette, RGB, with or without alpha) as 8-bit BGRA. Empty error on success.
std::string readPng(const std::string &path, BgraImage &image);

// Reads only the size from the file's header, so a caller can refuse a picture before it
// costs the memory of its pixels. Empty error on success.
std::string readPngSize(const std::string &path, int &width, int &height);

// Writes width x height pixels of 4-byte BGRA rows `stride` apart as an 8-bit RGB PNG, or RGBA when
// withAlpha. Empty string on success, else why it failed.
std::string writePng(const std::string &path, int width, int height, const uint8_t *bgra, int stride, bool withAlpha);

} // namespace orva::png
