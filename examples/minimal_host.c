/* minimal_host.c: the smallest host of QELSIM_DD8.dll. It loads the DLL from its own folder,
   resolves all 16 hooks into the header's PFN_ types, runs slot 0's cycle once with a frame
   pair of two image surfaces of a windowed Direct3D 8 device, and reads each image's last row
   back; then it starts interlaced output, reads the marker window's two rows back, reverses the
   eye order, reads them again and stops. It prints what it saw and exits 0 when every image and
   row carries the eye marker of the eye order stored for slot 0, 1 on any fault. C89; 32-bit
   only, as the DLL is.

   Build it in the package folder (the one with QELSIM_DD8.dll and include/), so that
   minimal_host.exe lands beside the DLL, and run it there:
     mingw-w64:  i686-w64-mingw32-gcc -std=c89 -Wall -Iinclude examples/minimal_host.c -o minimal_host.exe -lgdi32
     Microsoft:  cl /nologo /W3 /Iinclude examples\minimal_host.c user32.lib gdi32.lib advapi32.lib
   Microsoft's compiler needs the 32-bit (x86) environment and d3d8.h from a DirectX SDK on its
   include path (add /I with the SDK's include folder); mingw-w64 ships its own d3d8.h. Neither
   links d3d8.lib or an import library of the plug-in: both DLLs are loaded at run time. */
#include <windows.h>

#include <d3d8.h>
#include <stdio.h>

#include "QELSIM_DD8.h"

#define IMAGE_WIDTH 640
#define IMAGE_HEIGHT 480
#define MARKER_BLUE 0x000000FFu  /* X8R8G8B8: the low 24 bits */
#define PICTURE_GREY 0x00808080u /* what the host's images hold before the marker */

typedef IDirect3D8 *(WINAPI *PFN_Direct3DCreate8)(UINT sdkVersion);
typedef void (*AnyFunction)(void);

/* Every hook, in ordinal order. */
struct Hooks {
    PFN_QEL_DD8PostInitialize PostInitialize;
    PFN_QEL_DD8PreDeinitialize PreDeinitialize;
    PFN_QEL_DD8PreStart PreStart;
    PFN_QEL_DD8PostStart PostStart;
    PFN_QEL_DD8PreQueue PreQueue;
    PFN_QEL_DD8PostQueue PostQueue;
    PFN_QEL_DD8PreDisplay PreDisplay;
    PFN_QEL_DD8PostDisplay PostDisplay;
    PFN_QEL_DD8PrePause PrePause;
    PFN_QEL_DD8PostPause PostPause;
    PFN_QEL_DD8Configure Configure;
    PFN_QEL_DD8InterlaceStart InterlaceStart;
    PFN_QEL_DD8InterlaceStop InterlaceStop;
    PFN_QEL_DD8InterlaceReversed InterlaceReversed;
    PFN_QEL_DD8PreDisplayRect PreDisplayRect;
    PFN_QEL_DD8PostInitializeEx PostInitializeEx;
};

static int faults = 0;

static void Fault(const char *what, unsigned long code)
{
    printf("FAULT: %s (0x%08lX)\n", what, code);
    ++faults;
}

/* A hook's address by name; a missing one is a fault. */
static AnyFunction Resolve(HMODULE module, const char *name)
{
    FARPROC address = GetProcAddress(module, name);
    if (!address) Fault(name, GetLastError());
    return (AnyFunction)address;
}

#define RESOLVE(hook) hooks->hook = (PFN_QEL_DD8##hook)Resolve(module, "QEL_DD8" #hook)

static void ResolveHooks(HMODULE module, struct Hooks *hooks)
{
    RESOLVE(PostInitialize);
    RESOLVE(PreDeinitialize);
    RESOLVE(PreStart);
    RESOLVE(PostStart);
    RESOLVE(PreQueue);
    RESOLVE(PostQueue);
    RESOLVE(PreDisplay);
    RESOLVE(PostDisplay);
    RESOLVE(PrePause);
    RESOLVE(PostPause);
    RESOLVE(Configure);
    RESOLVE(InterlaceStart);
    RESOLVE(InterlaceStop);
    RESOLVE(InterlaceReversed);
    RESOLVE(PreDisplayRect);
    RESOLVE(PostInitializeEx);
}

/* Loads QELSIM_DD8.dll from this program's folder, not from the search path. */
static HMODULE LoadPluginBesideProgram(void)
{
    /* Wide characters: the folder's name may have letters the ANSI code page cannot spell. */
    wchar_t path[MAX_PATH + 16];
    char shown[3 * (MAX_PATH + 16)];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    HMODULE module;
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/') --length;
    lstrcpyW(path + length, L"QELSIM_DD8.dll");
    module = LoadLibraryW(path);
    if (module) {
        WideCharToMultiByte(CP_UTF8, 0, path, -1, shown, sizeof(shown), NULL, NULL);
        printf("loaded %s\n", shown);
    } else
        Fault("cannot load QELSIM_DD8.dll beside the program", GetLastError());
    return module;
}

/* A windowed device on the desktop's display mode, as a host in a window has. */
static IDirect3DDevice8 *CreateWindowedDevice(IDirect3D8 *d3d, HWND window)
{
    D3DDISPLAYMODE mode;
    D3DPRESENT_PARAMETERS present;
    IDirect3DDevice8 *device = NULL;
    HRESULT result = IDirect3D8_GetAdapterDisplayMode(d3d, D3DADAPTER_DEFAULT, &mode);
    if (FAILED(result)) {
        Fault("GetAdapterDisplayMode", (unsigned long)result);
        return NULL;
    }
    ZeroMemory(&present, sizeof(present));
    present.Windowed = TRUE;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.BackBufferFormat = mode.Format;
    present.hDeviceWindow = window;
    result = IDirect3D8_CreateDevice(d3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device);
    if (FAILED(result)) Fault("CreateDevice", (unsigned long)result);
    return device;
}

static IDirect3DSurface8 *CreateGreyImage(IDirect3DDevice8 *device)
{
    IDirect3DSurface8 *surface = NULL;
    D3DLOCKED_RECT locked;
    UINT x, y;
    HRESULT result = IDirect3DDevice8_CreateImageSurface(device, IMAGE_WIDTH, IMAGE_HEIGHT,
                                                         D3DFMT_X8R8G8B8, &surface);
    if (FAILED(result)) {
        Fault("CreateImageSurface", (unsigned long)result);
        return NULL;
    }
    if (SUCCEEDED(IDirect3DSurface8_LockRect(surface, &locked, NULL, 0))) {
        for (y = 0; y < IMAGE_HEIGHT; ++y)
            for (x = 0; x < IMAGE_WIDTH; ++x)
                ((DWORD *)((BYTE *)locked.pBits + y * locked.Pitch))[x] = PICTURE_GREY;
        IDirect3DSurface8_UnlockRect(surface);
    }
    return surface;
}

/* The length of the blue run on the image's last row, or -1 when that row is not a run of
   blue followed by black to the edge, or the row above it is no longer the picture. */
static int MarkerRun(IDirect3DSurface8 *surface, const char *eye)
{
    D3DLOCKED_RECT locked;
    const DWORD *last, *above;
    int run = 0, x;
    if (FAILED(IDirect3DSurface8_LockRect(surface, &locked, NULL, D3DLOCK_READONLY))) {
        Fault("LockRect to read the marker", 0);
        return -1;
    }
    last = (const DWORD *)((const BYTE *)locked.pBits + (IMAGE_HEIGHT - 1) * locked.Pitch);
    above = (const DWORD *)((const BYTE *)locked.pBits + (IMAGE_HEIGHT - 2) * locked.Pitch);
    while (run < IMAGE_WIDTH && (last[run] & 0x00FFFFFFu) == MARKER_BLUE) ++run;
    for (x = run; x < IMAGE_WIDTH; ++x)
        if ((last[x] & 0x00FFFFFFu) != 0) break;
    printf("%s image, row %d: %d blue pixels from the left edge, then %s\n", eye,
           IMAGE_HEIGHT - 1, run, x == IMAGE_WIDTH ? "black to the edge" : "not black");
    if (x < IMAGE_WIDTH) run = -1;
    for (x = 0; x < IMAGE_WIDTH; ++x)
        if (above[x] != PICTURE_GREY) {
            printf("%s image, row %d: column %d changed\n", eye, IMAGE_HEIGHT - 2, x);
            run = -1;
            break;
        }
    IDirect3DSurface8_UnlockRect(surface);
    return run;
}

/* The slot's eye order as stored for the plug-in: 0 when the value (a REG_DWORD) is missing or
   zero, 1 otherwise. A 32-bit program reads the registry's 32-bit view, as the plug-in does. */
static int StoredEyeOrder(unsigned int slot)
{
    char key[64];
    HKEY handle;
    DWORD value = 0, size = sizeof(value);
    sprintf(key, "SOFTWARE\\QEL\\FENNOCK\\ZARBO\\%u", slot);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    if (RegQueryValueExA(handle, "LeftLongWhite", NULL, NULL, (BYTE *)&value, &size) !=
        ERROR_SUCCESS)
        value = 0;
    RegCloseKey(handle);
    return value != 0;
}

/* Dispatches this thread's messages for a while: the marker window belongs to the thread that
   started interlaced output, and repaints only while that thread dispatches. */
static void DispatchMessagesFor(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(10);
    }
}

/* The plug-in's marker window of this process, or NULL. */
static HWND FindMarkerWindow(void)
{
    HWND window = NULL;
    DWORD process;
    while ((window = FindWindowExA(NULL, window, "QEL_SIM_CLASS_STRING", "SI")) != NULL) {
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) return window;
    }
    return NULL;
}

/* The marker window's two rows read back from its own device context: row 0 must carry the
   left image's run and row 1 the right image's, each in marker colour (blue, or white on an
   8-bit display) from the left edge and black after it. Returns the eye order they show, or
   -1. */
static int WindowEyeOrder(const char *when)
{
    HWND window = FindMarkerWindow();
    HDC dc;
    RECT client;
    COLORREF marker;
    int runs[2], row, x, width;
    if (!window) {
        Fault("no marker window", 0);
        return -1;
    }
    GetClientRect(window, &client);
    width = client.right;
    dc = GetDC(window);
    marker = GetDeviceCaps(dc, BITSPIXEL) == 8 ? RGB(255, 255, 255) : RGB(0, 0, 255);
    for (row = 0; row < 2; ++row) {
        runs[row] = 0;
        while (runs[row] < width && GetPixel(dc, runs[row], row) == marker) ++runs[row];
        for (x = runs[row]; x < width; ++x)
            if (GetPixel(dc, x, row) != RGB(0, 0, 0)) break;
        printf("marker window %s, row %d: %d of %d pixels in marker colour, then %s\n", when, row,
               runs[row], width, x == width ? "black to the edge" : "not black");
        if (x < width) runs[row] = -1;
    }
    ReleaseDC(window, dc);
    if (runs[0] == width / 4 && runs[1] == 3 * width / 4) return 0;
    if (runs[0] == 3 * width / 4 && runs[1] == width / 4) return 1;
    Fault("the window's runs are not a quarter and three quarters of its width", 0);
    return -1;
}

/* Interlaced output for slot 0: the window's rows show the stored eye order, a reversal swaps
   them, and the stop closes the window. */
static void RunInterlacedOutput(const struct Hooks *hooks, int stored)
{
    QEL_DD8_RESULT result = hooks->InterlaceStart(0, 0);
    int seen;
    if (result != QEL_DD8_RESULT_OK) {
        Fault("QEL_DD8InterlaceStart", result);
        return;
    }
    DispatchMessagesFor(300);
    seen = WindowEyeOrder("after the start");
    if (seen >= 0 && seen != stored) Fault("the window does not follow the stored eye order", 0);
    result = hooks->InterlaceReversed(0, 0, 1);
    if (result != QEL_DD8_RESULT_OK) Fault("QEL_DD8InterlaceReversed", result);
    DispatchMessagesFor(300);
    seen = WindowEyeOrder("reversed");
    if (seen >= 0 && seen == stored) Fault("the reversal did not swap the window's rows", 0);
    if (hooks->InterlaceReversed(0, 0, 0) != QEL_DD8_RESULT_OK) Fault("QEL_DD8InterlaceReversed", 0);
    /* Before the last FreeLibrary of the DLL, always. */
    result = hooks->InterlaceStop(0, 0);
    if (result != QEL_DD8_RESULT_OK) Fault("QEL_DD8InterlaceStop", result);
    DispatchMessagesFor(50);
    if (FindMarkerWindow()) Fault("the marker window is still open after QEL_DD8InterlaceStop", 0);
    if (faults == 0) printf("interlaced output: both rows marked, reversed and closed\n");
}

/* One slot's cycle as a host driver runs it, with one frame pair and interlaced output. */
static void RunSlotCycle(const struct Hooks *hooks, IDirect3DDevice8 *device,
                         IDirect3DSurface8 *left, IDirect3DSurface8 *right)
{
    const unsigned int slot = 0;
    unsigned int queue = 7;
    QEL_DD8_RESULT result;
    int leftRun, rightRun, seen = -1, stored = StoredEyeOrder(slot);

    /* The three required values only have to be non-zero. */
    result = hooks->PostInitialize(0, slot, 1, device, 1);
    if (result != QEL_DD8_RESULT_OK) Fault("QEL_DD8PostInitialize", result);
    if (hooks->PreStart() != QEL_DD8_RESULT_OK || hooks->PostStart() != QEL_DD8_RESULT_OK)
        Fault("QEL_DD8PreStart or QEL_DD8PostStart", 0);
    if (hooks->PreQueue(0, 0, 0, 0, 0, 0, 0, &queue) != QEL_DD8_RESULT_OK || queue != 0)
        Fault("QEL_DD8PreQueue", queue);
    if (hooks->PostQueue() != QEL_DD8_RESULT_OK) Fault("QEL_DD8PostQueue", 0);

    result = hooks->PreDisplay(0, slot, device, left, right);
    if (result != QEL_DD8_RESULT_OK) Fault("QEL_DD8PreDisplay", result);
    leftRun = MarkerRun(left, "left");
    rightRun = MarkerRun(right, "right");
    if (leftRun == IMAGE_WIDTH / 4 && rightRun == 3 * IMAGE_WIDTH / 4) seen = 0;
    if (leftRun == 3 * IMAGE_WIDTH / 4 && rightRun == IMAGE_WIDTH / 4) seen = 1;
    if (seen < 0)
        Fault("the runs are not a quarter and three quarters of the width", 0);
    else
        printf("eye order %d: the left image has the %s run (stored for slot %u: %d)\n", seen,
               seen ? "long" : "short", slot, stored);
    if (seen >= 0 && seen != stored) Fault("the marker does not follow the stored eye order", 0);

    if (hooks->PostDisplay() != QEL_DD8_RESULT_OK) Fault("QEL_DD8PostDisplay", 0);
    RunInterlacedOutput(hooks, stored);
    if (hooks->PrePause() != QEL_DD8_RESULT_OK || hooks->PostPause() != QEL_DD8_RESULT_OK ||
        hooks->Configure() != QEL_DD8_RESULT_OK)
        Fault("QEL_DD8PrePause, QEL_DD8PostPause or QEL_DD8Configure", 0);
    result = hooks->PreDeinitialize(0, slot);
    if (result != QEL_DD8_RESULT_OK) Fault("QEL_DD8PreDeinitialize", result);
}

int main(void)
{
    struct Hooks hooks;
    HMODULE plugin, d3d8;
    PFN_Direct3DCreate8 create;
    IDirect3D8 *d3d = NULL;
    IDirect3DDevice8 *device = NULL;
    IDirect3DSurface8 *left = NULL, *right = NULL;
    HWND window;

    printf("QELSIM_DD8.h %d.%d.%d\n", QEL_DD8_VERSION_MAJOR, QEL_DD8_VERSION_MINOR,
           QEL_DD8_VERSION_PATCH);
    plugin = LoadPluginBesideProgram();
    if (!plugin) return 1;
    ResolveHooks(plugin, &hooks);

    window = CreateWindowA("STATIC", "minimal host", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, NULL,
                           NULL, GetModuleHandleA(NULL), NULL);
    d3d8 = LoadLibraryA("d3d8.dll");
    create = d3d8 ? (PFN_Direct3DCreate8)Resolve(d3d8, "Direct3DCreate8") : NULL;
    if (create) d3d = create(D3D_SDK_VERSION);
    if (!window || !d3d)
        Fault("no window or no Direct3D 8", GetLastError());
    else
        device = CreateWindowedDevice(d3d, window);
    if (device) {
        left = CreateGreyImage(device);
        right = CreateGreyImage(device);
    }
    if (faults == 0 && left && right) RunSlotCycle(&hooks, device, left, right);

    if (right) IDirect3DSurface8_Release(right);
    if (left) IDirect3DSurface8_Release(left);
    if (device) IDirect3DDevice8_Release(device);
    if (d3d) IDirect3D8_Release(d3d);
    if (window) DestroyWindow(window);
    FreeLibrary(plugin);
    if (faults != 0) {
        printf("minimal host: %d faults\n", faults);
        return 1;
    }
    printf("minimal host: both images marked\n");
    return 0;
}
