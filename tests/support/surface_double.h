// A host surface that misbehaves on purpose: memory-backed with inaccessible pages on both
// sides of its pixels, counting its locks, able to refuse them, to lie about its row pitch or
// its pixels' address, and to fail its description after writing a false one.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <vector>

class SurfaceDouble final : public IDirect3DSurface8 {
public:
    // Pixels are pitch bytes a row; pitch defaults to width * pixel size + padding. The
    // pixels end exactly at the upper guard page, so any write past them faults; the bytes
    // before them up to the lower guard page are filled with a pattern like the rest.
    SurfaceDouble(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t pixelSize,
                  uint32_t rowPadding = 0);
    // Rows of |pitch| bytes, whatever the width says: a lock reports exactly this pitch, so a
    // pitch shorter than a row of pixels is a host's lie, and the memory holds only what the
    // pitch promises. A negative pitch is a bottom-up surface: pixel (0, 0) starts the last row
    // in memory and each later row lies |pitch| bytes below the one before.
    struct LockPitch {
        int32_t bytes;
    };
    SurfaceDouble(D3DFORMAT format, uint32_t width, uint32_t height, LockPitch pitch);
    ~SurfaceDouble();
    SurfaceDouble(const SurfaceDouble &) = delete;
    SurfaceDouble &operator=(const SurfaceDouble &) = delete;

    // Every byte of the committed memory (slack before the pixels, then the pixels).
    std::vector<uint8_t> Memory() const;
    // Offset in Memory() of the first byte of row y (pixel (y, 0)); rows further down lie at
    // higher offsets unless the pitch is negative.
    size_t RowOffset(uint32_t y) const { return size_t(ptrdiff_t(pixelOffset_) + ptrdiff_t(y) * pitch_); }
    // Offset in Memory() of the lowest byte of the pixels.
    size_t FirstPixelByte() const { return committed_ - PixelBytes(); }
    uint32_t RowBytes() const { return pitch_ < 0 ? 0u - uint32_t(pitch_) : uint32_t(pitch_); }

    // From now on GetDesc writes this format and size into its output and then fails.
    void FailDescriptions(D3DFORMAT format, uint32_t width, uint32_t height)
    {
        descFails_ = true;
        failedFormat_ = format;
        failedWidth_ = width;
        failedHeight_ = height;
    }

    void RefuseLocksFrom(uint32_t lockNumber) { refuseFrom_ = lockNumber; }
    // From now on a lock succeeds with a null pBits (and the pitch as before).
    void LockWithoutPixels() { lockWithoutPixels_ = true; }
    uint32_t Locks() const { return locks_; }
    uint32_t Unlocks() const { return unlocks_; }
    bool Locked() const { return locked_; }
    // False once a lock asked for a sub-rectangle or flags, or an unlock had no lock.
    bool UsedAsExpected() const { return usedAsExpected_; }

    // Declared like the interface itself, nothrow mark included (the definitions repeat it).
    STDMETHOD(QueryInterface)(REFIID riid, void **object) override;
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetDevice)(IDirect3DDevice8 **) override { return D3DERR_INVALIDCALL; }
    STDMETHOD(SetPrivateData)(REFGUID, const void *, DWORD, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHOD(GetPrivateData)(REFGUID, void *, DWORD *) override { return D3DERR_INVALIDCALL; }
    STDMETHOD(FreePrivateData)(REFGUID) override { return D3DERR_INVALIDCALL; }
    STDMETHOD(GetContainer)(REFIID, void **) override { return D3DERR_INVALIDCALL; }
    STDMETHOD(GetDesc)(D3DSURFACE_DESC *desc) override;
    STDMETHOD(LockRect)(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override;
    STDMETHOD(UnlockRect)() override;

private:
    void Allocate();
    size_t PixelBytes() const { return size_t(RowBytes()) * height_; }

    D3DFORMAT format_;
    uint32_t width_, height_;
    int32_t pitch_;
    uint8_t *block_ = nullptr;   // reservation: guard page, committed pages, guard page
    uint8_t *memory_ = nullptr;  // the committed pages (a lock costs no system call)
    size_t committed_ = 0;       // bytes between the guard pages
    size_t pixelOffset_ = 0;     // offset of pixel (0, 0) between the guard pages
    bool descFails_ = false;
    D3DFORMAT failedFormat_ = D3DFMT_UNKNOWN;
    uint32_t failedWidth_ = 0, failedHeight_ = 0;
    uint32_t locks_ = 0, unlocks_ = 0, refuseFrom_ = UINT32_MAX;
    bool locked_ = false, usedAsExpected_ = true, lockWithoutPixels_ = false;
};

// The byte pattern a fresh double holds at memory offset i.
inline uint8_t PatternByte(size_t i) { return uint8_t(0x5A ^ (i * 131 + (i >> 8) * 7)); }
