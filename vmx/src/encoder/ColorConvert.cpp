#include "common/Tables.h"
#include "encoder/EncoderDsp.h"

namespace vmx {

// Limited-range conversion with floor rounding of the 1/256 weights; chroma is the floor of the mean
// of the two full-resolution values of a pixel pair (not a rounding average).
void convertRowScalar(const uint8_t *bgra, int width, const ForwardColorMatrix &m, uint8_t *y, uint8_t *u, uint8_t *v,
                      uint8_t *a)
{
    for (int x = 0; x < width; x += 2) {
        int uSum = 0;
        int vSum = 0;
        for (int i = 0; i < 2; ++i) {
            const uint8_t *p = bgra + 4 * (x + i);
            const int b = p[0];
            const int g = p[1];
            const int r = p[2];
            y[x + i] = static_cast<uint8_t>(((m.yr * r + m.yg * g + m.yb * b + 128) >> 8) + 16);
            uSum += ((m.ur * r + m.ug * g + m.ub * b + 128) >> 8) + 128;
            vSum += ((m.vr * r + m.vg * g + m.vb * b + 128) >> 8) + 128;
            if (a)
                a[x + i] = p[3];
        }
        u[x / 2] = static_cast<uint8_t>(uSum >> 1);
        v[x / 2] = static_cast<uint8_t>(vSum >> 1);
    }
}

} // namespace vmx
