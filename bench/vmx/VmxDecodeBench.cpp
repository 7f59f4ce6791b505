// Decode of the 1920x1080 desktop reference frames: load + full BGRX picture, as a receiver does per
// frame. Arguments: profile, worker threads, CPU path (0 scalar, 1 SSE4.1, 2 AVX2).
#include <benchmark/benchmark.h>

#include <vmx/Cpu.h>
#include <vmx/Decoder.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A missing file gives an empty vector, which the caller tests for.
std::vector<uint8_t> readFrame(int profile)
{
    const std::string path = std::string(ORVA_VMX_VECTOR_DIR) + "/desktop_1920x1080_p" + std::to_string(profile)
                             + ".vmx";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void decodeDesktop1080(benchmark::State &state)
{
    const int profile = static_cast<int>(state.range(0));
    const auto path = static_cast<vmx::CpuPath>(state.range(2));
    // Relies on the paths being numbered from least to most capable, as in the arguments 0, 1 and
    // 2.
    if (path > vmx::detectedCpuPath()) {
        state.SkipWithError("CPU path not available");
        return;
    }
    const std::vector<uint8_t> frame = readFrame(profile);
    if (frame.empty()) {
        state.SkipWithError("reference frame missing");
        return;
    }
    // The forced path is in place just while the decoder is created, then cleared so it does not
    // carry over to later cases.
    vmx::forceCpuPath(path);
    auto decoder = vmx::Decoder::create(1920, 1080, false, 0);
    vmx::forceCpuPath(std::nullopt);
    decoder->setThreads(static_cast<int>(state.range(1)));
    std::vector<uint8_t> picture(1920 * 1080 * 4);
    for (auto _ : state) {
        // Loading is timed too, since a receiver repeats it for each frame.
        if (!decoder->load(frame.data(), frame.size()) || !decoder->decodeBgrx(picture.data(), 1920 * 4)) {
            state.SkipWithError(decoder->lastError().c_str());
            return;
        }
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetLabel(std::string(vmx::cpuPathName(path)) + ", " + std::to_string(frame.size()) + " bytes");
    // Throughput counts compressed bytes, not the 8,294,400 bytes of each decoded picture.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.size()));
}

// Runs 3 x 2 x 3 = 18 cases. Real time is used because CPU time of the main thread would leave out
// work done by decoder threads.
BENCHMARK(decodeDesktop1080)
    ->ArgNames({"profile", "threads", "path"})
    ->ArgsProduct({{133, 166, 199}, {1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
