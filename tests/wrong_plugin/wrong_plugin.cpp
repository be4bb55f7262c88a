// Deliberately wrong plug-ins for the host simulator's tests, one build per fault (WRONG_KIND):
//   WRONG_THIRD      the frame-pair marker is a third of the width; rectangles are left alone
//   WRONG_READ_ONLY  right markers, but written through read-only locks
//   WRONG_SWAPPED    each image gets the other eye's marker
//   WRONG_LAPSE      right markers, except that the second pair's right image is left unmarked
//                    and the third pair gets the eyes swapped
// The right markers assume eye order 0 (the left image gets the short run). The export table
// (exports.cmake) names the hooks defined here; every other hook is QEL_DD8Succeed.
#include <d3d8.h>
#include <stdint.h>

namespace {

enum { SHORT_RUN, LONG_RUN, THIRD_RUN, NO_RUN };

// Writes the marker into the last row of the rectangle (null: the whole surface) of a 32- or
// 16-bit surface.
void MarkBottomRow(IDirect3DSurface8 *surface, const RECT *rect, int run, DWORD lockFlags)
{
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    surface->GetDesc(&desc);
    const bool fourBytes = desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8;
    if ((!fourBytes && desc.Format != D3DFMT_R5G6B5) || FAILED(surface->LockRect(&locked, NULL, lockFlags))) return;
    const uint32_t left = rect ? uint32_t(rect->left) : 0, right = rect ? uint32_t(rect->right) : desc.Width;
    const uint32_t bottom = rect ? uint32_t(rect->bottom) : desc.Height, width = right - left;
    const uint32_t length = run == SHORT_RUN ? width / 4 : run == LONG_RUN ? 3 * width / 4 : run == THIRD_RUN ? width / 3 : 0;
    uint8_t *row = static_cast<uint8_t *>(locked.pBits) + (bottom - 1) * locked.Pitch;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t pixel = x < length ? (fourBytes ? 0x000000FF : 0x001F) : 0;
        if (fourBytes) reinterpret_cast<uint32_t *>(row)[left + x] = pixel;
        else reinterpret_cast<uint16_t *>(row)[left + x] = uint16_t(pixel);
    }
    surface->UnlockRect();
}

// The runs of one pair, by the fault and by how many pairs came before.
void MarkPair(IDirect3DSurface8 *left, const RECT *leftRect, IDirect3DSurface8 *right, const RECT *rightRect,
              bool isRectangleHook)
{
    static int pairs = 0;
    ++pairs;
    int leftRun = SHORT_RUN, rightRun = LONG_RUN;
    DWORD lockFlags = 0;
#if defined(WRONG_THIRD)
    if (isRectangleHook) return;
    leftRun = rightRun = THIRD_RUN;
#elif defined(WRONG_READ_ONLY)
    lockFlags = D3DLOCK_READONLY;
#elif defined(WRONG_SWAPPED)
    leftRun = LONG_RUN;
    rightRun = SHORT_RUN;
#elif defined(WRONG_LAPSE)
    if (pairs == 2) rightRun = NO_RUN;
    if (pairs == 3) {
        leftRun = LONG_RUN;
        rightRun = SHORT_RUN;
    }
#else
#error "WRONG_KIND names no fault"
#endif
    (void)isRectangleHook;
    MarkBottomRow(left, leftRect, leftRun, lockFlags);
    MarkBottomRow(right, rightRect, rightRun, lockFlags);
}

} // namespace

extern "C" {
uint32_t __cdecl QEL_DD8PreDisplay(uint32_t, uint32_t, IDirect3DDevice8 *, IDirect3DSurface8 *left,
                                   IDirect3DSurface8 *right)
{
    MarkPair(left, NULL, right, NULL, false);
    return 0;
}
uint32_t __cdecl QEL_DD8PreDisplayRect(uint32_t, uint32_t, IDirect3DDevice8 *, IDirect3DSurface8 *left,
                                       const RECT *leftRect, IDirect3DSurface8 *right, const RECT *rightRect)
{
    MarkPair(left, leftRect, right, rightRect, true);
    return 0;
}
uint32_t __cdecl QEL_DD8Succeed(void) { return 0; }
uint32_t __cdecl QEL_DD8PreQueue(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t, uint32_t *queueOut)
{
    if (queueOut) *queueOut = 0;
    return 0;
}
}
