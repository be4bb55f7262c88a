// The frame-pair marker's cost per displayed pair, against the floor of the unavoidable work
// (the four lock/unlock pairs and the fastest plain fill of the same bytes), on Direct3D 8 image
// surfaces of a real device and on memory surface doubles; what a palettized pair's palette
// read and search cost; and the heap allocations of every hook.
#include <windows.h>

#include <d3d8.h>
#include <intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/device_double.h"
#include "support/hook_workout.h"
#include "support/import_hooks.h"
#include "support/plugin_module.h"
#include "support/real_device.h"
#include "support/surface_double.h"
#include "surface/surface.h"
#include "tools/host_support/format_rules.h"

namespace {

const D3DFORMAT BenchFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_P8};

// The bench palette holds black at index 0 and white at 255, grey everywhere else.
const uint32_t PALETTE_WHITE = 255;

// The marker pixel as stored: blue, or on P8 the index of white.
uint32_t MarkerPixel(const FormatRule &format)
{
    return StoredPixel(format, format.palettized ? PALETTE_WHITE : COLOUR_BLUE);
}

double Seconds()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// The fastest plain fill of a span's bytes (measured: a string store of 32-bit words, then the
// odd bytes, is at least as fast as a byte string store): the same number of bytes at the same
// places, all set to the marker pixel's low byte, since a 3-byte pixel cannot be repeated by a
// word store.
void FloorFill(uint8_t *first, size_t bytes, uint8_t value)
{
    __stosd(reinterpret_cast<unsigned long *>(first), value * 0x01010101u, bytes / 4);
    __stosb(first + (bytes & ~size_t(3)), value, bytes & 3);
}

void FloorSpan(IDirect3DSurface8 *surface, const FormatRule &format, uint32_t row, uint32_t x0,
               uint32_t x1, uint32_t pixel)
{
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) return;
    FloorFill(static_cast<uint8_t *>(locked.pBits) + ptrdiff_t(row) * locked.Pitch + x0 * format.size,
              size_t(x1 - x0) * format.size, uint8_t(pixel));
    surface->UnlockRect();
}

// The unavoidable work of one pair with eye order 0: four locks, the run and the rest of each
// bottom row.
void FloorPair(IDirect3DSurface8 *left, IDirect3DSurface8 *right, const FormatRule &format, uint32_t w,
               uint32_t h)
{
    uint32_t marker = MarkerPixel(format);
    FloorSpan(left, format, h - 1, 0, w / 4, marker);
    FloorSpan(left, format, h - 1, w / 4, w, 0);
    FloorSpan(right, format, h - 1, 0, 3 * w / 4, marker);
    FloorSpan(right, format, h - 1, 3 * w / 4, w, 0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median time per call in microseconds of each operation, timed in alternating batches that are
// long enough for the 100 ns counter.
std::pair<double, double> TimeAgainstEachOther(const std::function<void()> &a, const std::function<void()> &b)
{
    // Warm up first: a fresh surface's first lock can take far longer than any later one.
    for (int i = 0; i < 3; ++i) {
        a();
        b();
    }
    long batch = 1;
    for (;;) {
        double start = Seconds();
        for (long i = 0; i < batch; ++i) b();
        if (Seconds() - start > 0.02 || batch > (1L << 24)) break;
        batch *= 2;
    }
    std::vector<double> timesA, timesB;
    for (int round = 0; round < 15; ++round) {
        for (int which = 0; which < 2; ++which) {
            const std::function<void()> &op = which ? b : a;
            double start = Seconds();
            for (long i = 0; i < batch; ++i) op();
            (which ? timesB : timesA).push_back((Seconds() - start) * 1e6 / double(batch));
        }
    }
    return {Median(timesA), Median(timesB)};
}

struct Pair {
    IDirect3DSurface8 *left, *right;
    std::function<void()> release;
};

struct Measurement {
    double hook, floor;
};

Measurement MeasurePair(const PluginModule &plugin, const Pair &pair, IDirect3DDevice8 *device,
                        const FormatRule &format, uint32_t w, uint32_t h)
{
    uint32_t result = 0;
    auto times = TimeAgainstEachOther(
        [&] { result |= plugin.PreDisplay(0, 0, device, pair.left, pair.right); },
        [&] { FloorPair(pair.left, pair.right, format, w, h); });
    if (result != RESULT_OK) std::printf("  (the hook returned 0x%08X)\n", unsigned(result));
    return {times.first, times.second};
}

std::unique_ptr<Pair> MakePair(bool real, RealDevice &realDevice, const FormatRule &format, uint32_t w, uint32_t h)
{
    if (real) {
        IDirect3DSurface8 *left = realDevice.CreateImageSurface(w, h, format.code);
        IDirect3DSurface8 *right = realDevice.CreateImageSurface(w, h, format.code);
        if (!left || !right) {
            if (left) left->Release();
            if (right) right->Release();
            return nullptr;
        }
        return std::unique_ptr<Pair>(new Pair{left, right, [=] { left->Release(); right->Release(); }});
    }
    auto *left = new SurfaceDouble(format.code, w, h, format.size);
    auto *right = new SurfaceDouble(format.code, w, h, format.size);
    return std::unique_ptr<Pair>(new Pair{left, right, [=] { delete left; delete right; }});
}

void PrintRow(const char *kind, const FormatRule &format, uint32_t w, uint32_t h, const Measurement &m)
{
    std::printf("| %-7s | %-8s | %4u x %-4u | %9.2f | %9.2f | %5.2f |\n", kind, format.name, w, h, m.hook, m.floor,
                m.hook / m.floor);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    PluginModule plugin = LoadPlugin();
    if (!plugin.PreDisplay) {
        std::fprintf(stderr, "bench: the plug-in has no QEL_DD8PreDisplay\n");
        return 1;
    }
    RealDevice realDevice;
    Palette palette = GreyPalette();
    palette[0] = {0, 0, 0, 0};
    palette[PALETTE_WHITE] = {255, 255, 255, 0};
    // Wine's device never returns a palette, so P8 pairs get a device double that does; the
    // surfaces stay real or doubles as the row says.
    PaletteDevice paletteDevice(palette);

    const uint32_t sizes[][2] = {{640, 480}, {1920, 1080}, {3840, 2160}, {7680, 4320}};
    std::printf("Per-pair cost of QEL_DD8PreDisplay (median microseconds) against the floor\n\n");
    std::printf("| surface | format   | size        | hook (us) | floor (us)| ratio |\n");
    std::printf("|---------|----------|-------------|-----------|-----------|-------|\n");
    for (bool real : {false, true}) {
        if (real && !realDevice.Device()) {
            std::printf("(no real Direct3D 8 device: real surfaces skipped)\n");
            continue;
        }
        for (D3DFORMAT code : BenchFormats)
            for (const auto &size : sizes) {
                if (quick && size[0] > 640) continue;
                const FormatRule &format = RuleFor(code);
                std::unique_ptr<Pair> pair = MakePair(real, realDevice, format, size[0], size[1]);
                if (!pair) {
                    std::printf("| %-7s | %-8s | %4u x %-4u | cannot create the surfaces |\n", real ? "real" : "double",
                                format.name, size[0], size[1]);
                    continue;
                }
                IDirect3DDevice8 *device = format.palettized ? paletteDevice.Device() : realDevice.Device();
                PrintRow(real ? "real" : "double", format, size[0], size[1],
                         MeasurePair(plugin, *pair, device, format, size[0], size[1]));
                pair->release();
            }
    }

    std::printf("\nCost against height at width 1920, X8R8G8B8\n\n");
    std::printf("| surface | format   | size        | hook (us) | floor (us)| ratio |\n");
    std::printf("|---------|----------|-------------|-----------|-----------|-------|\n");
    for (bool real : {false, true}) {
        if (real && !realDevice.Device()) continue;
        double first = 0, last = 0;
        for (uint32_t h : {480u, 1080u, 2160u, 4320u}) {
            if (quick && h > 480) continue;
            const FormatRule &format = RuleFor(D3DFMT_X8R8G8B8);
            std::unique_ptr<Pair> pair = MakePair(real, realDevice, format, 1920, h);
            if (!pair) continue;
            Measurement m = MeasurePair(plugin, *pair, realDevice.Device(), format, 1920, h);
            PrintRow(real ? "real" : "double", format, 1920, h, m);
            (h == 480 ? first : last) = m.hook;
            pair->release();
        }
        if (first > 0 && last > 0)
            std::printf("| %-7s | 4320 rows cost %.2f x the 480-row case |\n", real ? "real" : "double", last / first);
    }

    // A palettized pair's extra work: the device's own palette read, and the read with the
    // search for exact black and white as the painter calls it.
    PALETTEENTRY entries[256];
    const uint32_t wanted[REFERENCE_COLOUR_COUNT] = {1, 0, 0, 0, 1, 0, 0};
    uint32_t indices[REFERENCE_COLOUR_COUNT] = {};
    auto read = [&] { paletteDevice.Device()->GetPaletteEntries(0, entries); };
    auto readAndSearch = [&] { MatchPaletteColours(paletteDevice.Device(), wanted, indices); };
    std::pair<double, double> palettePath = TimeAgainstEachOther(read, readAndSearch);
    std::printf("\nP8 palette (black at 0, white at %u, grey elsewhere) on the device double, per pair: "
                "read %.3f us, read and search %.3f us, search %.3f us\n",
                PALETTE_WHITE, palettePath.first, palettePath.second, palettePath.second - palettePath.first);

    const long calls = 100000;
    CountImports(plugin.module);
    ImportCounts before = CurrentImportCounts();
    long wrong = RunEveryHook(plugin, calls);
    ImportCounts after = CurrentImportCounts();
    std::printf("\nHeap allocations by the plug-in across %ld hook calls in all, every hook among them: %ld\n", calls,
                after.allocations - before.allocations);
    std::printf("Brushes created %ld, deleted %ld; device contexts taken %ld, released %ld; wrong results %ld\n",
                after.brushesCreated - before.brushesCreated, after.brushesDeleted - before.brushesDeleted,
                after.dcsTaken - before.dcsTaken, after.dcsReleased - before.dcsReleased, wrong);
    return 0;
}
