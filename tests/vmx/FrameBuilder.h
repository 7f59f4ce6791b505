#pragma once

#include <cstdint>
#include <vector>

namespace vmxtest {

// Writes bits most significant first, as the frame's streams hold them.
class BitWriter {
public:
    void bits(uint64_t value, int count);
    void expGolomb(uint64_t m); // m >= 1
    void run(uint64_t zeros)
    {
        bits(1, 1);
        expGolomb(zeros);
    }
    void value(int v) { expGolomb(v > 0 ? 2 * uint64_t(v) + 1 : 2 * uint64_t(-int64_t(v))); }
    void dcDifference(int diff);
    void align();
    std::vector<uint8_t> take();

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0; // bits used in the last byte
};

// A hand-made frame in which every block of every plane has the same DC and no AC coefficient
// (grey picture), with the longest allowed zero run per plane segment split into runs of at most
// `maxRun` positions.
struct FlatFrame {
    int width = 16;
    int height = 16;
    bool alpha = false;
    int dcShift = 0;
    int quality = 80;
    uint64_t maxRun = ~uint64_t(0);
    int sliceCountByte = -1; // -1: the right one

    std::vector<uint8_t> build() const;
};

} // namespace vmxtest
