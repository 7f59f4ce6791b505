/*
 * Codes a picture slice by slice on a pool of threads, writes the result out as one frame and
 * steers the quality from frame to frame. encode() fills `slices` and records the frame's lengths;
 * save() then copies those streams into the caller's buffer and passes the written size to rate
 * control, so an encode has to succeed before a save. The worker encoders are scratch memory,
 * while the coded streams stay in `slices` until the next encode.
 */
#include <vmx/Encoder.h>

#include "common/Geometry.h"
#include "common/Tables.h"
#include "common/WorkerPool.h"
#include "encoder/EncoderDsp.h"
#include "encoder/Profiles.h"
#include "encoder/QuantTable.h"
#include "encoder/RateControl.h"
#include "encoder/SliceEncoder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace vmx {

namespace {

constexpr int kFirstFrameQuality = 80;

// Least significant byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00.
void putLength(uint8_t *dst, size_t length)
{
    for (int i = 0; i < 4; ++i)
        dst[i] = static_cast<uint8_t>(length >> (8 * i));
}

} // namespace

struct Encoder::Private {
    Geometry geometry;
    ProfileSettings profile;
    int colorMatrix = 601;
    const EncoderDsp *dsp = nullptr;
    int quality = kFirstFrameQuality;
    bool splitLongRuns = true;

    std::unique_ptr<WorkerPool> pool;
    std::vector<std::unique_ptr<SliceEncoder>> workers; // scratch memory, one per pool thread
    std::vector<SliceStreams> slices;
    // The order the slices are handed out in: the costliest of the last picture first, so that the
    // threads end on cheap slices and wait little for each other (screen pictures change little from
    // one to the next, and a slice's coded size follows its coding time).
    std::vector<int> sliceOrder;

    // The last encoded frame.
    bool encoded = false;
    // These describe a frame only while `encoded` is set, which save() and the length accessors
    // test first.
    int frameQuality = 0;
    int frameDcShift = 0;
    size_t frameLength = 0;
    // Length of the header and all DC streams. save() writes every DC stream before the first AC
    // one, so this prefix holds the DC of the whole picture.
    size_t previewLength = 0;

    std::string lastError;

    // Sizes the scratch encoders by the thread count the pool reports, keeping those that exist.
    // The geometry must be set before, as new encoders are built from it.
    void startWorkers(int count)
    {
        pool = std::make_unique<WorkerPool>(count);
        workers.resize(static_cast<size_t>(pool->threads()));
        for (auto &worker : workers) {
            if (!worker)
                worker = std::make_unique<SliceEncoder>(geometry);
        }
    }

    // A non-zero shift puts two more bytes in front, the format byte and the shift itself.
    int headerLength() const { return frameDcShift > 0 ? kExtendedHeaderBytes : kShortHeaderBytes; }

    // DC and AC have separate limits: a short DC stream leaves no extra room for AC.
    bool slicesWithinLimits() const
    {
        for (const SliceStreams &s : slices) {
            if (s.dc.size() > static_cast<size_t>(geometry.maxDcBytesPerSlice())
                || s.ac.size() > static_cast<size_t>(geometry.maxAcBytesPerSlice()))
                return false;
        }
        return true;
    }

    int encode(const uint8_t *pixels, int stride, bool alpha);

    void orderSlicesByCost()
    {
        const auto cost = [this](int slice) {
            const SliceStreams &s = slices[static_cast<size_t>(slice)];
            return s.dc.size() + s.ac.size();
        };
        // Sorting in place keeps the list a permutation, so each slice is still coded exactly
        // once; slices of equal cost keep their order.
        std::stable_sort(sliceOrder.begin(), sliceOrder.end(), [&](int a, int b) { return cost(a) > cost(b); });
    }
};

Encoder::Encoder(std::unique_ptr<Private> state) : d(std::move(state)) {}

Encoder::~Encoder() = default;

// Returns null if the colour space, the size or the profile is refused.
std::unique_ptr<Encoder> Encoder::create(int width, int height, int profile, int colorSpace)
{
    if (colorSpace != ColorSpaceUndefined && colorSpace != ColorSpaceBt601 && colorSpace != ColorSpaceBt709)
        return nullptr;
    const std::optional<Geometry> geometry = Geometry::make(width, height, false);
    if (!geometry || heightUndecodable(height))
        return nullptr;
    const std::optional<ProfileSettings> settings = profileSettings(profile, height);
    if (!settings)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->geometry = *geometry;
    d->profile = *settings;
    d->colorMatrix = resolveColorMatrix(colorSpace, height);
    d->dsp = &encoderDsp(activeCpuPath());
    d->slices.resize(static_cast<size_t>(geometry->slices));
    d->sliceOrder.resize(static_cast<size_t>(geometry->slices));
    // Plain picture order at first, as there are no coded sizes to sort by yet.
    std::iota(d->sliceOrder.begin(), d->sliceOrder.end(), 0);
    d->startWorkers(defaultThreadCount(height));
    return std::unique_ptr<Encoder>(new Encoder(std::move(d)));
}

// Returns 0, or an error code with lastError set. Bad parameters leave the previous frame in place
// to be saved; a picture that is too large leaves none.
int Encoder::Private::encode(const uint8_t *pixels, int stride, bool alpha)
{
    if (!pixels || stride < 4 * geometry.width) {
        lastError = pixels ? "the stride is shorter than one row of pixels" : "no pixels given";
        return EncodeInvalidParameters;
    }
    FrameJob job;
    job.geometry = &geometry;
    job.dsp = dsp;
    job.matrix = &forwardColorMatrix(colorMatrix);
    job.pixels = pixels;
    job.stride = stride;
    job.planes = alpha ? 4 : 3;
    job.dcShift = profile.dcShift;
    job.splitLongRuns = splitLongRuns;

    // A receiver refuses a frame with an oversized slice, which only extreme noise at the highest
    // qualities comes near; such a picture is coded again one level coarser until it fits.
    encoded = false;
    for (int level = levelForQuality(quality); level < kLevelCount; ++level) {
        job.quant = &quantTable(level);
        // Streams are stored by slice number, so the order of handing out changes only the timing,
        // not the frame.
        pool->run(geometry.slices, [&](int item, int worker) {
            const int slice = sliceOrder[static_cast<size_t>(item)];
            workers[static_cast<size_t>(worker)]->encode(job, slice, slices[static_cast<size_t>(slice)]);
        });
        if (!slicesWithinLimits())
            continue;
        encoded = true;
        // A single thread has no others to wait for, so the order would gain nothing.
        if (pool->threads() > 1)
            orderSlicesByCost();
        frameQuality = qualityOfLevel(level);
        // Must be set before headerLength(), which reads it.
        frameDcShift = job.dcShift;
        previewLength = static_cast<size_t>(headerLength());
        frameLength = previewLength;
        // With DC streams of 10 and 12 bytes and AC streams of 100 and 50, the preview is the
        // header + 14 + 16 and the frame the header + 118 + 70.
        for (const SliceStreams &s : slices) {
            previewLength += 4 + s.dc.size();
            frameLength += 8 + s.dc.size() + s.ac.size();
        }
        return 0;
    }
    lastError = "the picture does not fit in a frame at any quality";
    return EncodeFrameTooLarge;
}

// Screen pictures are progressive, and receivers need not accept field-ordered frames (ours refuses
// them), so every frame is written progressive.
int Encoder::encodeBgra(const uint8_t *pixels, int stride, bool /*interlaced*/)
{
    return d->encode(pixels, stride, true);
}

int Encoder::encodeBgrx(const uint8_t *pixels, int stride, bool /*interlaced*/)
{
    return d->encode(pixels, stride, false);
}

// Returns the bytes written, or 0 with lastError set. Each successful call also steps the quality,
// so saving one frame twice steps it twice.
int Encoder::save(uint8_t *dst, int capacity)
{
    if (!d->encoded) {
        d->lastError = "no picture has been encoded";
        return 0;
    }
    // The sign is tested before the cast, since a negative capacity would become a huge size_t and
    // pass.
    if (!dst || capacity < 0 || static_cast<size_t>(capacity) < d->frameLength) {
        d->lastError = "the frame does not fit in the buffer";
        return 0;
    }
    uint8_t *out = dst;
    if (d->frameDcShift > 0) {
        *out++ = kFormatExtended;
        *out++ = static_cast<uint8_t>(d->frameDcShift);
    }
    *out++ = kFormatProgressive;
    *out++ = static_cast<uint8_t>(d->frameQuality);
    *out++ = static_cast<uint8_t>(d->geometry.sliceCountByte());
    for (const SliceStreams &s : d->slices) {
        putLength(out, s.dc.size());
        std::memcpy(out + 4, s.dc.data(), s.dc.size());
        out += 4 + s.dc.size();
    }
    for (const SliceStreams &s : d->slices) {
        putLength(out, s.ac.size());
        std::memcpy(out + 4, s.ac.data(), s.ac.size());
        out += 4 + s.ac.size();
    }
    const int written = static_cast<int>(out - dst);
    // Steps from the quality that was asked for, not from the coarser one a retry may have ended
    // at.
    d->quality = nextQuality(d->quality, written, d->profile);
    return written;
}

int Encoder::frameLength() const { return d->encoded ? static_cast<int>(d->frameLength) : 0; }

int Encoder::previewLength() const { return d->encoded ? static_cast<int>(d->previewLength) : 0; }

// A buffer of this size holds any frame encode() accepts, as it turns down slices above these
// limits. The 8 is the two length fields of a slice.
int Encoder::maxFrameLength() const
{
    const Geometry &g = d->geometry;
    return kExtendedHeaderBytes + g.slices * (8 + g.maxDcBytesPerSlice() + g.maxAcBytesPerSlice());
}

int Encoder::quality() const { return d->quality; }

void Encoder::setQuality(int quality) { d->quality = clampQuality(quality, d->profile.minQuality); }

int Encoder::threads() const { return d->pool->threads(); }

// Zero, negative and unchanged counts do nothing. The coded slices are not touched, so a frame
// encoded before can still be saved.
void Encoder::setThreads(int count)
{
    if (count > 0 && count != d->pool->threads())
        d->startWorkers(count);
}

void Encoder::setSplitLongRuns(bool split) { d->splitLongRuns = split; }

std::string Encoder::lastError() const { return d->lastError; }

} // namespace vmx
