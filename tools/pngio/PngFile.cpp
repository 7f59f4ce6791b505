/*
 * Reads and writes PNG files through libpng's simplified png_image interface, converting between
 * the file's format and 8-bit BGRA rows. Each function fills a fresh png_image, lets libpng work
 * on it and returns an empty string or the path with libpng's message.
 */
#include "tools/pngio/PngFile.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orva::png {

std::string readPng(const std::string &path, BgraImage &image)
{
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&info, path.c_str()))
        return path + ": " + info.message;
    // Has to be read before the next line replaces the file's own format with the one wanted for
    // output.
    image.hasAlpha = (info.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    info.format = PNG_FORMAT_BGRA;
    image.width = static_cast<int>(info.width);
    image.height = static_cast<int>(info.height);
    // PNG_IMAGE_SIZE works from the format as well as the size, so BGRA must be set already: 10 x
    // 2 pixels need 80 bytes.
    image.pixels.assign(PNG_IMAGE_SIZE(info), 0);
    if (!png_image_finish_read(&info, nullptr, image.pixels.data(), 0, nullptr)) {
        // Copied before png_image_free, so that the report does not depend on the structure after
        // its release.
        const std::string why = info.message;
        png_image_free(&info);
        return path + ": " + why;
    }
    return {};
}

std::string readPngSize(const std::string &path, int &width, int &height)
{
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&info, path.c_str()))
        return path + ": " + info.message;
    // The size is unsigned in libpng; capping it keeps the cast from giving a negative number.
    width = static_cast<int>(std::min<png_uint_32>(info.width, INT32_MAX));
    height = static_cast<int>(std::min<png_uint_32>(info.height, INT32_MAX));
    // The read was begun but is not finished, so libpng's state and the open file have to be
    // released here.
    png_image_free(&info);
    return {};
}

std::string writePng(const std::string &path, int width, int height, const uint8_t *bgra, int stride, bool withAlpha)
{
    // Rows may have padding but not overlap: width 10 needs a stride of at least 40. Negative
    // strides are refused too.
    if (width <= 0 || height <= 0 || stride < 4 * width)
        return path + ": invalid picture size";
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(width);
    info.height = static_cast<png_uint_32>(height);
    info.format = withAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const int channels = withAlpha ? 4 : 3;
    // Rows are packed without padding, matching the stride 0 passed to libpng. For 3 x 2 pixels
    // without alpha that is 18 bytes, the second row starting at byte 9.
    std::vector<uint8_t> packed(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        const uint8_t *src = bgra + static_cast<ptrdiff_t>(y) * stride;
        uint8_t *dst = packed.data() + static_cast<size_t>(y) * width * channels;
        // Blue, green and red come first in each source pixel, so copying three of its four bytes
        // drops the alpha.
        for (int x = 0; x < width; ++x)
            std::memcpy(dst + x * channels, src + 4 * x, static_cast<size_t>(channels));
    }
    if (!png_image_write_to_file(&info, path.c_str(), 0, packed.data(), 0, nullptr))
        return path + ": " + info.message;
    return {};
}

} // namespace orva::png
