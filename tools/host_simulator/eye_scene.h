// A small scene per eye, rendered as a host renders it: a clear and a few coloured triangles,
// placed by the eye and the frame number so that no presented frame looks like the one before.
#pragma once

#include <d3d8.h>
#include <stdint.h>

// Render states the scene needs (no lighting, culling or depth); once per device.
void SetUpSceneState(IDirect3DDevice8 *device);
// Draws the eye's picture into columns [x0, x0 + width) of the current render target.
bool RenderEyeScene(IDirect3DDevice8 *device, uint32_t x0, uint32_t width, uint32_t height, bool rightEye,
                    uint32_t frame);
