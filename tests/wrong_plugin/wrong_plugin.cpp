// A deliberately wrong plug-in for the host simulator's tests: it has every hook, but its
// frame-pair marker is a third of the width instead of a quarter or three quarters.
#include <d3d8.h>
#include <stdint.h>
#include <string.h>

extern "C" {
uint32_t __cdecl QEL_DD8PreDisplay(uint32_t, uint32_t, IDirect3DDevice8 *, IDirect3DSurface8 *left,
                                   IDirect3DSurface8 *right)
{
    IDirect3DSurface8 *surfaces[] = {left, right};
    for (IDirect3DSurface8 *surface : surfaces) {
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        surface->GetDesc(&desc);
        if (desc.Format != D3DFMT_X8R8G8B8 || FAILED(surface->LockRect(&locked, NULL, 0))) continue;
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.pBits) +
                                                     (desc.Height - 1) * locked.Pitch);
        for (uint32_t x = 0; x < desc.Width; ++x) row[x] = x < desc.Width / 3 ? 0x000000FF : 0;
        surface->UnlockRect();
    }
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
