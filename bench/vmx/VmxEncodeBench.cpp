// Encode of the 1920x1080 desktop reference picture (BGRX), and of four of them side by side as a
// 3840x2160 desktop, as a sender does per frame, with the quality held at 80 so every frame is the
// same size. Arguments: profile, worker threads, CPU path (0 scalar, 1 SSE4.1, 2 AVX2). The colour
// conversion also runs alone, one slice's 16 rows at a time over the whole picture, since the encode
// figure moves with every other kernel as well.
#include <benchmark/benchmark.h>

#include <vmx/Cpu.h>
#include <vmx/Encoder.h>

#include "common/Tables.h"
#include "encoder/EncoderDsp.h"
#include "tools/pngio/PngFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The picture repeated `tiles` times across and down.
orva::png::BgraImage tiled(const orva::png::BgraImage &picture, int tiles)
{
    orva::png::BgraImage out;
    out.width = picture.width * tiles;
    out.height = picture.height * tiles;
    out.pixels.resize(static_cast<size_t>(out.stride()) * out.height);
    const size_t rowBytes = static_cast<size_t>(picture.stride());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < tiles; ++x)
            std::memcpy(out.pixels.data() + y * out.stride() + x * rowBytes,
                        picture.pixels.data() + (y % picture.height) * picture.stride(), rowBytes);
    return out;
}

// The desktop reference picture, when `path` runs here and the picture reads; otherwise the
// benchmark is marked skipped with the reason.
bool desktopOnPath(benchmark::State &state, vmx::CpuPath path, orva::png::BgraImage &desktop)
{
    if (path > vmx::detectedCpuPath()) {
        state.SkipWithError("CPU path not available");
        return false;
    }
    const std::string error = orva::png::readPng(std::string(ORVA_VMX_VECTOR_DIR) + "/desktop_1920x1080.png", desktop);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void encodeDesktop(benchmark::State &state, int tiles)
{
    const int profile = static_cast<int>(state.range(0));
    const auto path = static_cast<vmx::CpuPath>(state.range(2));
    orva::png::BgraImage desktop;
    if (!desktopOnPath(state, path, desktop))
        return;
    const orva::png::BgraImage picture = tiled(desktop, tiles);
    vmx::forceCpuPath(path);
    auto encoder = vmx::Encoder::create(picture.width, picture.height, profile, vmx::ColorSpaceUndefined);
    vmx::forceCpuPath(std::nullopt);
    encoder->setThreads(static_cast<int>(state.range(1)));
    std::vector<uint8_t> frame(static_cast<size_t>(encoder->maxFrameLength()));
    int length = 0;
    for (auto _ : state) {
        encoder->setQuality(80);
        if (encoder->encodeBgrx(picture.pixels.data(), picture.stride(), false) != 0) {
            state.SkipWithError(encoder->lastError().c_str());
            return;
        }
        state.PauseTiming();
        length = encoder->save(frame.data(), static_cast<int>(frame.size()));
        state.ResumeTiming();
    }
    state.SetLabel(std::string(vmx::cpuPathName(path)) + ", " + std::to_string(length) + " bytes");
}

void convertRows(benchmark::State &state)
{
    const auto path = static_cast<vmx::CpuPath>(state.range(0));
    orva::png::BgraImage desktop;
    if (!desktopOnPath(state, path, desktop))
        return;
    const vmx::EncoderDsp &dsp = vmx::encoderDsp(path);
    const int width = desktop.width;
    const size_t w = static_cast<size_t>(width);
    std::vector<uint8_t> slice(w * 16 * 2);
    for (auto _ : state)
        for (int y = 0; y < desktop.height; ++y) {
            uint8_t *row = slice.data() + (y % 16) * w;
            dsp.convertRow(desktop.pixels.data() + y * desktop.stride(), width, vmx::forwardColorMatrix(709), row,
                           slice.data() + 16 * w + (y % 16) * w / 2, slice.data() + 24 * w + (y % 16) * w / 2, nullptr);
            benchmark::DoNotOptimize(row);
        }
    state.SetItemsProcessed(state.iterations() * width * desktop.height);
    state.SetLabel(vmx::cpuPathName(path));
}

void encodeDesktop1080(benchmark::State &state) { encodeDesktop(state, 1); }
void encodeDesktop2160(benchmark::State &state) { encodeDesktop(state, 2); }

BENCHMARK(encodeDesktop1080)
    ->ArgNames({"profile", "threads", "path"})
    ->ArgsProduct({{133, 166, 199}, {1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(convertRows)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK(encodeDesktop2160)
    ->ArgNames({"profile", "threads", "path"})
    ->ArgsProduct({{166}, {1, 2, 4}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
