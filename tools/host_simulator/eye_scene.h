// Rendering as a host does: a small scene per eye (a clear and a few coloured triangles, placed
// by the eye and the frame number so that no frame looks like the one before).
#pragma once

#include <d3d8.h>
#include <stdint.h>

// The render states the scene is drawn with, set once on a new device.
void SetUpEyeScene(IDirect3DDevice8 *device);
// Draws the eye's picture into columns [x0, x0 + width) of the current render target.
bool RenderEyeScene(IDirect3DDevice8 *device, uint32_t x0, uint32_t width, uint32_t height, bool rightEye,
                    uint32_t frame);
