// The palette device double, built on the C form of the interface so that every method but the
// ones a test needs can point at one stub that stops the test.
#define CINTERFACE
#include "support/device_double.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Makes a device out of a plain struct and one function table shared by all instances. The
// interface must stay the first member, because the methods cast the interface pointer straight
// back to the whole object. PaletteDevice allocates the object, hands out its interface and
// deletes it.
struct PaletteDeviceObject {
    IDirect3DDevice8 iface;
    Palette palette;
    HRESULT result;
    unsigned reads;
};

// It can stand in for methods with any parameters because it never returns to its caller.
void STDMETHODCALLTYPE UnexpectedCall()
{
    std::fputs("device double: the plug-in called a device method other than "
               "GetPaletteEntries\n", stderr);
    std::abort();
}

HRESULT STDMETHODCALLTYPE QueryInterface(IDirect3DDevice8 *, REFIID, void **object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}
// The counts are fixed because PaletteDevice owns the object, and Release never frees it.
ULONG STDMETHODCALLTYPE AddRef(IDirect3DDevice8 *) { return 2; }
ULONG STDMETHODCALLTYPE Release(IDirect3DDevice8 *) { return 1; }

HRESULT STDMETHODCALLTYPE GetPaletteEntries(IDirect3DDevice8 *iface, UINT number,
                                            PALETTEENTRY *entries)
{
    PaletteDeviceObject *self = reinterpret_cast<PaletteDeviceObject *>(iface);
    // Counted before the checks, so PaletteReads includes the reads that fail.
    ++self->reads;
    if (self->result != D3D_OK) return self->result;
    if (number != 0) return D3DERR_INVALIDCALL;
    // Copies all 256 entries, 1024 bytes, so the caller's array must have room for them.
    std::memcpy(entries, self->palette.data(), sizeof(self->palette));
    return D3D_OK;
}

IDirect3DDevice8Vtbl MakeVtbl()
{
    IDirect3DDevice8Vtbl vtbl;
    void (STDMETHODCALLTYPE **slots)() = reinterpret_cast<void (STDMETHODCALLTYPE **)()>(&vtbl);
    // The stub goes into every entry first. Filling the table after the assignments below would
    // overwrite the working methods.
    for (size_t i = 0; i < sizeof(vtbl) / sizeof(*slots); ++i) slots[i] = UnexpectedCall;
    vtbl.QueryInterface = QueryInterface;
    vtbl.AddRef = AddRef;
    vtbl.Release = Release;
    vtbl.GetPaletteEntries = GetPaletteEntries;
    return vtbl;
}

IDirect3DDevice8Vtbl DeviceVtbl = MakeVtbl();

} // namespace

Palette GreyPalette()
{
    Palette palette;
    for (PALETTEENTRY &entry : palette) entry = {128, 128, 128, 0};
    return palette;
}

PaletteDevice::PaletteDevice(const Palette &palette, HRESULT result)
{
    PaletteDeviceObject *object = new PaletteDeviceObject{{&DeviceVtbl}, palette, result, 0};
    device_ = &object->iface;
}

PaletteDevice::~PaletteDevice() { delete reinterpret_cast<PaletteDeviceObject *>(device_); }

unsigned PaletteDevice::PaletteReads() const
{
    return reinterpret_cast<const PaletteDeviceObject *>(device_)->reads;
}
