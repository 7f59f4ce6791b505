#pragma once

#include <QImage>

#include <cstdint>
#include <random>
#include <vector>

// A BGRA picture with smooth gradients and some texture: compresses like screen content
// and decodes close to the original.
inline QImage testPicture(int width, int height, unsigned seed = 1)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<uint32_t *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255) / width;
            const int g = (y * 255) / height;
            const int b = ((x / 16 + y / 16) % 2) ? 200 : 60;
            const int n = int(random() % 9) - 4;
            line[x] = qRgba(qBound(0, r + n, 255), qBound(0, g + n, 255), b, 255);
        }
    }
    return picture;
}

// Random bytes in every channel: about the largest frames the codec makes.
inline QImage noisePicture(int width, int height, unsigned seed = 7)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<uint32_t *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random() | 0xff000000u;
    }
    return picture;
}
