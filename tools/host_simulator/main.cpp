// The host simulator: stands in for a stereo host driver's Direct3D 8 display cycle, drives a
// plug-in through all its hooks, reads every marker back, and says whether each one is right.
#include <windows.h>

#include <d3d8.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decode_pictures.h"
#include "eye_order_setting.h"
#include "options.h"
#include "pictures.h"
#include "plugin_hooks.h"
#include "presented_frames.h"
#include "report.h"
#include "surface_pixels.h"
#include "tools/host_support/child_process.h"
#include "tools/host_support/windowed_device.h"

namespace {

// Runs a plug-in through a stereo display cycle and checks the marks it leaves. main parses the
// options, then either decodes pictures or loads the plug-in, checks its hooks, the registry
// access, the output folder and the device, and calls Cycle once per eye order pass. Cycle calls
// the hooks in a fixed order; its image steps read surfaces or the screen back after a hook,
// compare them with what the eye order calls for, and save pictures. Failed checks go to the
// shared Report without stopping the run, and its verdict becomes the exit status.
std::string DefaultPluginPath() { return ProgramFolder() + "QELSIM_DD8.dll"; }

// Creates the folder (and its parents) and proves a file can be written in it.
bool PrepareOutputFolder(const std::string &folder, std::string &full, std::string &error)
{
    full = FullPath(folder);
    if (full.empty()) {
        error = "cannot use output folder " + folder;
        return false;
    }
    // The search starts after the drive's root, so C:\out\run creates C:\out and then C:\out\run.
    // Results are ignored because a folder that exists already makes the call fail; the probe file
    // below decides whether the folder is usable.
    for (size_t at = full.find_first_of("\\/", 3); ; at = full.find_first_of("\\/", at + 1)) {
        std::string part = full.substr(0, at);
        CreateDirectoryW(Utf16(part).c_str(), nullptr);
        if (at == std::string::npos) break;
    }
    std::string probe = full + "\\.write-test";
    // The system deletes the file when its handle is closed, so the probe leaves nothing behind.
    HANDLE file = CreateFileW(Utf16(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot write to output folder " + full + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(file);
    return true;
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT *, LPARAM list)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoA(monitor, &info);
    auto *monitors = reinterpret_cast<std::vector<RECT> *>(list);
    // Inserting the primary at the front makes it index 0 wherever it comes in the enumeration;
    // the others keep their order.
    monitors->insert(info.dwFlags & MONITORINFOF_PRIMARY ? monitors->begin() : monitors->end(), info.rcMonitor);
    return TRUE;
}

// The desktop's monitors: the primary first (monitor 0), then the others as the system lists them.
std::vector<RECT> Monitors()
{
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// "monitor 1 (800,0 1024x768)"
std::string MonitorName(size_t index, const RECT &rect)
{
    return "monitor " + std::to_string(index) + " (" + std::to_string(rect.left) + "," + std::to_string(rect.top) +
           " " + std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top) + ")";
}

// A real Direct3D 8 device on a small window of the host's own, as a windowed host has.
struct HostDevice {
    WindowedDevice windowed;
    IDirect3DDevice8 *device = nullptr;
    PALETTEENTRY palette[256];
    bool paletteReadable = false;

    bool Create(std::string &error)
    {
        if (!windowed.Open({"qelsim host", 0, WS_OVERLAPPEDWINDOW, 160, 120}, 0, 0, 0, error)) return false;
        device = windowed.Device();
        std::memset(palette, 0, sizeof(palette));
        // A device without a readable palette is no error: Palette() then gives null, and that is
        // what the marker expectation and the colour conversion receive.
        paletteReadable = SUCCEEDED(device->GetPaletteEntries(0, palette));
        return true;
    }
    const PALETTEENTRY *Palette() const { return paletteReadable ? palette : nullptr; }
};

// What the cycle needs, filled in by main before the first Cycle: options, plug-in, created
// device, output folder and monitors. The steps share the report, so the outcome of a run covers
// its passes together. Members are destroyed in reverse order, which lets the device go before the
// plug-in.
struct Host {
    Options options;
    Plugin plugin;
    HostDevice device;
    std::string outFolder;
    Report report;
    std::vector<RECT> monitors; // the primary first

    void SavePictures(const std::string &name, const SurfaceImage &image)
    {
        Picture picture;
        picture.width = image.width;
        picture.height = image.height;
        picture.pixels = image.Colours(device.Palette());
        Save(name + ".png", picture);
        Save(name + "-bottom.png", MagnifiedBottomRows(picture, 8, 8));
    }
    void Save(const std::string &file, const Picture &picture)
    {
        std::string error;
        report.Check(WritePng(outFolder + "\\" + file, picture, error), error);
    }

    // One image: columns [x0, x0 + width) of the surface. The marker row must be exactly as
    // expected and every other pixel of the image as it was before.
    void CheckImage(uint32_t eyeOrder, const char *step, const std::string &name, uint32_t result,
                    const SurfaceImage &before, const SurfaceImage &after, uint32_t x0, uint32_t width,
                    uint32_t run)
    {
        MarkerExpectation expect = ExpectedMarker(*options.format, device.Palette());
        uint32_t height = after.height, markerRow = height - 1;
        bool match = result == expect.result;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = x0; x < x0 + width; ++x) {
                uint32_t want = before.Pixel(x, y);
                // For the right half of a pair of images 640 wide, x0 is 640 and a short run is
                // 160: columns 640 to 799 want the marker pixel and 800 to 1279 the black one.
                // When the format is not marked, this row must be unchanged like the others.
                if (expect.marked && y == markerRow) want = x - x0 < run ? expect.markerPixel : expect.blackPixel;
                if (after.Pixel(x, y) != want) match = false;
            }
        std::vector<Rgb> row;
        for (uint32_t x = x0; x < x0 + width; ++x) row.push_back(after.Colour(x, markerRow, device.Palette()));
        // The result a correct plug-in gives for an untouched image is in the images line above.
        const char *expected = !expect.marked ? "untouched" : run == width / 4 ? "short" : "long";
        report.Marker(eyeOrder, step, name, "surface", ResultName(result), DecodeRow(row), width, expected, match);
    }

    // Returns null after recording a failed check; otherwise the caller must release the surface.
    // The test picture gives it contents to compare against, so that a hook writing outside the
    // marker row shows up.
    IDirect3DSurface8 *NewSurface(uint32_t width, uint32_t height)
    {
        IDirect3DSurface8 *surface = nullptr;
        if (FAILED(device.device->CreateImageSurface(width, height, options.format->code, &surface))) {
            report.Check(false, std::string("the device cannot create a ") + options.format->name + " surface");
            return nullptr;
        }
        report.Check(FillWithTestPicture(surface, *options.format), "cannot lock a new surface");
        return surface;
    }

    void FramePair(uint32_t eyeOrder)
    {
        const uint32_t w = options.width, h = options.height;
        // Both are made before either is tested, so one may be null while the other is not; that
        // is why they are released separately below.
        IDirect3DSurface8 *left = NewSurface(w, h), *right = NewSurface(w, h);
        if (left && right) {
            SurfaceImage leftBefore, rightBefore, leftAfter, rightAfter;
            ReadSurfaceImage(left, *options.format, leftBefore);
            ReadSurfaceImage(right, *options.format, rightBefore);
            uint32_t result = plugin.hooks.PreDisplay(0, options.slot, device.device, left, right);
            ReadSurfaceImage(left, *options.format, leftAfter);
            ReadSurfaceImage(right, *options.format, rightAfter);
            // Eye order 0 gives the left eye the short run and the right eye the long one, 1 the
            // reverse. At width 640 these are 160 and 480 pixels. Multiplying first matters for
            // widths not divisible by 4: 10 gives 7, where 3 * (w / 4) would give 6.
            uint32_t shortRun = w / 4, longRun = 3 * w / 4;
            CheckImage(eyeOrder, "QEL_DD8PreDisplay", "left", result, leftBefore, leftAfter, 0, w,
                       eyeOrder ? longRun : shortRun);
            CheckImage(eyeOrder, "QEL_DD8PreDisplay", "right", result, rightBefore, rightAfter, 0, w,
                       eyeOrder ? shortRun : longRun);
            std::string prefix = "eye" + std::to_string(eyeOrder) + "-frame-";
            SavePictures(prefix + "left", leftAfter);
            SavePictures(prefix + "right", rightAfter);
        }
        if (left) left->Release();
        if (right) right->Release();
    }

    void RectanglePair(uint32_t eyeOrder)
    {
        const uint32_t w = options.width, h = options.height;
        IDirect3DSurface8 *surface = NewSurface(2 * w, h);
        if (!surface) return;
        SurfaceImage before, after;
        ReadSurfaceImage(surface, *options.format, before);
        RECT leftRect = {0, 0, LONG(w), LONG(h)}, rightRect = {LONG(w), 0, LONG(2 * w), LONG(h)};
        // Unloaded first, so that the rectangle hook reads the slot's setting itself.
        report.Check(plugin.hooks.PreDeinitialize(0, options.slot) == 0, "QEL_DD8PreDeinitialize failed");
        // Both eyes share one surface, told apart by their rectangles, whose right edge is
        // exclusive: at width 640 the halves are columns 0 to 639 and 640 to 1279.
        uint32_t result = plugin.hooks.PreDisplayRect(0, options.slot, device.device, surface, &leftRect,
                                                     surface, &rightRect);
        ReadSurfaceImage(surface, *options.format, after);
        uint32_t shortRun = w / 4, longRun = 3 * w / 4;
        CheckImage(eyeOrder, "QEL_DD8PreDisplayRect", "left half", result, before, after, 0, w,
                   eyeOrder ? longRun : shortRun);
        CheckImage(eyeOrder, "QEL_DD8PreDisplayRect", "right half", result, before, after, w, w,
                   eyeOrder ? shortRun : longRun);
        SavePictures("eye" + std::to_string(eyeOrder) + "-side-by-side", after);
        surface->Release();
    }

    static void PumpMessages(DWORD milliseconds)
    {
        // Unsigned subtraction keeps the time right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x10 is 32 ms. The wait does not end early when the queue is empty, so messages that
        // arrive later are still dispatched.
        for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(5)) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        }
    }

    static HWND FindMarkerWindow()
    {
        // Another process may have a window of the same class, so the search goes on past those
        // until one belongs to this process, where the plug-in is loaded.
        for (HWND window = FindWindowExA(nullptr, nullptr, "QEL_SIM_CLASS_STRING", nullptr); window;
             window = FindWindowExA(nullptr, window, "QEL_SIM_CLASS_STRING", nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) return window;
        }
        return nullptr;
    }

    // Reads the last two rows of the monitor from the screen, checks them against the eye order
    // and that the marker window covers them, and pictures them. result: the step's hook's.
    void CheckWindowRows(uint32_t eyeOrder, const char *step, uint32_t result, size_t monitor,
                         const std::string &picture)
    {
        PumpMessages(300);
        const RECT &area = monitors[monitor];
        const std::string monitorName = MonitorName(monitor, area);
        const int width = area.right - area.left;
        // The bottom edge is exclusive: on a monitor 768 high at the desktop's origin the strip is
        // rows 766 and 767.
        const RECT strip = {area.left, area.bottom - 2, area.right, area.bottom};
        HWND window = FindMarkerWindow();
        if (!window) {
            report.Marker(eyeOrder, step, "no marker window", ("monitor " + std::to_string(monitor)).c_str(),
                          ResultName(result), DecodedRow{false, 0, {}}, width, "a window", false);
            return;
        }
        RECT placed = {};
        GetWindowRect(window, &placed);
        report.Check(EqualRect(&placed, &strip) != FALSE,
                     "the marker window is at " + std::to_string(placed.left) + "," + std::to_string(placed.top) +
                         ", not over the last two rows of " + monitorName);
        Picture rows;
        report.Check(CaptureScreen(strip, rows), "cannot read the screen's last two rows on " + monitorName);
        // Guarantees two full rows for the slices below even when the capture failed; pixels added
        // here are black.
        rows.pixels.resize(size_t(width) * 2, Rgb{0, 0, 0});
        HDC screen = GetDC(nullptr);
        bool palettized = GetDeviceCaps(screen, BITSPIXEL) == 8;
        ReleaseDC(nullptr, screen);
        Picture bottom;
        bottom.width = uint32_t(width);
        // The saved picture has 16 rows: eight black ones, then the upper captured row four times,
        // as rows 8 to 11, and the lower one four times, as 12 to 15.
        bottom.height = 16;
        bottom.pixels.assign(size_t(bottom.width) * bottom.height, Rgb{0, 0, 0});
        for (int y = 0; y < 2; ++y) {
            std::vector<Rgb> row(rows.pixels.begin() + size_t(y) * width, rows.pixels.begin() + size_t(y + 1) * width);
            for (int copy = 0; copy < 4; ++copy)
                std::copy(row.begin(), row.end(), bottom.pixels.begin() + size_t(8 + 4 * y + copy) * bottom.width);
            // The two window rows carry opposite runs: with eye order 0 the upper is short and the
            // lower long, with 1 the other way round. On a monitor 1024 wide that is 256 and 768
            // pixels.
            bool shortRow = (y == 0) == (eyeOrder == 0);
            uint32_t want = shortRow ? width / 4 : 3 * width / 4;
            Rgb colour = palettized ? Rgb{255, 255, 255} : Rgb{0, 0, 255};
            DecodedRow decoded = DecodeRow(row);
            // With a wanted run of 0, on a width under 4, there is no marker pixel whose colour
            // could be compared.
            bool match = decoded.isMarker && decoded.run == want && (want == 0 || decoded.colour == colour);
            // The monitor's place and size are in the monitors line above the table.
            const std::string source = "monitor " + std::to_string(monitor) + " row " + std::to_string(strip.top + y);
            report.Marker(eyeOrder, step, "window row " + std::to_string(y), source.c_str(), ResultName(result),
                          decoded, width, shortRow ? "short" : "long", match);
        }
        Save(picture, bottom);
    }

    // A window of the host's, shown and active on the monitor: where the plug-in puts its marker.
    // (The device's window stays hidden: it only makes surfaces.)
    static HWND OpenHostWindowOn(const RECT &area)
    {
        // Placed 40 pixels in from the monitor's corner, so that it starts on that monitor and not
        // on a neighbour. The caller destroys it.
        HWND window = CreateWindowExA(0, "static", "qelsim host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, area.left + 40,
                                      area.top + 40, 240, 160, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(window);
        PumpMessages(100);
        return window;
    }

    void Interlace(uint32_t eyeOrder)
    {
        for (size_t monitor = 0; monitor < monitors.size(); ++monitor) {
            if (options.monitor != EVERY_MONITOR && size_t(options.monitor) != monitor) continue;
            HWND hostWindow = OpenHostWindowOn(monitors[monitor]);
            uint32_t started = plugin.hooks.InterlaceStart(0, 0);
            report.Check(started == 0, "QEL_DD8InterlaceStart failed");
            std::string prefix = "eye" + std::to_string(eyeOrder) + "-screen-bottom" +
                                 (monitor ? "-monitor" + std::to_string(monitor) : "");
            CheckWindowRows(eyeOrder, "QEL_DD8InterlaceStart", started, monitor, prefix + ".png");
            uint32_t reversed = plugin.hooks.InterlaceReversed(0, 0, 1);
            report.Check(reversed == 0, "QEL_DD8InterlaceReversed failed");
            // Reversing swaps the rows, so the window must now look as it would for the other eye
            // order, although the stored setting is unchanged. The picture keeps the pass's own
            // eye order in its name.
            CheckWindowRows(eyeOrder ? 0 : 1, "QEL_DD8InterlaceReversed 1", reversed, monitor,
                            prefix + "-reversed.png");
            // Reversal is switched off again before stopping, so that the next monitor's start is
            // not checked with it still on.
            report.Check(plugin.hooks.InterlaceReversed(0, 0, 0) == 0, "QEL_DD8InterlaceReversed failed");
            report.Check(plugin.hooks.InterlaceStop(0, 0) == 0, "QEL_DD8InterlaceStop failed");
            PumpMessages(50);
            // A window left over here could be found by FindMarkerWindow on the next monitor and
            // checked in place of the new one.
            report.Check(FindMarkerWindow() == nullptr, "the marker window is still open after QEL_DD8InterlaceStop");
            DestroyWindow(hostWindow);
        }
    }

    // Presented frames fill a window of the image size, which must lie on the screen to be read,
    // and must have rows above the marker for the host to see that a frame has arrived.
    bool PresentationFits() const
    {
        return options.width >= MIN_PRESENTED_SIDE && options.height >= MIN_PRESENTED_SIDE &&
               options.width <= uint32_t(GetSystemMetrics(SM_CXSCREEN)) &&
               options.height <= uint32_t(GetSystemMetrics(SM_CYSCREEN));
    }

    // Calls the hooks in a set order, from QEL_DD8PostInitialize to QEL_DD8PreDeinitialize, with
    // the optional steps between display and pause. No hook called here is given eyeOrder: it must
    // already be what the registry holds for the slot, and it serves to work out what to expect.
    void Cycle(uint32_t eyeOrder)
    {
        // Starts at something other than 0 to show whether the hook really writes its output; &&
        // makes sure queue is read after the call.
        unsigned int queue = 7;
        report.Check(plugin.hooks.PostInitialize(0, options.slot, 1, this, 1) == 0, "QEL_DD8PostInitialize failed");
        report.Check(plugin.hooks.PreStart() == 0, "QEL_DD8PreStart failed");
        report.Check(plugin.hooks.PostStart() == 0, "QEL_DD8PostStart failed");
        report.Check(plugin.hooks.PreQueue(0, 0, 0, 0, 0, 0, 0, &queue) == 0 && queue == 0,
                     "QEL_DD8PreQueue did not clear the queue output");
        report.Check(plugin.hooks.PostQueue() == 0, "QEL_DD8PostQueue failed");
        FramePair(eyeOrder);
        report.Check(plugin.hooks.PostDisplay() == 0, "QEL_DD8PostDisplay failed");
        if (options.rect) RectanglePair(eyeOrder);
        if (options.present && PresentationFits())
            PresentFramePairs(options, plugin.hooks, eyeOrder, outFolder, report);
        if (options.interlace && options.slot == 0) Interlace(eyeOrder);
        report.Check(plugin.hooks.PrePause() == 0, "QEL_DD8PrePause failed");
        report.Check(plugin.hooks.PostPause() == 0, "QEL_DD8PostPause failed");
        report.Check(plugin.hooks.Configure() == 0, "QEL_DD8Configure failed");
        // Ends the pass unloaded, so that the next one initialises anew after its eye order has
        // been set.
        report.Check(plugin.hooks.PreDeinitialize(0, options.slot) == 0, "QEL_DD8PreDeinitialize failed");
    }
};

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    // Decoding needs no plug-in, device or registry, so it returns before any of them is touched.
    if (!options.decode.empty()) return DecodePictures(options);

    if (options.plugin.empty()) options.plugin = DefaultPluginPath();
    Host host;
    host.options = options;
    if (!LoadPluginHooks(options.plugin, host.plugin, error)) {
        std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    std::printf("plug-in: %s\n", host.plugin.path.c_str());
    int resolved = 0;
    for (const HookExport &hook : host.plugin.exports) {
        // Exports that do not resolve are listed but do not stop the run here; a missing hook ends
        // it below if this cycle needs it.
        if (hook.address) ++resolved;
        else
            std::printf("  %-26s ordinal %2u: %s\n", hook.name, hook.ordinal,
                        !hook.byName ? "missing" : "ordinal missing or not the same code as the name");
    }
    std::printf("exports: %d of %d resolve by name and by ordinal\n", resolved, int(HOOK_COUNT));

    // Every hook the cycle calls: it initialises through QEL_DD8PostInitialize only, and the
    // rectangle and interlace hooks only for their steps.
    HookSelection needed;
    needed.PostInitializeEx = false;
    // Presenting frames counts as a use of the rectangle hook, so the hook is needed even when the
    // rectangle step is off.
    needed.PreDisplayRect = options.rect || options.present;
    needed.InterlaceStart = needed.InterlaceStop = needed.InterlaceReversed = options.interlace;
    std::vector<std::string> missing = MissingHooks(host.plugin.exports, needed);
    if (!missing.empty()) {
        std::string names;
        for (const std::string &name : missing) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "qelsim_host: the plug-in lacks hooks this cycle needs: %s\n", names.c_str());
        return EXIT_BAD_INPUT;
    }
    // What the plug-in will read for the slot, and whether the run may set it, before anything
    // is touched.
    EyeOrderSetting setting(options.slot);
    std::printf("%s\n", setting.Describe().c_str());
    std::vector<EyeOrderPass> passes = EyeOrderPasses(options.eyeOrder, setting.Stored());
    bool setsEyeOrder = std::any_of(passes.begin(), passes.end(), [](const EyeOrderPass &pass) { return pass.set; });
    if (setsEyeOrder && !setting.CanSet(error)) {
        std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    if (!PrepareOutputFolder(options.out, host.outFolder, error) || !host.device.Create(error)) {
        std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    HDC screen = GetDC(nullptr);
    std::printf("display: %dx%d, %d bits per pixel; device palette %s\n", GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN), GetDeviceCaps(screen, BITSPIXEL),
                host.device.paletteReadable ? "readable" : "not readable");
    ReleaseDC(nullptr, screen);
    host.monitors = Monitors();
    std::string monitors;
    for (size_t i = 0; i < host.monitors.size(); ++i)
        monitors += (i ? ", " : "") + MonitorName(i, host.monitors[i]);
    std::printf("monitors: %s\n", monitors.c_str());
    if (options.monitor != EVERY_MONITOR && size_t(options.monitor) >= host.monitors.size()) {
        std::fprintf(stderr, "qelsim_host: --monitor %d: the desktop has %u monitor%s\n", options.monitor,
                     unsigned(host.monitors.size()), host.monitors.size() == 1 ? "" : "s");
        return EXIT_BAD_INPUT;
    }
    std::printf("images: %ux%u %s, slot %u%s\n", options.width, options.height, options.format->name, options.slot,
                options.interlace && options.slot != 0 ? " (interlace needs slot 0: skipped)" : "");
    MarkerExpectation expect = ExpectedMarker(*options.format, host.device.Palette());
    if (!expect.marked)
        std::printf("a correct plug-in leaves these images untouched and answers %s\n", ResultName(expect.result));
    if (options.present)
        std::printf("presented frames: %u pair%s per path in the display's format%s\n", options.frames,
                    options.frames == 1 ? "" : "s",
                    host.PresentationFits() ? "" : " (the images do not fit on the screen or are under 8x8: skipped)");

    host.report.Header();
    for (const EyeOrderPass &pass : passes) {
        // A pass that does not set runs with what the registry holds at that moment. The write has
        // to come before Cycle, whose first hook initialises the slot.
        if (pass.set && !setting.Set(pass.eyeOrder, error)) {
            std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
            return EXIT_BAD_INPUT;
        }
        host.Cycle(pass.eyeOrder);
    }

    std::printf("\npictures: %s\n", host.outFolder.c_str());
    // The verdict is worked out before the locals are destroyed, so restoring the registry has no
    // effect on the exit status.
    return host.report.Verdict();
}
