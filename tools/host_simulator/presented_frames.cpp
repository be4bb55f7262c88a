// The host simulator's presentation paths and its screen read-back.
#include "presented_frames.h"

#include <windows.h>

#include <d3d8.h>

#include <cstdio>
#include <memory>

#include "eye_scene.h"
#include "pictures.h"
#include "tools/host_support/child_process.h"
#include "tools/host_support/windowed_device.h"

namespace {

// A presented frame reaches the screen within a few milliseconds (more on a busy machine); a
// frame that is not there after this long never arrived.
const DWORD ARRIVAL_TIMEOUT_MS = 2000;

// Empties this thread's queue without waiting for more, so the window keeps handling its messages
// while a capture loop runs.
void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// The screen's pixels under the window's client area (or any area), copied with GDI (the device's own front
// buffer copy is not a trustworthy source), in the colours the back buffer format can hold.
class ScreenReader {
public:
    // Sets up a 32-bit bitmap that GDI can copy into and this process can read directly through
    // `bits_`. The format is held by reference and must outlive the reader. The window may be null
    // if only CaptureAt is used.
    ScreenReader(HWND window, uint32_t width, uint32_t height, const FormatRule &format)
        : window_(window), width_(width), height_(height), format_(format)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = LONG(width);
        info.bmiHeader.biHeight = -LONG(height); // top-down
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel the rows need no padding, so together with the top-down order
        // `bits_[i]` is the same pixel as `pixels[i]` of a Picture.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        memoryDc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(memoryDc_, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits_), nullptr, 0);
        // The context's original bitmap is remembered because ours must be selected out again
        // before it can be deleted.
        old_ = SelectObject(memoryDc_, bitmap_);
    }
    ~ScreenReader()
    {
        // The order matters: a bitmap still selected into a context cannot be deleted properly.
        // `bits_` points into the bitmap and goes with it.
        SelectObject(memoryDc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memoryDc_);
    }
    // A copy would own the same GDI handles and free them a second time.
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    bool Capture(Picture &picture)
    {
        POINT origin = {0, 0};
        // The client corner is looked up for every capture, so the reading follows the window if
        // it moves.
        ClientToScreen(window_, &origin);
        return CaptureAt(origin, picture);
    }

    // The pixels from `origin` (virtual-screen coordinates) on.
    bool CaptureAt(POINT origin, Picture &picture)
    {
        HDC screen = GetDC(nullptr);
        bool copied = BitBlt(memoryDc_, 0, 0, int(width_), int(height_), screen, origin.x, origin.y, SRCCOPY);
        ReleaseDC(nullptr, screen);
        // GDI may batch its drawing, so the copy has to be completed before the bitmap's memory is
        // read directly.
        GdiFlush();
        if (!copied) return false;
        picture.width = width_;
        picture.height = height_;
        picture.pixels.resize(size_t(width_) * height_);
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            uint32_t v = bits_[i];
            // Each value is laid out as 0x00RRGGBB, so 0x00FF8000 becomes 255, 128, 0. Quantize
            // then reduces the colour to what the back buffer's format can hold, which lets the
            // comparisons test for exact equality.
            picture.pixels[i] = Quantize(format_, {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        }
        return true;
    }

    // Captures until the rows above the bottom one show `expected` (or the time is up), so that
    // a frame is judged once it has arrived and a stale one fails. The differing pixels.
    size_t CaptureWhenShown(const Picture &expected, Picture &picture)
    {
        // `picture` ends up holding the last successful capture, matching or not, so a failed
        // frame can still be judged and saved.
        size_t differing = 0;
        for (DWORD start = GetTickCount();;) {
            PumpMessages();
            // A failed copy counts as every pixel differing, so it is tried again like a frame
            // that has not arrived yet.
            differing = Capture(picture) ? DifferingAbove(expected, picture) : expected.pixels.size();
            // The clock is tested after the capture, so at least one is made. The unsigned
            // subtraction stays right when the tick count wraps around.
            if (differing == 0 || GetTickCount() - start > ARRIVAL_TIMEOUT_MS) return differing;
            Sleep(1);
        }
    }

    static size_t DifferingAbove(const Picture &expected, const Picture &picture)
    {
        // The bottom row is left out because the marker is painted there after the expected
        // picture is taken. For 640x480 the first 640 * 479 = 306560 pixels are compared. Both
        // pictures must have the same size, with at least one row.
        size_t differing = 0, above = size_t(expected.width) * (expected.height - 1);
        for (size_t i = 0; i < above; ++i) differing += !(expected.pixels[i] == picture.pixels[i]);
        return differing;
    }

private:
    HWND window_;
    uint32_t width_, height_;
    const FormatRule &format_;
    HDC memoryDc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t *bits_ = nullptr;
};

} // namespace

bool CaptureScreen(RECT area, Picture &picture)
{
    // No window is needed, since CaptureAt takes screen coordinates. The right and bottom edges of
    // `area` are exclusive, so their differences are the size.
    ScreenReader reader(nullptr, uint32_t(area.right - area.left), uint32_t(area.bottom - area.top),
                        *FindFormatRule("X8R8G8B8"));
    return reader.CaptureAt(POINT{area.left, area.top}, picture);
}

namespace {

// A windowed device whose back buffer is the window's client area, on a topmost window at the
// screen's top left so that nothing covers what is read back.
struct PresentingDevice {
    WindowedDevice windowed;
    IDirect3DDevice8 *device = nullptr;
    const FormatRule *format = nullptr;
    std::unique_ptr<ScreenReader> screen; // last, so that it goes before the window it reads

    // A device whose presented frames are seen on the screen, or false with a message.
    bool Open(uint32_t width, uint32_t height, bool lockableBackBuffer, std::string &error)
    {
        // A popup without border or caption has a client area that fills the window, so back
        // buffer pixels and screen pixels correspond one to one.
        const DeviceWindow window = {"qelsim host presented frames", WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE,
                                     int(width), int(height)};
        if (!windowed.Open(window, width, height, lockableBackBuffer ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0, error))
            return false;
        format = FindFormatRule(windowed.DisplayFormat());
        // Has to come before the reader is made, which takes the format by reference.
        if (!format || TakesPaletteIndices(*format)) {
            error = "the display's format (" + std::to_string(windowed.DisplayFormat()) +
                    ") is not one the host presents in";
            return false;
        }
        device = windowed.Device();
        SetUpEyeScene(device);
        // The reader needs the open window and the known format, and WarmUp needs the reader, so
        // these steps keep this order.
        screen.reset(new ScreenReader(windowed.Window(), width, height, *format));
        if (!WarmUp(width, height)) {
            error = "the screen does not show what the device presents";
            return false;
        }
        return true;
    }

    // The first Present of a new device may never reach the screen: present two plain colours
    // in turn until the screen shows each, so that what is read back later can be trusted.
    bool WarmUp(uint32_t width, uint32_t height)
    {
        // Two different colours are needed: a single one could pass because the screen happened to
        // show it already. After a change of colour, a match proves that a new frame arrived.
        const Rgb colours[2] = {{255, 0, 0}, {0, 255, 0}};
        for (int attempt = 0; attempt < 3; ++attempt) {
            bool shown = true;
            for (const Rgb &colour : colours) {
                device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(colour.r, colour.g, colour.b), 1.0f, 0);
                device->Present(nullptr, nullptr, nullptr, nullptr);
                Picture plain, seen;
                plain.width = width;
                plain.height = height;
                // The expected colour goes through the same reduction as the captured pixels;
                // otherwise a 16-bit display could fail to match.
                plain.pixels.assign(size_t(width) * height, Quantize(*format, colour));
                // A miss spoils the whole attempt, but the other colour is still presented. With
                // three attempts of two colours, each waiting about two seconds, a screen that
                // never changes is given up after about twelve seconds.
                if (screen->CaptureWhenShown(plain, seen) != 0) shown = false;
            }
            if (shown) return true;
        }
        return false;
    }
};

Picture PictureOf(const SurfaceImage &image)
{
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels = image.Colours(nullptr);
    return picture;
}

// Cuts out a full-height strip, which lets one eye's half be checked like a whole picture. `x0 +
// width` must not exceed the picture's width.
Picture Columns(const Picture &picture, uint32_t x0, uint32_t width)
{
    Picture part;
    part.width = width;
    part.height = picture.height;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = x0; x < x0 + width; ++x) part.pixels.push_back(picture.pixels[size_t(y) * picture.width + x]);
    return part;
}

std::string FrameName(uint32_t frame)
{
    char name[32];
    // Frames are counted from 0 in the code and from 1 in names: frame 0 is "frame001". The zeros
    // keep names in order up to 999; the thousandth is "frame1000".
    std::snprintf(name, sizeof(name), "frame%03u", frame + 1);
    return name;
}

// What both presentation paths share for one eye order. It holds references to the caller's
// options, hooks and report, so it must not outlive the call that made it.
struct PresentationRun {
    const Options &options;
    const PluginHooks &hooks;
    uint32_t eyeOrder;
    std::string outFolder;
    Report &report;

    std::string CaptureFolder(const char *path)
    {
        std::string folder = outFolder + "\\eye" + std::to_string(eyeOrder) + "-" + path;
        // The result is not looked at, since the folder may exist from an earlier run. Only the
        // last level is created, so `outFolder` must exist already.
        CreateDirectoryW(Utf16(folder).c_str(), nullptr);
        return folder;
    }

    // One presented eye: the bottom row must be the eye's marker and the rows above the eye's
    // picture as rendered; the capture is kept as a picture.
    void CheckPresentedEye(const char *step, Eye eye, uint32_t frame, uint32_t result, const Picture &captured,
                           size_t differingAbove, const std::string &file, EyeSequence &sequence)
    {
        const uint32_t width = captured.width;
        // The pixels are stored row by row from the top, so the last `width` of them are the
        // bottom row.
        std::vector<Rgb> bottom(captured.pixels.end() - width, captured.pixels.end());
        DecodedRow row = DecodeRow(bottom);
        // Under eye order 0 the left eye has the short marker and the right eye the long one;
        // under order 1 it is the other way round. Comparing the two conditions covers all four
        // cases.
        bool wantShort = (eye == LEFT_EYE) == (eyeOrder == 0);
        // At width 640 the short run is 160 pixels and the long one 480. Integer division rounds
        // down, so width 10 gives 2 and 7.
        uint32_t run = wantShort ? width / 4 : 3 * width / 4;
        // All conditions must hold together: the hook's result, the picture above, and the
        // marker's length and blue colour. The colour is not asked for when the run is 0, as for
        // the short marker at width 3, because no pixel would carry it.
        bool match = result == RESULT_OK && differingAbove == 0 && row.isMarker && row.run == run &&
                     (run == 0 || row.colour == Rgb{0, 0, 255});
        std::string image = std::string(EyeName(eye)) + " eye, " + FrameName(frame);
        report.Marker(eyeOrder, step, image, "screen", ResultName(result), row, width, wantShort ? "short" : "long",
                      match);
        if (differingAbove)
            std::printf("      the rows above differ from the %s eye's picture in %u pixels (a stale frame?)\n",
                        EyeName(eye), unsigned(differingAbove));
        // Records the eye that was presented beside the eye the row reads as, also for a mismatch,
        // so the summary covers every checked frame.
        sequence.Add(eye, EyeOfRow(row, width, eyeOrder));
        std::string error;
        report.Check(WritePng(file, captured, error), error);
    }

    // Each pair is rendered to two targets, read back unmarked, marked by one hook call, then
    // copied and presented one eye at a time. The unmarked pictures are what the screen is
    // compared with.
    void PageFlipping()
    {
        const char *step = "Present, page flipping";
        const uint32_t w = options.width, h = options.height;
        PresentingDevice presenting;
        std::string error;
        if (!presenting.Open(w, h, false, error)) return report.Check(false, "page flipping: " + error);
        IDirect3DDevice8 *device = presenting.device;
        IDirect3DSurface8 *targets[2] = {}, *backBuffer = nullptr;
        for (IDirect3DSurface8 *&target : targets)
            report.Check(SUCCEEDED(device->CreateRenderTarget(w, h, presenting.format->code, D3DMULTISAMPLE_NONE,
                                                              TRUE, &target)),
                         "cannot create a lockable render target");
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        // Fetched so that it can be passed at each change of target; a null there would leave the
        // device without a depth buffer. The call adds a reference, released at the end.
        IDirect3DSurface8 *depth = nullptr;
        device->GetDepthStencilSurface(&depth);
        const std::string folder = CaptureFolder("page-flipping");
        EyeSequence sequence;
        // If a surface could not be made, the loop is skipped and control still reaches the
        // releases below.
        for (uint32_t frame = 0; targets[0] && targets[1] && backBuffer && frame < options.frames; ++frame) {
            Picture rendered[2];
            for (int eye = 0; eye < 2; ++eye) {
                device->SetRenderTarget(targets[eye], depth);
                report.Check(RenderEyeScene(device, 0, w, h, eye == 1, frame), "cannot render an eye's scene");
                // Read-only, so that the device's copy stays the one it will show.
                SurfaceImage image;
                // Has to happen before PreDisplay, while the target holds only the rendered scene.
                report.Check(ReadSurfaceImage(targets[eye], *presenting.format, image, D3DLOCK_READONLY),
                             "cannot read a render target back");
                rendered[eye] = PictureOf(image);
            }
            // Makes the back buffer current again, so neither eye's surface is still the render
            // target when the hook receives it.
            device->SetRenderTarget(backBuffer, depth);
            // One call covers both eyes, left surface first, and its result is judged with each of
            // the two presented frames.
            uint32_t result = hooks.PreDisplay(0, options.slot, device, targets[0], targets[1]);
            for (int eye = 0; eye < 2; ++eye) {
                report.Check(SUCCEEDED(device->CopyRects(targets[eye], nullptr, 0, backBuffer, nullptr)),
                             "cannot copy a render target to the back buffer");
                report.Check(SUCCEEDED(device->Present(nullptr, nullptr, nullptr, nullptr)), "Present failed");
                Picture captured;
                // Waits for this eye's frame before the next one is presented; otherwise the other
                // eye could replace it unseen.
                size_t differing = presenting.screen->CaptureWhenShown(rendered[eye], captured);
                CheckPresentedEye(step, eye ? RIGHT_EYE : LEFT_EYE, frame, result, captured, differing,
                                  folder + "\\" + FrameName(frame) + (eye ? "-right.png" : "-left.png"), sequence);
            }
        }
        std::printf("      page flipping (%s), %s\n", presenting.format->name, sequence.Summary().c_str());
        // These references are dropped while `presenting`, and with it the device, still exists.
        // Targets that were never created are null and skipped.
        for (IDirect3DSurface8 *target : targets)
            if (target) target->Release();
        if (backBuffer) backBuffer->Release();
        if (depth) depth->Release();
    }

    // Here both eyes share one back buffer and one Present, so the screen is captured once per
    // pair and then cut in two for the checks.
    void SideBySide()
    {
        const char *step = "Present, side by side";
        const uint32_t w = options.width, h = options.height, eyeWidth = options.width / 2;
        PresentingDevice presenting;
        std::string error;
        if (!presenting.Open(w, h, true, error)) return report.Check(false, "side by side: " + error);
        IDirect3DDevice8 *device = presenting.device;
        // Right edges are exclusive, so the halves meet without overlapping. An odd width leaves
        // its last column to neither eye: 641 gives 0 to 320 and 320 to 640.
        const RECT halves[2] = {{0, 0, LONG(eyeWidth), LONG(h)}, {LONG(eyeWidth), 0, LONG(2 * eyeWidth), LONG(h)}};
        const std::string folder = CaptureFolder("side-by-side");
        EyeSequence sequence;
        for (uint32_t frame = 0; frame < options.frames; ++frame) {
            // Also blackens the column that an odd width leaves outside both halves, so the
            // comparison of the whole picture has a known colour there.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
            for (int eye = 0; eye < 2; ++eye)
                report.Check(RenderEyeScene(device, eye * eyeWidth, eyeWidth, h, eye == 1, frame),
                             "cannot render an eye's scene");
            // Fetched anew for each pair and released before Present, so no reference is carried
            // from one frame to the next.
            IDirect3DSurface8 *backBuffer = nullptr;
            if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
                return report.Check(false, "no back buffer");
            SurfaceImage image;
            // Read before the hook paints, so `image` is the unmarked picture to expect on the
            // screen.
            report.Check(ReadSurfaceImage(backBuffer, *presenting.format, image, D3DLOCK_READONLY),
                         "cannot read the lockable back buffer");
            // The same surface is passed for both eyes; only the rectangles tell them apart.
            uint32_t result = hooks.PreDisplayRect(0, options.slot, device, backBuffer, &halves[0], backBuffer,
                                                   &halves[1]);
            backBuffer->Release();
            report.Check(SUCCEEDED(device->Present(nullptr, nullptr, nullptr, nullptr)), "Present failed");
            Picture whole;
            const Picture rendered = PictureOf(image);
            size_t differing = presenting.screen->CaptureWhenShown(rendered, whole);
            for (int eye = 0; eye < 2; ++eye) {
                Picture half = Columns(whole, eye * eyeWidth, eyeWidth);
                // A full match needs no second count. Otherwise each half is compared on its own,
                // so that a fault in one half is not charged to the other eye.
                size_t halfDiffering =
                    differing ? ScreenReader::DifferingAbove(Columns(rendered, eye * eyeWidth, eyeWidth), half) : 0;
                CheckPresentedEye(step, eye ? RIGHT_EYE : LEFT_EYE, frame, result, half, halfDiffering,
                                  folder + "\\" + FrameName(frame) + (eye ? "-right.png" : "-left.png"), sequence);
            }
        }
        std::printf("      side by side (%s), %s\n", presenting.format->name, sequence.Summary().c_str());
    }
};

} // namespace

void PresentFramePairs(const Options &options, const PluginHooks &hooks, uint32_t eyeOrder,
                       const std::string &outFolder, Report &report)
{
    // The values are matched to the struct's members by position, so this order must follow the
    // declaration.
    PresentationRun run = {options, hooks, eyeOrder, outFolder, report};
    // Each path opens its own device and closes it on return, so the two windows are not open
    // together. If page flipping cannot start, that is reported and side by side still runs.
    run.PageFlipping();
    run.SideBySide();
}
