// Encode of the 1920x1080 desktop reference picture (BGRX), as a sender does per frame, with the
// quality held at 80 so every frame is the same size. Arguments: profile, worker threads, CPU path
// (0 scalar, 1 SSE4.1, 2 AVX2).
#include <benchmark/benchmark.h>

#include <vmx/Cpu.h>
#include <vmx/Encoder.h>

#include "tools/pngio/PngFile.h"

#include <string>
#include <vector>

namespace {

void encodeDesktop1080(benchmark::State &state)
{
    const int profile = static_cast<int>(state.range(0));
    const auto path = static_cast<vmx::CpuPath>(state.range(2));
    if (path > vmx::detectedCpuPath()) {
        state.SkipWithError("CPU path not available");
        return;
    }
    orva::png::BgraImage picture;
    const std::string error = orva::png::readPng(std::string(ORVA_VMX_VECTOR_DIR) + "/desktop_1920x1080.png", picture);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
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

BENCHMARK(encodeDesktop1080)
    ->ArgNames({"profile", "threads", "path"})
    ->ArgsProduct({{133, 166, 199}, {1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
