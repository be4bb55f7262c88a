// Rendering as a host does: a windowed device, and a small scene per eye (a clear and a few
// coloured triangles, placed by the eye and the frame number so that no frame looks like the
// one before).
#pragma once

#include <d3d8.h>
#include <stdint.h>

// A windowed device whose back buffer (width x height, the display's format) is presented on
// the window, with software vertex processing; it keeps the x87 unit's precision
// (D3DCREATE_FPU_PRESERVE) and sets the scene's render states.
HRESULT CreateWindowedDevice(IDirect3D8 *d3d, HWND window, uint32_t width, uint32_t height, D3DFORMAT format,
                             DWORD presentFlags, IDirect3DDevice8 **device);
// Draws the eye's picture into columns [x0, x0 + width) of the current render target.
bool RenderEyeScene(IDirect3DDevice8 *device, uint32_t x0, uint32_t width, uint32_t height, bool rightEye,
                    uint32_t frame);
