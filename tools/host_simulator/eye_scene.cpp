// The scene the host simulator and the render-loop benchmark draw each eye with.
#include "eye_scene.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
const DWORD VERTEX_FORMAT = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Triangles in units of the picture's size; the eyes differ in backdrop and in placement.
const struct {
    float x[3], y[3];
    D3DCOLOR colour;
} Triangles[] = {
    {{0.10f, 0.45f, 0.20f}, {0.15f, 0.25f, 0.70f}, D3DCOLOR_XRGB(224, 64, 32)},
    {{0.50f, 0.90f, 0.70f}, {0.20f, 0.30f, 0.85f}, D3DCOLOR_XRGB(240, 200, 40)},
    {{0.30f, 0.60f, 0.35f}, {0.60f, 0.75f, 0.95f}, D3DCOLOR_XRGB(64, 200, 96)},
};

} // namespace

// No lighting, culling or depth: the triangles are drawn as given.
void SetUpEyeScene(IDirect3DDevice8 *device)
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetVertexShader(VERTEX_FORMAT);
}

bool RenderEyeScene(IDirect3DDevice8 *device, uint32_t x0, uint32_t width, uint32_t height, bool rightEye,
                    uint32_t frame)
{
    D3DRECT area = {LONG(x0), 0, LONG(x0 + width), LONG(height)};
    // The backdrop changes a little every frame too (one step of a 5-bit channel), so that even
    // a picture too small to show the triangles differs from the frame before.
    const uint32_t step = (frame % 8) * 8;
    D3DCOLOR backdrop = rightEye ? D3DCOLOR_XRGB(112 + step, 48, 80) : D3DCOLOR_XRGB(48 + step, 96, 64);
    if (FAILED(device->Clear(1, &area, D3DCLEAR_TARGET, backdrop, 1.0f, 0))) return false;
    if (FAILED(device->BeginScene())) return false;
    // Each frame moves the triangles a little; the right eye sees them mirrored.
    const float shift = float((frame * 7) % 32) / 256.0f;
    Vertex vertices[3 * (sizeof(Triangles) / sizeof(Triangles[0]))];
    int n = 0;
    for (const auto &triangle : Triangles)
        for (int corner = 0; corner < 3; ++corner) {
            float u = triangle.x[corner] * 0.85f + shift;
            if (rightEye) u = 1.0f - u;
            vertices[n++] = {float(x0) + u * float(width), triangle.y[corner] * float(height), 0.5f, 1.0f,
                             triangle.colour};
        }
    bool drawn = SUCCEEDED(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(n / 3), vertices, sizeof(Vertex)));
    return SUCCEEDED(device->EndScene()) && drawn;
}
