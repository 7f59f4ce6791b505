#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Geometry.h"
#include "common/Tables.h"
#include "decoder/BitReader.h"
#include "decoder/DecoderDsp.h"

namespace vmx {

// What one plane of one slice needs to be decoded.
struct PlaneJob {
    int blocksPerRow = 0; // blocks in each of the slice's two block rows
    int level = 0;        // 128 for Y and A, 0 for U and V
    int dcShift = 0;
    const uint16_t *divisors = nullptr;
};

// Decodes one plane segment of a slice from its AC and DC readers into 16 rows of samples
// (`stride` apart) and leaves both readers at the next segment. False when the segment is damaged;
// the rows are then still fully written.
bool decodePlaneSegment(BitReader &ac, BitReader &dc, const PlaneJob &job, const DecoderDsp &dsp, uint8_t *rows,
                        ptrdiff_t stride);

// Decodes only the DC codes of one plane segment and writes the preview sample of every block:
// block row r of the slice goes to previewRows[r], one byte per block column, up to `columns`.
// False when the segment is damaged.
bool decodePlanePreview(BitReader &dc, const PlaneJob &job, uint8_t *const previewRows[2], int columns);

} // namespace vmx
