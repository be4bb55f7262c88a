// The machine's description for results\system.txt, each fact from the system itself; the
// functions newer than Windows 7 are looked up.
#include "system_report.h"

#include <windows.h>

#include <d3d8.h>

#include <cstdio>

#include "registry_snapshot.h"
#include "tools/host_support/child_process.h"

namespace {

// Returns the function's address cast to the requested pointer type, or null when either the DLL
// or the export is not there, so each caller tests the result before calling it. The reference
// LoadLibraryW takes is kept, so the DLL stays loaded and the pointer stays valid after the
// return.
template <typename Function> Function LookUp(const wchar_t *dll, const char *name)
{
    HMODULE module = LoadLibraryW(dll);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
}

// An empty string stands for a key that does not open, a value that is not there or does not fit,
// and a type other than string or DWORD. A DWORD comes back in decimal, so a stored 0 is "0" and
// can be told from a missing value.
std::string RegistryString(HKEY root, const wchar_t *path, const wchar_t *name)
{
    wchar_t text[512] = {};
    // One character less than the buffer is offered, and the buffer starts zeroed, so a string
    // stored without its terminator still ends inside text.
    DWORD size = sizeof(text) - sizeof(wchar_t), type = 0;
    HKEY key;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
    LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) return "";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD *>(text));
    return type == REG_SZ ? Utf8(text) : "";
}

// The right and bottom edges lie just outside the rectangle, so plain differences give the size. A
// monitor to the left of the primary one has negative coordinates: (-1280,0)-(0,1024), 1280x1024.
std::string RectText(const RECT &rect)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%ld,%ld)-(%ld,%ld), %ldx%ld", rect.left, rect.top, rect.right, rect.bottom,
                  rect.right - rect.left, rect.bottom - rect.top);
    return text;
}

std::string WindowsLines()
{
    RTL_OSVERSIONINFOW version = {};
    // The size must be set before the call. If the function is not found, the zeroed structure is
    // reported as version 0.0, build 0.
    version.dwOSVersionInfoSize = sizeof(version);
    // RtlGetVersion tells the truth where GetVersionEx answers what the manifest asks for.
    if (auto rtlGetVersion = LookUp<LONG(WINAPI *)(RTL_OSVERSIONINFOW *)>(L"ntdll.dll", "RtlGetVersion"))
        rtlGetVersion(&version);
    const wchar_t *current = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    std::string lines = "Windows: " + RegistryString(HKEY_LOCAL_MACHINE, current, L"ProductName");
    std::string release = RegistryString(HKEY_LOCAL_MACHINE, current, L"DisplayVersion");
    // ReleaseId is read only when DisplayVersion gives nothing; with neither, the product name
    // stands alone.
    if (release.empty()) release = RegistryString(HKEY_LOCAL_MACHINE, current, L"ReleaseId");
    if (!release.empty()) lines += " " + release;
    lines += "\nversion " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
             ", build " + std::to_string(version.dwBuildNumber);
    // The revision is a DWORD that RegistryString turns into decimal, so build 19045 with revision
    // 3803 reads "19045.3803".
    const std::string revision = RegistryString(HKEY_LOCAL_MACHINE, current, L"UBR");
    if (!revision.empty()) lines += "." + revision;
    if (version.szCSDVersion[0]) lines += ", " + Utf8(version.szCSDVersion);
    lines += "\nsettings key: " + SettingsKeyName() + "\n";
    return lines;
}

std::string AdapterLines()
{
    std::string lines;
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof(device);
    // The index runs until the call fails, which marks the end of the list. Adapters without a
    // part in the desktop are passed over but do not end the loop.
    for (DWORD i = 0; EnumDisplayDevicesW(nullptr, i, &device, 0); ++i) {
        if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)
            lines += "display adapter: " + Utf8(device.DeviceString) + " (" + Utf8(device.DeviceName) +
                     (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE ? ", primary" : "") + ")\n";
        device.cb = sizeof(device);
    }
    // A null interface and a failed identifier query both end in the "none" line, so the report
    // has a Direct3D 8 line either way.
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DADAPTER_IDENTIFIER8 id = {};
    if (d3d && SUCCEEDED(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id))) {
        char version[64];
        // The driver version packs four 16-bit numbers into two 32-bit halves, highest first: a
        // HighPart of 0x0006000E starts the text with "6.14".
        std::snprintf(version, sizeof(version), "%lu.%lu.%lu.%lu", id.DriverVersion.HighPart >> 16,
                      id.DriverVersion.HighPart & 0xFFFF, id.DriverVersion.LowPart >> 16,
                      id.DriverVersion.LowPart & 0xFFFF);
        lines += std::string("Direct3D 8 adapter: ") + id.Description + ", driver " + id.Driver + " version " +
                 version + "\n";
    } else {
        lines += "Direct3D 8 adapter: none\n";
    }
    if (d3d) d3d->Release();
    return lines;
}

// Called by EnumDisplayMonitors once per monitor; context is the address of the string
// DesktopLines is building. It returns TRUE even when a monitor cannot be read, since FALSE would
// stop the enumeration and lose the monitors after it.
BOOL CALLBACK AddMonitorLine(HMONITOR monitor, HDC, RECT *, LPARAM context)
{
    MONITORINFOEXW info = {};
    // The size tells GetMonitorInfoW that this is the extended structure, the one with room for
    // the device name.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    std::string &lines = *reinterpret_cast<std::string *>(context);
    lines += "monitor " + Utf8(info.szDevice) + (info.dwFlags & MONITORINFOF_PRIMARY ? " (primary)" : "") + ": " +
             RectText(info.rcMonitor) + "; work area " + RectText(info.rcWork);
    using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    UINT dpiX = 0, dpiY = 0;
    // Without this function, or when it fails, the line simply ends after the work area. 96 dpi is
    // 100%, so 144 dpi gives 144 * 100 / 96 = 150%.
    if (auto getDpi = LookUp<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor"))
        if (SUCCEEDED(getDpi(monitor, 0, &dpiX, &dpiY)))
            lines += "; " + std::to_string(dpiX) + " dpi (" + std::to_string(dpiX * 100 / 96) + "%)";
    lines += "\n";
    return TRUE;
}

std::string DesktopLines()
{
    HDC screen = GetDC(nullptr);
    // A refresh rate of 0 or 1 stands for the display's default rate rather than a frequency, so
    // the Hz part is left out below for both.
    const int bits = GetDeviceCaps(screen, BITSPIXEL), dpi = GetDeviceCaps(screen, LOGPIXELSX),
              refresh = GetDeviceCaps(screen, VREFRESH);
    ReleaseDC(nullptr, screen);
    std::string lines = "desktop: " + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                        std::to_string(GetSystemMetrics(SM_CYSCREEN)) + ", " + std::to_string(bits) +
                        " bits per pixel" + (refresh > 1 ? ", " + std::to_string(refresh) + " Hz" : "") + "\n";
    // The user's stored setting is printed beside the dpi in use, because the two can differ.
    const std::string logPixels = RegistryString(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
    lines += "scale: system " + std::to_string(dpi) + " dpi (" + std::to_string(dpi * 100 / 96) + "%); LogPixels " +
             (logPixels.empty() ? "not set" : logPixels) + "\n";
    lines += "monitors: " + std::to_string(GetSystemMetrics(SM_CMONITORS)) + "\n";
    // The callback runs before this call returns, so handing it the address of a local string is
    // valid.
    EnumDisplayMonitors(nullptr, nullptr, AddMonitorLine, reinterpret_cast<LPARAM>(&lines));
    return lines;
}

} // namespace

std::string SystemReport()
{
    // Aware of the system DPI, this process reads the real scale and sizes, not those Windows
    // makes up for a program that is not.
    if (auto setAware = LookUp<BOOL(WINAPI *)()>(L"user32.dll", "SetProcessDPIAware")) setAware();
    // Each part builds its own string, and DPI awareness is already set by now, so the order in
    // which the three calls are evaluated does not affect the text.
    return WindowsLines() + AdapterLines() + DesktopLines();
}
