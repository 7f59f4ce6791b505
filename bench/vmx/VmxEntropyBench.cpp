// The entropy coder kernels alone, on the quantised blocks of the 1920x1080 desktop reference picture
// at quality 80, in the batches the slice encoder hands them over in. Only every 16th batch is kept:
// the encoder codes a batch right after transforming it, and the whole picture's coefficients would
// measure the memory instead. Arguments: CPU path (0 scalar,
// 1 SSE4.1, 2 AVX2). Items are AC values (or DC codes), so the rate reads as values per second.
#include <benchmark/benchmark.h>

#include <vmx/Cpu.h>

#include "common/Tables.h"
#include "encoder/BitWriter.h"
#include "encoder/EncoderDsp.h"
#include "encoder/QuantTable.h"
#include "tools/pngio/PngFile.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace {

// Blocks in a full batch; the last batch of a block row may be shorter. A 1920-pixel luma row has
// 240 blocks, so it splits into seven batches of 32 and one of 16.
constexpr int kBatch = 32;
constexpr int kBatchesPerSample = 16;

// Every block of the picture's three planes, transformed as the encoder does, in batches.
struct QuantisedPicture {
    // Batches lie back to back in the arrays: block b owns 64 entries of coefs and of scanValues
    // from 64 * b on, and masks[b]. Nothing marks where a batch starts, so a reader has to add up
    // the counts in batches.
    std::vector<int16_t> coefs;
    std::vector<uint64_t> masks;
    std::vector<uint8_t> scanValues;
    std::vector<int> batches; // blocks in each
    // Set bits over all the masks, which is the item count of the AC benchmark.
    int64_t acValues = 0;
};

// When the picture cannot be read, error holds the reason and the result is empty.
QuantisedPicture quantisedDesktop(std::string &error)
{
    QuantisedPicture out;
    orva::png::BgraImage desktop;
    error = orva::png::readPng(std::string(ORVA_VMX_VECTOR_DIR) + "/desktop_1920x1080.png", desktop);
    if (!error.empty())
        return out;
    // Rounding down to whole blocks drops up to seven rows at the bottom; 1080 is 135 * 8 and
    // loses none.
    const int width = desktop.width, height = desktop.height / 8 * 8;
    std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(static_cast<size_t>(width) * height),
                                      std::vector<uint8_t>(static_cast<size_t>(width / 2) * height),
                                      std::vector<uint8_t>(static_cast<size_t>(width / 2) * height)};
    // Scalar kernels prepare the data whichever path is measured, so the paths are compared on the
    // same coefficients.
    const vmx::EncoderDsp &dsp = vmx::encoderDsp(vmx::CpuPath::Scalar);
    for (int y = 0; y < height; ++y)
        dsp.convertRow(desktop.pixels.data() + y * desktop.stride(), width, vmx::forwardColorMatrix(709),
                       planes[0].data() + y * width, planes[1].data() + y * width / 2, planes[2].data() + y * width / 2,
                       nullptr);
    const vmx::QuantTable &quant = vmx::quantTable(vmx::levelForQuality(80));
    int batch = 0;
    for (int p = 0; p < 3; ++p) {
        const int stride = p == 0 ? width : width / 2;
        for (int row = 0; row < height / 8; ++row)
            for (int first = 0; first < stride / 8; first += kBatch) {
                // The counter runs on across rows and planes and counts the skipped batches too.
                // At 1920x1080 there are 135 * (8 + 4 + 4) = 2160 batches, of which 135 are kept.
                if (batch++ % kBatchesPerSample != 0)
                    continue;
                const int count = std::min(kBatch, stride / 8 - first);
                // Index of this batch's first block, so it has to be read before the arrays grow.
                // The pointers passed below are formed after the resizes, which may move the
                // storage.
                const size_t at = out.masks.size();
                out.coefs.resize(out.coefs.size() + 64 * static_cast<size_t>(count));
                out.masks.resize(at + static_cast<size_t>(count));
                out.scanValues.resize(out.coefs.size());
                dsp.forwardBlocks(planes[p].data() + row * 8 * stride + first * 8, stride, count, p == 0 ? 128 : 0,
                                  quant, out.coefs.data() + 64 * at, out.masks.data() + at,
                                  out.scanValues.data() + 64 * at);
                out.batches.push_back(count);
            }
    }
    for (uint64_t mask : out.masks)
        out.acValues += std::popcount(mask);
    return out;
}

template <class Code> void codePicture(benchmark::State &state, bool perBlock, Code code)
{
    const auto path = static_cast<vmx::CpuPath>(state.range(0));
    if (path > vmx::detectedCpuPath()) {
        state.SkipWithError("CPU path not available");
        return;
    }
    std::string error;
    // Built on first use, ahead of the timed loop, and kept for later runs. Each Code type gets
    // its own static, so the AC and DC benchmarks each prepare a picture.
    static const QuantisedPicture picture = quantisedDesktop(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const vmx::EncoderDsp &dsp = vmx::encoderDsp(path);
    vmx::ByteBuffer buffer;
    for (auto _ : state) {
        // Emptied in each iteration, so the size in the label is that of one pass and not a
        // running total.
        buffer.setSize(0);
        vmx::BitWriter writer(buffer);
        code(dsp, picture, writer);
        writer.finish();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations()
                            * (perBlock ? static_cast<int64_t>(picture.masks.size()) : picture.acValues));
    state.SetLabel(std::string(vmx::cpuPathName(path)) + ", " + std::to_string(buffer.size()) + " bytes");
}

void writeAcCodes(benchmark::State &state)
{
    codePicture(state, false, [](const vmx::EncoderDsp &dsp, const QuantisedPicture &picture, vmx::BitWriter &writer) {
        uint32_t run = 0;
        // Counts blocks, not batches: after a first batch of 32 the next coefficients start at 64
        // * 32 = 2048.
        size_t block = 0;
        for (const int blocks : picture.batches) {
            dsp.writeAcCodes(writer, picture.coefs.data() + 64 * block, picture.masks.data() + block,
                             picture.scanValues.data() + 64 * block, blocks, run, true, false);
            block += static_cast<size_t>(blocks);
        }
    });
}

void writeDcCodes(benchmark::State &state)
{
    codePicture(state, true, [](const vmx::EncoderDsp &dsp, const QuantisedPicture &picture, vmx::BitWriter &writer) {
        // Back to 0 in each iteration, so that every pass starts alike, and shared by all batches
        // within it.
        int previous = 0;
        size_t block = 0;
        for (const int blocks : picture.batches) {
            dsp.writeDcCodes(writer, picture.coefs.data() + 64 * block, blocks, 2, previous, false);
            block += static_cast<size_t>(blocks);
        }
    });
}

BENCHMARK(writeAcCodes)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeDcCodes)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
