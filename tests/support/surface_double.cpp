// The guard-paged surface double.
#include "support/surface_double.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {
// Gives tests a Direct3D 8 surface whose pixels lie in plain process memory, so what a pixel
// writer did can be read back byte by byte. Both constructors settle the pitch and then run
// Allocate, which fixes the address that LockRect later hands out. Locking and unlocking only
// update counters and flags, which a test reads afterwards.
size_t PageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
} // namespace

SurfaceDouble::SurfaceDouble(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t pixelSize,
                             uint32_t rowPadding)
    : format_(format), width_(width), height_(height), pitch_(int32_t(width * pixelSize + rowPadding))
{
    Allocate();
}

SurfaceDouble::SurfaceDouble(D3DFORMAT format, uint32_t width, uint32_t height, LockPitch pitch)
    : format_(format), width_(width), height_(height), pitch_(pitch.bytes)
{
    Allocate();
}

void SurfaceDouble::Allocate()
{
    size_t page = PageSize();
    size_t pixelBytes = PixelBytes();
    committed_ = (pixelBytes + page - 1) / page * page;
    // A pitch of 0 gives no pixel bytes; one page is still committed, and pixelOffset_ then equals
    // committed_, so pBits is the upper guard page itself.
    if (committed_ == 0) committed_ = page;
    block_ = static_cast<uint8_t *>(
        VirtualAlloc(nullptr, committed_ + 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!block_) std::abort();
    DWORD old;
    VirtualProtect(block_, page, PAGE_NOACCESS, &old);
    VirtualProtect(block_ + page + committed_, page, PAGE_NOACCESS, &old);
    // The pixels end at the upper guard page; a bottom-up surface's row 0 is the last of them.
    pixelOffset_ = committed_ - pixelBytes;
    // With 4 rows and a pitch of -256, the 1024 pixel bytes start at 3072 in a 4096-byte page, and
    // row 0 starts at 3072 + 768 = 3840.
    if (pitch_ < 0 && height_ > 0) pixelOffset_ += size_t(height_ - 1) * RowBytes();
    memory_ = block_ + page;
    for (size_t i = 0; i < committed_; ++i) memory_[i] = PatternByte(i);
}

SurfaceDouble::~SurfaceDouble() { VirtualFree(block_, 0, MEM_RELEASE); }

std::vector<uint8_t> SurfaceDouble::Memory() const
{
    return std::vector<uint8_t>(memory_, memory_ + committed_);
}

COM_DECLSPEC_NOTHROW STDMETHODIMP SurfaceDouble::QueryInterface(REFIID riid, void **object)
{
    // No reference is counted, as AddRef and Release return constants: the surface lives as long
    // as its C++ owner keeps it.
    if (riid == IID_IUnknown || riid == IID_IDirect3DSurface8) {
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

COM_DECLSPEC_NOTHROW STDMETHODIMP SurfaceDouble::GetDesc(D3DSURFACE_DESC *desc)
{
    *desc = D3DSURFACE_DESC();
    if (descFails_) {
        desc->Format = failedFormat_;
        desc->Width = failedWidth_;
        desc->Height = failedHeight_;
        return D3DERR_INVALIDCALL;
    }
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = D3DPOOL_SYSTEMMEM;
    desc->Size = UINT(PixelBytes());
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

COM_DECLSPEC_NOTHROW STDMETHODIMP SurfaceDouble::LockRect(D3DLOCKED_RECT *locked, const RECT *rect,
                                                        DWORD flags)
{
    if (rect || flags || locked_) usedAsExpected_ = false;
    // The count before this call is compared, so refusing from 0 refuses the first lock; a refused
    // lock is still counted but leaves locked_ as it was.
    if (locks_++ >= refuseFrom_) return D3DERR_INVALIDCALL;
    locked_ = true;
    locked->pBits = lockWithoutPixels_ ? nullptr : memory_ + pixelOffset_;
    locked->Pitch = INT(pitch_);
    return D3D_OK;
}

COM_DECLSPEC_NOTHROW STDMETHODIMP SurfaceDouble::UnlockRect()
{
    if (!locked_) usedAsExpected_ = false;
    locked_ = false;
    ++unlocks_;
    return D3D_OK;
}
