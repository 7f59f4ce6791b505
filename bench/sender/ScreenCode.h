#pragma once

// A number drawn as a row of black and white blocks big enough to survive the codec, and
// read back from a received picture: 24 bits of value and 8 check bits.
#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>

namespace screen_code {

inline constexpr int kBlock = 24;
inline constexpr int kBits = 32;
inline constexpr int kValueBits = 24;
inline constexpr quint32 kValueMask = (1u << kValueBits) - 1;
// Row 0: the drawing program's clock in milliseconds; row 1: the content's frame number.
// Both in the top right corner of a picture `width` wide, away from the sender's window.
inline constexpr int kRows = 2;

inline QRect rowRect(int row, int width)
{
    return QRect(width - kBits * kBlock, row * kBlock, kBits * kBlock, kBlock);
}

inline quint32 withCheck(quint32 value)
{
    value &= kValueMask;
    const quint32 check = (value ^ (value >> 8) ^ (value >> 16) ^ 0xa5) & 0xff;
    return value | check << kValueBits;
}

inline std::optional<quint32> read(const QImage &picture, int row)
{
    if (picture.width() < kBits * kBlock || picture.height() < (row + 1) * kBlock)
        return std::nullopt;
    const QRect line = rowRect(row, picture.width());
    quint32 word = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const QRgb pixel = picture.pixel(line.x() + bit * kBlock + kBlock / 2, line.y() + kBlock / 2);
        if (qGray(pixel) > 128)
            word |= 1u << bit;
    }
    const quint32 value = word & kValueMask;
    if (withCheck(value) != word)
        return std::nullopt;
    return value;
}

} // namespace screen_code
