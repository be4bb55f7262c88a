// The render-loop benchmark: what the frame-pair hook costs a host that renders each eye into a
// lockable render target, marks the pair and presents it, and why (the locks). Prints figures,
// asserts nothing (see scripts/bench).
#include <windows.h>

#include <d3d8.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/plugin_module.h"
#include "tools/host_simulator/eye_scene.h"
#include "tools/host_support/windowed_device.h"

namespace {

// An odd count, so the median of the 15 samples is one that was really measured, the one at index
// 7 after sorting.
const int ROUNDS = 15;

// Counter ticks, as integers: the device may still change the x87 unit's precision.
int64_t Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Called on medians after the timing is over, so its floating-point work and its frequency query
// fall outside each timed span.
double TicksToMicroseconds(int64_t ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(ticks) * 1e6 / double(frequency.QuadPart);
}

// Takes its own copy because sorting reorders the samples. The list must not be empty; with an
// even count this would pick the upper of the two middle values.
int64_t MedianTicks(std::vector<int64_t> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A windowed device presenting on a window of the screen, with two lockable render targets of
// the given size (one per eye) and an image surface of the same size to compare locks with.
struct LoopDevice {
    WindowedDevice windowed;
    IDirect3DDevice8 *device = nullptr;
    IDirect3DSurface8 *targets[2] = {}, *backBuffer = nullptr, *depth = nullptr, *image = nullptr;
    uint32_t width = 0, height = 0;

    // Returns false at the first failure and leaves the surfaces made so far in their fields,
    // where the destructor releases them; the null ones are skipped.
    bool Create(uint32_t w, uint32_t h)
    {
        width = w;
        height = h;
        // The window is clamped to the screen but the targets are not: on a 1280 x 720 screen a
        // 1920 x 1080 run still renders full-size eyes and only the window shrinks.
        const DeviceWindow window = {"render loop", 0, WS_POPUP | WS_VISIBLE,
                                     std::min(int(w), GetSystemMetrics(SM_CXSCREEN)),
                                     std::min(int(h), GetSystemMetrics(SM_CYSCREEN))};
        std::string error;
        if (!windowed.Open(window, w, h, 0, error)) return false;
        device = windowed.Device();
        SetUpEyeScene(device);
        const D3DFORMAT format = windowed.DisplayFormat();
        // Bound by reference so that the created surface lands in the array. TRUE makes the target
        // lockable, without which LockRect on it would fail.
        for (IDirect3DSurface8 *&target : targets)
            if (FAILED(device->CreateRenderTarget(w, h, format, D3DMULTISAMPLE_NONE, TRUE, &target))) return false;
        // This getter and GetBackBuffer each add a reference, so both surfaces are released in the
        // destructor like the created ones.
        device->GetDepthStencilSurface(&depth);
        return SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) &&
               SUCCEEDED(device->CreateImageSurface(w, h, format, &image));
    }
    // The surfaces go before the device, which `windowed` releases.
    ~LoopDevice()
    {
        for (IDirect3DSurface8 *surface : {targets[0], targets[1], backBuffer, depth, image})
            if (surface) surface->Release();
    }

    // Both eyes share the one depth surface. The scene is drawn into whatever target is bound, so
    // the target has to be set first.
    void RenderEye(int eye, uint32_t frame)
    {
        device->SetRenderTarget(targets[eye], depth);
        RenderEyeScene(device, 0, width, height, eye == 1, frame);
    }

    // One frame pair as a page-flipping host shows it.
    void FramePair(const PluginModule *plugin, uint32_t frame)
    {
        RenderEye(0, frame);
        RenderEye(1, frame);
        // Unbinds the right eye's target before the hook and the copies use it. This happens with
        // and without the hook, so it cancels out of the difference.
        device->SetRenderTarget(backBuffer, depth);
        if (plugin) plugin->PreDisplay(0, 0, device, targets[0], targets[1]);
        // A pair costs two copies and two presents, left eye first. The null rectangle list with
        // count 0 copies the whole surface.
        for (IDirect3DSurface8 *target : targets) {
            device->CopyRects(target, nullptr, 0, backBuffer, nullptr);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
    }
};

// The time covers the lock and its unlock together. A failed lock is not unlocked, but its time is
// still returned as a sample.
int64_t TimedLock(IDirect3DSurface8 *surface, const RECT *rect)
{
    D3DLOCKED_RECT locked;
    int64_t start = Ticks();
    if (SUCCEEDED(surface->LockRect(&locked, rect, 0))) surface->UnlockRect();
    return Ticks() - start;
}

void FramePairFigures(const PluginModule &plugin, LoopDevice &loop)
{
    // Larger pairs take longer, so fewer fill a batch: 10 pairs at width 640, 4 at 1920.
    const int pairsPerBatch = loop.width > 1000 ? 4 : 10;
    std::vector<int64_t> with, without;
    uint32_t frame = 0;
    for (int warmUp = 0; warmUp < 3; ++warmUp) loop.FramePair(&plugin, frame++);
    // Batches without and with the hook alternate, so a slow drift of the machine affects both
    // lists alike. The frame number keeps rising across them all.
    for (int round = 0; round < ROUNDS; ++round)
        for (int hooked = 0; hooked < 2; ++hooked) {
            int64_t start = Ticks();
            // The integer division drops less than one tick per pair.
            for (int i = 0; i < pairsPerBatch; ++i) loop.FramePair(hooked ? &plugin : nullptr, frame++);
            (hooked ? with : without).push_back((Ticks() - start) / pairsPerBatch);
        }
    double withMs = TicksToMicroseconds(MedianTicks(with)) / 1000, withoutMs = TicksToMicroseconds(MedianTicks(without)) / 1000;
    std::printf("| %4u x %-4u | %9.2f | %9.2f | %5.2f | %9.2f |\n", loop.width, loop.height, withoutMs, withMs,
                withMs / withoutMs, withMs - withoutMs);
}

void LockFigures(LoopDevice &loop)
{
    // The right and bottom edges are exclusive: at 640 x 480 this is {0, 479, 640, 480}, one row
    // high.
    const RECT lastRow = {0, LONG(loop.height - 1), LONG(loop.width), LONG(loop.height)};
    std::vector<int64_t> firstWhole, firstRow, second, image;
    for (int round = 0; round < ROUNDS; ++round) {
        // The order matters. The first lock has to wait for the drawing just queued; the second
        // follows with nothing drawn in between, so it shows the cost of a lock alone.
        loop.RenderEye(0, uint32_t(round));
        firstWhole.push_back(TimedLock(loop.targets[0], nullptr));
        second.push_back(TimedLock(loop.targets[0], nullptr));
        // Renders again so that the one-row lock also comes first after drawing; otherwise it
        // would measure another second lock.
        loop.RenderEye(0, uint32_t(round));
        firstRow.push_back(TimedLock(loop.targets[0], &lastRow));
        // The image surface is never a render target here, so it gives the figure for a lock that
        // has no rendering into that surface to wait for.
        image.push_back(TimedLock(loop.image, nullptr));
    }
    std::printf("| %4u x %-4u | %9.0f | %9.0f | %9.1f | %9.1f |\n", loop.width, loop.height,
                TicksToMicroseconds(MedianTicks(firstWhole)), TicksToMicroseconds(MedianTicks(firstRow)),
                TicksToMicroseconds(MedianTicks(second)), TicksToMicroseconds(MedianTicks(image)));
}

} // namespace

int main(int argc, char **argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    PluginModule plugin = LoadPlugin();
    plugin.PostInitialize(0, 0, 1, &RequiredObject, 1);
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{640, 480}};
    if (!quick) sizes.push_back({1920, 1080});

    std::printf("Frame pair in a render loop: render each eye into a lockable render target, the hook,\n"
                "copy each eye to the back buffer and Present it (median milliseconds per pair)\n\n");
    std::printf("| size        | no hook   | with hook | ratio | hook adds |\n");
    std::printf("|-------------|-----------|-----------|-------|-----------|\n");
    int noDevice = 0;
    for (const auto &size : sizes) {
        // Scoped to the iteration, so one size's device and surfaces are gone before the next size
        // creates its own, also when `continue` leaves early.
        LoopDevice loop;
        if (!loop.Create(size.first, size.second)) {
            std::printf("| %4u x %-4u | no device |\n", size.first, size.second);
            ++noDevice;
            continue;
        }
        FramePairFigures(plugin, loop);
    }
    std::printf("\nOne LockRect/UnlockRect (median microseconds)\n\n");
    std::printf("| size        | render target, first lock after rendering | the same, last row only | "
                "render target, second lock | image surface |\n");
    std::printf("|-------------|-----------|-----------|-----------|-----------|\n");
    for (const auto &size : sizes) {
        LoopDevice loop;
        if (loop.Create(size.first, size.second)) LockFigures(loop);
    }
    // By now every LoopDevice has been destroyed, and the plug-in is told to finish while its
    // module is still loaded.
    plugin.PreDeinitialize(0, 0);
    UnloadPlugin(plugin);
    // A table without figures is no result.
    if (noDevice) std::printf("\nno device for %d of %zu sizes: no figures\n", noDevice, sizes.size());
    // One missing size is enough for exit code 1, even if the other size printed its figures.
    return noDevice ? 1 : 0;
}
