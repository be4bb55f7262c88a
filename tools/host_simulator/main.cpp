// The host simulator: stands in for a stereo host driver's Direct3D 8 display cycle, drives a
// plug-in through all its hooks, reads every marker back, and says whether each one is right.
#include <windows.h>

#include <d3d8.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eye_order_setting.h"
#include "pictures.h"
#include "plugin_hooks.h"
#include "surface_pixels.h"

namespace {

const uint32_t MAX_IMAGE_SIDE = 8192;
const int EXIT_MISMATCH = 1, EXIT_BAD_INPUT = 2;

struct Options {
    std::string plugin;
    uint32_t slot = 0;
    const HostFormat *format = FindHostFormat("X8R8G8B8");
    uint32_t width = 640, height = 480;
    bool rect = true, interlace = true;
    std::string eyeOrder = "both"; // 0, 1, both, registry
    std::string out = "qelsim-host-output";
    std::string decode;
};

void PrintHelp()
{
    std::printf(
        "qelsim_host: runs a stereo host's Direct3D 8 display cycle against an eye-marker plug-in\n"
        "and checks every marker it paints.\n\n"
        "  --plugin PATH          the plug-in DLL (default: QELSIM_DD8.dll beside this program)\n"
        "  --slot N               host slot 0-3 (default 0)\n"
        "  --format NAME          surface format (default X8R8G8B8), one of:\n"
        "                         %s\n"
        "  --size WxH             image size, 1 to %u each way (default 640x480)\n"
        "  --rect on|off          also mark a side-by-side pair of rectangles (default on)\n"
        "  --interlace on|off     also open the interlace marker window and reverse it\n"
        "                         (default on; slot 0 only)\n"
        "  --eye-order 0|1|both|registry\n"
        "                         LeftLongWhite to set for the slot (default both: one cycle each);\n"
        "                         registry: use what is stored. A changed value is put back after.\n"
        "  --out DIR              folder for the pictures (default qelsim-host-output)\n"
        "  --decode FILE.png      only read a captured picture's bottom row and say which eye it\n"
        "                         is for (with --eye-order 0 or 1; default 0)\n"
        "  --help                 this text\n\n"
        "Exit status: 0 all markers match, 1 a marker is wrong, 2 bad input.\n",
        HostFormatNames().c_str(), MAX_IMAGE_SIDE);
}

bool ParseOnOff(const std::string &text, bool &value)
{
    if (text == "on") value = true;
    else if (text == "off") value = false;
    else return false;
    return true;
}

bool ParseOptions(int argc, char **argv, Options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            PrintHelp();
            std::exit(0);
        }
        if (i + 1 >= argc) {
            error = option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument " + option;
            return false;
        }
        std::string value = argv[++i];
        if (option == "--plugin") {
            options.plugin = value;
        } else if (option == "--slot") {
            if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
                error = "--slot takes 0, 1, 2 or 3, not " + value;
                return false;
            }
            options.slot = uint32_t(value[0] - '0');
        } else if (option == "--format") {
            options.format = FindHostFormat(value);
            if (!options.format) {
                error = "unknown format " + value + "; the formats are " + HostFormatNames();
                return false;
            }
        } else if (option == "--size") {
            char *end = nullptr;
            unsigned long width = std::strtoul(value.c_str(), &end, 10);
            unsigned long height = (end && *end == 'x') ? std::strtoul(end + 1, &end, 10) : 0;
            if (!end || *end || width < 1 || height < 1 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
                error = "--size takes WIDTHxHEIGHT, each 1 to " + std::to_string(MAX_IMAGE_SIDE) + ", not " + value;
                return false;
            }
            options.width = uint32_t(width);
            options.height = uint32_t(height);
        } else if (option == "--rect" || option == "--interlace") {
            if (!ParseOnOff(value, option == "--rect" ? options.rect : options.interlace)) {
                error = option + " takes on or off, not " + value;
                return false;
            }
        } else if (option == "--eye-order") {
            if (value != "0" && value != "1" && value != "both" && value != "registry") {
                error = "--eye-order takes 0, 1, both or registry, not " + value;
                return false;
            }
            options.eyeOrder = value;
        } else if (option == "--out") {
            options.out = value;
        } else if (option == "--decode") {
            options.decode = value;
        } else {
            error = "unknown option " + option + " (see --help)";
            return false;
        }
    }
    return true;
}

std::string DefaultPluginPath()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    return self.substr(0, self.find_last_of("\\/") + 1) + "QELSIM_DD8.dll";
}

// Creates the folder (and its parents) and proves a file can be written in it.
bool PrepareOutputFolder(const std::string &folder, std::string &full, std::string &error)
{
    char buffer[MAX_PATH];
    if (!GetFullPathNameA(folder.c_str(), MAX_PATH, buffer, nullptr)) {
        error = "cannot use output folder " + folder;
        return false;
    }
    full = buffer;
    for (size_t at = full.find_first_of("\\/", 3); ; at = full.find_first_of("\\/", at + 1)) {
        std::string part = full.substr(0, at);
        CreateDirectoryA(part.c_str(), nullptr);
        if (at == std::string::npos) break;
    }
    std::string probe = full + "\\.write-test";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot write to output folder " + full + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(file);
    return true;
}

// A real Direct3D 8 device on a small window of the host's own, as a windowed host has.
struct HostDevice {
    HWND window = nullptr;
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *device = nullptr;
    PALETTEENTRY palette[256];
    bool paletteReadable = false;

    bool Create(std::string &error)
    {
        window = CreateWindowA("static", "qelsim host", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DDISPLAYMODE mode;
        if (!window || !d3d || FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
            error = "no Direct3D 8 on this display";
            return false;
        }
        D3DPRESENT_PARAMETERS present = {};
        present.Windowed = TRUE;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.BackBufferFormat = mode.Format;
        present.hDeviceWindow = window;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device))) {
            error = "cannot create a Direct3D 8 device";
            return false;
        }
        std::memset(palette, 0, sizeof(palette));
        paletteReadable = SUCCEEDED(device->GetPaletteEntries(0, palette));
        return true;
    }
    ~HostDevice()
    {
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
    }
    const PALETTEENTRY *Palette() const { return paletteReadable ? palette : nullptr; }
};

struct Report {
    int markers = 0, wrong = 0, checksFailed = 0;

    void Header()
    {
        std::printf("\n%-5s %-26s %-13s %-24s %5s %5s  %-8s %-9s %-24s %s\n", "eye", "step", "image", "result",
                    "run", "of", "colour", "reads as", "expected", "verdict");
    }
    void Marker(uint32_t eye, const char *step, const std::string &image, const char *result,
                const DecodedRow &row, uint32_t width, const std::string &expected, bool match)
    {
        ++markers;
        if (!match) ++wrong;
        std::string readsAs = !row.isMarker              ? "no marker"
                              : row.run == width / 4     ? "short"
                              : row.run == 3 * width / 4 ? "long"
                                                         : "other";
        std::printf("%-5u %-26s %-13s %-24s %5s %5u  %-8s %-9s %-24s %s\n", eye, step, image.c_str(), result,
                    row.isMarker ? std::to_string(row.run).c_str() : "-", width,
                    row.isMarker && row.run ? ColourName(row.colour).c_str() : "-", readsAs.c_str(),
                    expected.c_str(), match ? "match" : "WRONG");
    }
    void Check(bool ok, const std::string &what)
    {
        if (ok) return;
        ++checksFailed;
        std::printf("CHECK FAILED: %s\n", what.c_str());
    }
};

struct Host {
    Options options;
    Plugin plugin;
    HostDevice device;
    std::string outFolder;
    Report report;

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
    void CheckImage(uint32_t eye, const char *step, const std::string &name, uint32_t result,
                    const SurfaceImage &before, const SurfaceImage &after, uint32_t x0, uint32_t width,
                    uint32_t run)
    {
        MarkerExpectation expect = ExpectedMarker(*options.format, device.Palette());
        uint32_t height = after.height, markerRow = height - 1;
        bool match = result == expect.result;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = x0; x < x0 + width; ++x) {
                uint32_t want = before.Pixel(x, y);
                if (expect.marked && y == markerRow) want = x - x0 < run ? expect.markerPixel : expect.blackPixel;
                if (after.Pixel(x, y) != want) match = false;
            }
        std::vector<Rgb> row;
        for (uint32_t x = x0; x < x0 + width; ++x) row.push_back(after.Colour(x, markerRow, device.Palette()));
        std::string expected = !expect.marked ? std::string("untouched, ") + ResultName(expect.result)
                               : run == width / 4 ? "short"
                                                  : "long";
        report.Marker(eye, step, name, ResultName(result), DecodeRow(row), width, expected, match);
    }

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

    void FramePair(uint32_t eye)
    {
        const uint32_t w = options.width, h = options.height;
        IDirect3DSurface8 *left = NewSurface(w, h), *right = NewSurface(w, h);
        if (left && right) {
            SurfaceImage leftBefore, rightBefore, leftAfter, rightAfter;
            ReadSurfaceImage(left, *options.format, leftBefore);
            ReadSurfaceImage(right, *options.format, rightBefore);
            uint32_t result = plugin.Get<HookDisplay>(PRE_DISPLAY)(0, options.slot, device.device, left, right);
            ReadSurfaceImage(left, *options.format, leftAfter);
            ReadSurfaceImage(right, *options.format, rightAfter);
            uint32_t shortRun = w / 4, longRun = 3 * w / 4;
            CheckImage(eye, "QEL_DD8PreDisplay", "left", result, leftBefore, leftAfter, 0, w, eye ? longRun : shortRun);
            CheckImage(eye, "QEL_DD8PreDisplay", "right", result, rightBefore, rightAfter, 0, w, eye ? shortRun : longRun);
            std::string prefix = "eye" + std::to_string(eye) + "-frame-";
            SavePictures(prefix + "left", leftAfter);
            SavePictures(prefix + "right", rightAfter);
        }
        if (left) left->Release();
        if (right) right->Release();
    }

    void RectanglePair(uint32_t eye)
    {
        const uint32_t w = options.width, h = options.height;
        IDirect3DSurface8 *surface = NewSurface(2 * w, h);
        if (!surface) return;
        SurfaceImage before, after;
        ReadSurfaceImage(surface, *options.format, before);
        RECT leftRect = {0, 0, LONG(w), LONG(h)}, rightRect = {LONG(w), 0, LONG(2 * w), LONG(h)};
        // Unloaded first, so that the rectangle hook reads the slot's setting itself.
        report.Check(plugin.Get<Hook2>(PRE_DEINITIALIZE)(0, options.slot) == 0, "QEL_DD8PreDeinitialize failed");
        uint32_t result = plugin.Get<HookDisplayRect>(PRE_DISPLAY_RECT)(0, options.slot, device.device, surface,
                                                                       &leftRect, surface, &rightRect);
        ReadSurfaceImage(surface, *options.format, after);
        uint32_t shortRun = w / 4, longRun = 3 * w / 4;
        CheckImage(eye, "QEL_DD8PreDisplayRect", "left half", result, before, after, 0, w, eye ? longRun : shortRun);
        CheckImage(eye, "QEL_DD8PreDisplayRect", "right half", result, before, after, w, w, eye ? shortRun : longRun);
        SavePictures("eye" + std::to_string(eye) + "-side-by-side", after);
        surface->Release();
    }

    static void PumpMessages(DWORD milliseconds)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(5)) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        }
    }

    static HWND FindMarkerWindow()
    {
        for (HWND window = FindWindowExA(nullptr, nullptr, "QEL_SIM_CLASS_STRING", nullptr); window;
             window = FindWindowExA(nullptr, window, "QEL_SIM_CLASS_STRING", nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) return window;
        }
        return nullptr;
    }

    // Reads the window's two rows, checks them against the eye order, and pictures the bottom
    // of the screen as the window shows it.
    void CheckWindowRows(uint32_t eye, const char *step, const std::string &picture)
    {
        PumpMessages(300);
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
        HWND window = FindMarkerWindow();
        if (!window) {
            report.Marker(eye, step, "window", "no marker window", DecodedRow{false, 0, {}}, screenWidth, "a window", false);
            return;
        }
        HDC dc = GetDC(window);
        bool palettized = GetDeviceCaps(dc, BITSPIXEL) == 8;
        Picture bottom;
        bottom.width = uint32_t(screenWidth);
        bottom.height = 16;
        bottom.pixels.assign(size_t(bottom.width) * bottom.height, Rgb{0, 0, 0});
        for (int y = 0; y < 2; ++y) {
            std::vector<Rgb> row;
            for (int x = 0; x < screenWidth; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                row.push_back({GetRValue(c), GetGValue(c), GetBValue(c)});
            }
            for (int copy = 0; copy < 4; ++copy)
                std::copy(row.begin(), row.end(), bottom.pixels.begin() + size_t(8 + 4 * y + copy) * bottom.width);
            bool shortRow = (y == 0) == (eye == 0);
            uint32_t want = shortRow ? screenWidth / 4 : 3 * screenWidth / 4;
            Rgb colour = palettized ? Rgb{255, 255, 255} : Rgb{0, 0, 255};
            DecodedRow decoded = DecodeRow(row);
            bool match = decoded.isMarker && decoded.run == want && (want == 0 || decoded.colour == colour);
            report.Marker(eye, step, "window row " + std::to_string(y),
                          ("screen row " + std::to_string(screenHeight - 2 + y)).c_str(),
                          decoded, screenWidth, shortRow ? "short" : "long", match);
        }
        ReleaseDC(window, dc);
        Save(picture, bottom);
    }

    void Interlace(uint32_t eye)
    {
        report.Check(plugin.Get<Hook2>(INTERLACE_START)(0, 0) == 0, "QEL_DD8InterlaceStart failed");
        std::string prefix = "eye" + std::to_string(eye) + "-screen-bottom";
        CheckWindowRows(eye, "QEL_DD8InterlaceStart", prefix + ".png");
        report.Check(plugin.Get<Hook3>(INTERLACE_REVERSED)(0, 0, 1) == 0, "QEL_DD8InterlaceReversed failed");
        CheckWindowRows(eye ? 0 : 1, "QEL_DD8InterlaceReversed 1", prefix + "-reversed.png");
        report.Check(plugin.Get<Hook3>(INTERLACE_REVERSED)(0, 0, 0) == 0, "QEL_DD8InterlaceReversed failed");
        report.Check(plugin.Get<Hook2>(INTERLACE_STOP)(0, 0) == 0, "QEL_DD8InterlaceStop failed");
        PumpMessages(50);
        report.Check(FindMarkerWindow() == nullptr, "the marker window is still open after QEL_DD8InterlaceStop");
    }

    void Cycle(uint32_t eye)
    {
        uint32_t queue = 7;
        report.Check(plugin.Get<Hook5>(POST_INITIALIZE)(0, options.slot, 1, this, 1) == 0, "QEL_DD8PostInitialize failed");
        report.Check(plugin.Get<Hook0>(PRE_START)() == 0, "QEL_DD8PreStart failed");
        report.Check(plugin.Get<Hook0>(POST_START)() == 0, "QEL_DD8PostStart failed");
        report.Check(plugin.Get<HookQueue>(PRE_QUEUE)(0, 0, 0, 0, 0, 0, 0, &queue) == 0 && queue == 0,
                     "QEL_DD8PreQueue did not clear the queue output");
        report.Check(plugin.Get<Hook0>(POST_QUEUE)() == 0, "QEL_DD8PostQueue failed");
        FramePair(eye);
        report.Check(plugin.Get<Hook0>(POST_DISPLAY)() == 0, "QEL_DD8PostDisplay failed");
        if (options.rect) RectanglePair(eye);
        if (options.interlace && options.slot == 0) Interlace(eye);
        report.Check(plugin.Get<Hook0>(PRE_PAUSE)() == 0, "QEL_DD8PrePause failed");
        report.Check(plugin.Get<Hook0>(POST_PAUSE)() == 0, "QEL_DD8PostPause failed");
        report.Check(plugin.Get<Hook0>(CONFIGURE)() == 0, "QEL_DD8Configure failed");
        report.Check(plugin.Get<Hook2>(PRE_DEINITIALIZE)(0, options.slot) == 0, "QEL_DD8PreDeinitialize failed");
    }
};

int DecodePicture(const Options &options)
{
    Picture picture;
    std::string error;
    if (!ReadPng(options.decode, picture, error)) {
        std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    std::vector<Rgb> row(picture.pixels.end() - picture.width, picture.pixels.end());
    DecodedRow decoded = DecodeRow(row);
    uint32_t eyeOrder = options.eyeOrder == "1" ? 1 : 0;
    const uint32_t w = picture.width;
    bool isShort = decoded.isMarker && decoded.run == w / 4 && decoded.run > 0;
    bool isLong = decoded.isMarker && decoded.run == 3 * w / 4 && decoded.run > 0;
    if (!isShort && !isLong) {
        std::printf("%s: no eye marker in the bottom row\n", options.decode.c_str());
        return EXIT_MISMATCH;
    }
    // Eye order 0 gives the left image the short run.
    const char *eye = isShort == (eyeOrder == 0) ? "left" : "right";
    std::printf("%s: marker run %u of %u pixels (%s), %s: %s eye (LeftLongWhite %u)\n", options.decode.c_str(),
                decoded.run, w, isShort ? "a quarter" : "three quarters", ColourName(decoded.colour).c_str(),
                eye, eyeOrder);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    if (!options.decode.empty()) return DecodePicture(options);

    if (options.plugin.empty()) options.plugin = DefaultPluginPath();
    Host host;
    host.options = options;
    if (!LoadPluginHooks(options.plugin, host.plugin, error)) {
        std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    std::printf("plug-in: %s\n", host.plugin.path.c_str());
    int resolved = 0;
    for (const HookExport &hook : host.plugin.hooks) {
        if (hook.address) ++resolved;
        else
            std::printf("  %-26s ordinal %2u: %s\n", hook.name, hook.ordinal,
                        !hook.byName ? "missing" : "ordinal missing or not the same code as the name");
    }
    std::printf("exports: %d of %d resolve by name and by ordinal\n", resolved, int(HOOK_COUNT));

    std::vector<HookId> needed = {POST_INITIALIZE, PRE_DEINITIALIZE, PRE_START, POST_START, PRE_QUEUE,
                                  POST_QUEUE, PRE_DISPLAY, POST_DISPLAY, PRE_PAUSE, POST_PAUSE, CONFIGURE};
    if (options.rect) needed.push_back(PRE_DISPLAY_RECT);
    if (options.interlace) needed.insert(needed.end(), {INTERLACE_START, INTERLACE_STOP, INTERLACE_REVERSED});
    std::vector<std::string> missing = MissingHooks(host.plugin, needed);
    if (!missing.empty()) {
        std::string names;
        for (const std::string &name : missing) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "qelsim_host: the plug-in lacks hooks this cycle needs: %s\n", names.c_str());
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
    std::printf("images: %ux%u %s, slot %u%s\n", options.width, options.height, options.format->name, options.slot,
                options.interlace && options.slot != 0 ? " (interlace needs slot 0: skipped)" : "");

    EyeOrderSetting setting(options.slot);
    std::vector<uint32_t> eyeOrders;
    if (options.eyeOrder == "both") eyeOrders = {0, 1};
    else if (options.eyeOrder == "registry") eyeOrders = {setting.Stored()};
    else eyeOrders = {uint32_t(options.eyeOrder[0] - '0')};

    host.report.Header();
    for (uint32_t eye : eyeOrders) {
        if (options.eyeOrder != "registry" && !setting.Set(eye, error)) {
            std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
            return EXIT_BAD_INPUT;
        }
        host.Cycle(eye);
    }

    std::printf("\npictures: %s\n", host.outFolder.c_str());
    const Report &report = host.report;
    if (report.wrong == 0 && report.checksFailed == 0) {
        std::printf("all markers match (%d of %d)\n", report.markers, report.markers);
        return 0;
    }
    std::printf("markers do not match: %d of %d wrong, %d other checks failed\n", report.wrong, report.markers,
                report.checksFailed);
    return EXIT_MISMATCH;
}
