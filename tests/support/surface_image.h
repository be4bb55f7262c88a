// What a surface double's memory should hold after a call: its fill pattern with exactly the
// expected pixels painted on. Comparing the whole memory shows any byte written out of place.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "support/surface_double.h"

class ExpectedMemory {
public:
    explicit ExpectedMemory(const SurfaceDouble &surface)
        : surface_(surface), bytes_(surface.Memory())
    {
    }
    // Pixels x0 <= x < x1 of row y hold pixel, stored little-endian in size bytes.
    void Paint(uint32_t y, uint32_t x0, uint32_t x1, uint32_t pixel, uint32_t size);
    // Compares with what the surface holds now, naming the first differing row and byte.
    testing::AssertionResult Matches() const;

private:
    const SurfaceDouble &surface_;
    std::vector<uint8_t> bytes_;
};
