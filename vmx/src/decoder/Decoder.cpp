/*
 * Turns one loaded compressed frame into a full picture or a reduced preview of B, G, R, A bytes.
 * load() must succeed first: it parses the stream index and keeps a copy of the bytes, and every
 * later decode reads its slices from that copy. Both decode paths spread the slices over the
 * worker pool, give each slice its own bit readers, and gather damage in one atomic that is
 * checked after the run. The picture path converts each slice to pixels inside its worker, while
 * the preview path fills whole-picture sample planes first and converts them on the calling
 * thread.
 */
#include <vmx/Decoder.h>

#include <vmx/Cpu.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "common/Geometry.h"
#include "common/Tables.h"
#include "common/WorkerPool.h"
#include "decoder/BitReader.h"
#include "decoder/DecoderDsp.h"
#include "decoder/FrameIndex.h"
#include "decoder/SliceDecoding.h"

namespace vmx {

namespace {

// Sample rows of one slice, per plane, for one worker.
struct SliceScratch {
    // Entries from geometry.planes upwards stay empty, so a plane may be used here only if the
    // geometry has it.
    std::array<std::vector<uint8_t>, 4> planes;
};

// Keeps the lowest damaged slice number seen by any worker.
void noteDamage(std::atomic<int> &firstDamaged, int slice)
{
    // A failed exchange reloads seen, so the loop ends as soon as another worker has stored a
    // lower or equal number. If slices 7 and 3 are both damaged, 3 remains whichever reports
    // first.
    int seen = firstDamaged.load();
    while (slice < seen && !firstDamaged.compare_exchange_weak(seen, slice)) {
    }
}

} // namespace

// State behind the public class. pool and scratch belong together, as do frame and index:
// replacing one without the other breaks the indexing between them.
struct Decoder::Private {
    Geometry geometry;
    int colorMatrix = 601;
    const DecoderDsp *dsp = nullptr;
    std::unique_ptr<WorkerPool> pool;
    std::vector<SliceScratch> scratch; // one per worker
    // Own copy of the compressed bytes; the stream offsets in index count from its start.
    std::vector<uint8_t> frame;
    FrameIndex index;
    bool loaded = false;
    std::string error;

    // Needs geometry to be set already, because the scratch sizes come from it. Worker numbers run
    // up to the pool's thread count and index scratch directly, so both are always replaced in the
    // same call.
    void startWorkers(int count)
    {
        pool = std::make_unique<WorkerPool>(count);
        scratch.assign(static_cast<size_t>(count), SliceScratch{});
        for (SliceScratch &s : scratch)
            for (int p = 0; p < geometry.planes; ++p)
                s.planes[static_cast<size_t>(p)].assign(static_cast<size_t>(geometry.planeStride(p) * kSliceRows), 0);
    }

    // Returns false so that a caller can store the message and leave in one statement. The message
    // stays until a later load or decode succeeds or fails anew.
    bool fail(std::string why)
    {
        error = std::move(why);
        return false;
    }

    // Checks only what can be seen from here: a width of 1920 needs a stride of at least 7680, and
    // negative strides are refused. The caller must still supply enough memory for all rows.
    bool checkOutput(const uint8_t *dst, int stride, int width)
    {
        if (dst == nullptr)
            return fail("no output buffer");
        if (stride < 4 * width)
            return fail("output stride " + std::to_string(stride) + " is less than 4 x " + std::to_string(width));
        return true;
    }

    bool decodePicture(uint8_t *dst, int stride, bool withAlpha);
    bool decodePreview(uint8_t *dst, int stride, bool withAlpha);
};

std::unique_ptr<Decoder> Decoder::create(int width, int height, bool alpha, int colorSpace)
{
    // Frames of heights whose slice count does not fit the header byte can never be loaded.
    const std::optional<Geometry> geometry = Geometry::make(width, height, alpha);
    if (!geometry || heightUndecodable(height))
        return nullptr;
    auto d = std::make_unique<Private>();
    // Must come before startWorkers(), which sizes the sample buffers from it.
    d->geometry = *geometry;
    d->colorMatrix = resolveColorMatrix(colorSpace, height);
    d->dsp = &decoderDsp(activeCpuPath());
    d->startWorkers(defaultThreadCount(height));
    return std::unique_ptr<Decoder>(new Decoder(std::move(d)));
}

Decoder::Decoder(std::unique_ptr<Private> p) : d(std::move(p)) {}
Decoder::~Decoder() = default;

bool Decoder::load(const uint8_t *data, size_t length)
{
    // Dropped before parsing, because parse() writes into the index in place: after a failure the
    // old frame can't be decoded with a half-replaced index.
    d->loaded = false;
    d->frame.clear();
    std::string error = FrameIndex::parse(data, length, d->geometry, d->index);
    if (!error.empty())
        return d->fail(std::move(error));
    // The copy lets the caller release its buffer once load() returns.
    d->frame.assign(data, data + length);
    d->loaded = true;
    d->error.clear();
    return true;
}

// Decodes every slice even when some are damaged, so on a damage error dst has still been written
// and only the return value and message tell.
bool Decoder::Private::decodePicture(uint8_t *dst, int stride, bool withAlpha)
{
    if (!loaded)
        return fail("no frame loaded");
    if (!index.hasAc)
        return fail("the loaded frame holds only its preview part");
    if (!checkOutput(dst, stride, geometry.width))
        return false;

    // Asking for alpha on a frame without it falls back to three planes; the converter then gets a
    // null alpha row and writes 255.
    const int planes = withAlpha && geometry.alpha ? 4 : 3;
    const Divisors &divisors = divisorsForLevel(index.level);
    const InverseColorMatrix &matrix = inverseColorMatrix(colorMatrix);
    // Starts one past the last slice number, which means that no damage was seen.
    std::atomic<int> firstDamaged{geometry.slices};

    // Capturing locals by reference works because run() returns only after the last item. Workers
    // need no lock: each slice writes its own rows of dst, and each worker has its own scratch.
    pool->run(geometry.slices, [&](int slice, int worker) {
        SliceScratch &rows = scratch[static_cast<size_t>(worker)];
        const FrameIndex::Stream &acStream = index.ac[static_cast<size_t>(slice)];
        const FrameIndex::Stream &dcStream = index.dc[static_cast<size_t>(slice)];
        // One reader pair serves all planes of the slice, whose segments follow one another, so
        // the planes must be decoded in ascending order.
        BitReader ac(frame.data() + acStream.offset, acStream.length);
        BitReader dc(frame.data() + dcStream.offset, dcStream.length);
        bool intact = true;
        for (int p = 0; p < planes; ++p) {
            const PlaneJob job{geometry.blocksPerRow(p), planeLevel(p), index.dcShift, divisors.data()};
            // The &= still calls the decoder after an earlier plane failed, so every plane's rows
            // are attempted before conversion.
            intact &= decodePlaneSegment(ac, dc, job, *dsp, rows.planes[static_cast<size_t>(p)].data(),
                                         geometry.planeStride(p));
        }
        // Readers supply 1 bits past the end instead of failing, so a truncated stream may decode
        // without complaint and shows up only here.
        if (!intact || ac.overran() || dc.overran())
            noteDamage(firstDamaged, slice);
        const int firstRow = slice * kSliceRows;
        // The last slice may reach below the picture; its surplus rows are decoded into scratch
        // but not written to dst.
        const int rowCount = std::min(kSliceRows, geometry.height - firstRow);
        for (int r = 0; r < rowCount; ++r) {
            const auto rowOf = [&](int p) {
                return rows.planes[static_cast<size_t>(p)].data() + r * geometry.planeStride(p);
            };
            dsp->yuvToBgra(rowOf(PlaneY), rowOf(PlaneU), rowOf(PlaneV), planes == 4 ? rowOf(PlaneA) : nullptr,
                           dst + static_cast<ptrdiff_t>(firstRow + r) * stride, geometry.width, matrix);
        }
    });

    if (firstDamaged.load() < geometry.slices)
        return fail("damaged data in slice " + std::to_string(firstDamaged.load()) + "; the picture is incomplete");
    error.clear();
    return true;
}

// Reads only the DC streams, so it also works on a frame that decodePicture() refuses for having
// no AC part.
bool Decoder::Private::decodePreview(uint8_t *dst, int stride, bool withAlpha)
{
    if (!loaded)
        return fail("no frame loaded");
    const int width = geometry.previewWidth;
    const int height = geometry.previewHeight;
    if (!checkOutput(dst, stride, width))
        return false;

    const int planes = withAlpha && geometry.alpha ? 4 : 3;
    // Preview samples for the whole picture, 4:2:2 like the picture itself. Luma columns past the
    // last block (widths of 8 mod 16 round the preview up) stay 0.
    const int chromaWidth = width / 2;
    // Shared by all workers without locking, since slice n writes only preview rows 2n and 2n + 1.
    std::array<std::vector<uint8_t>, 4> samples;
    for (int p = 0; p < planes; ++p)
        samples[static_cast<size_t>(p)].assign(static_cast<size_t>((p == PlaneU || p == PlaneV ? chromaWidth : width)
                                                                   * height),
                                               0);
    std::atomic<int> firstDamaged{geometry.slices};

    pool->run(geometry.slices, [&](int slice, int) {
        const FrameIndex::Stream &dcStream = index.dc[static_cast<size_t>(slice)];
        BitReader dc(frame.data() + dcStream.offset, dcStream.length);
        bool intact = true;
        for (int p = 0; p < planes; ++p) {
            const int columns = p == PlaneU || p == PlaneV ? chromaWidth : width;
            uint8_t *previewRows[2] = {nullptr, nullptr};
            for (int r = 0; r < 2; ++r) {
                const int y = 2 * slice + r;
                // Rows below the preview stay null. With a preview height of 135, slice 67 gets
                // row 134 but null for row 135.
                if (y < height)
                    previewRows[r] = samples[static_cast<size_t>(p)].data() + y * columns;
            }
            const PlaneJob job{geometry.blocksPerRow(p), planeLevel(p), index.dcShift, nullptr};
            intact &= decodePlanePreview(dc, job, previewRows, columns);
        }
        if (!intact || dc.overran())
            noteDamage(firstDamaged, slice);
    });

    const InverseColorMatrix &matrix = inverseColorMatrix(colorMatrix);
    // Runs after all slices are finished, so the sample planes are complete and no worker touches
    // them any more.
    for (int y = 0; y < height; ++y) {
        dsp->yuvToBgra(samples[PlaneY].data() + y * width, samples[PlaneU].data() + y * chromaWidth,
                       samples[PlaneV].data() + y * chromaWidth,
                       planes == 4 ? samples[PlaneA].data() + y * width : nullptr,
                       dst + static_cast<ptrdiff_t>(y) * stride, width, matrix);
    }
    if (firstDamaged.load() < geometry.slices)
        return fail("damaged data in slice " + std::to_string(firstDamaged.load()) + "; the preview is incomplete");
    error.clear();
    return true;
}

bool Decoder::decodeBgrx(uint8_t *dst, int stride) { return d->decodePicture(dst, stride, false); }
bool Decoder::decodeBgra(uint8_t *dst, int stride) { return d->decodePicture(dst, stride, true); }
int Decoder::previewWidth() const { return d->geometry.previewWidth; }
int Decoder::previewHeight() const { return d->geometry.previewHeight; }
bool Decoder::decodePreviewBgrx(uint8_t *dst, int stride) { return d->decodePreview(dst, stride, false); }
bool Decoder::decodePreviewBgra(uint8_t *dst, int stride) { return d->decodePreview(dst, stride, true); }
std::string Decoder::lastError() const { return d->error; }
int Decoder::width() const { return d->geometry.width; }
int Decoder::height() const { return d->geometry.height; }
bool Decoder::hasAlpha() const { return d->geometry.alpha; }
int Decoder::colorMatrix() const { return d->colorMatrix; }
// Reports 0 until a load succeeds, and again after a failed one.
int Decoder::quality() const { return d->loaded ? d->index.quality : 0; }
int Decoder::threads() const { return d->pool->threads(); }

// Must not overlap a decode, because it replaces the pool and the scratch buffers in use.
void Decoder::setThreads(int count)
{
    // Zero and negative counts are ignored, and an unchanged count avoids restarting threads and
    // reallocating scratch.
    if (count > 0 && count != d->pool->threads())
        d->startWorkers(count);
}

} // namespace vmx
