// Comparing a surface double's memory with what a test expects it to hold.
#include "support/surface_image.h"

#include <cstdio>

void ExpectedMemory::Paint(uint32_t y, uint32_t x0, uint32_t x1, uint32_t pixel, uint32_t size)
{
    for (uint32_t x = x0; x < x1; ++x)
        for (uint32_t b = 0; b < size; ++b)
            bytes_[surface_.RowOffset(y) + size_t(x) * size + b] =
                uint8_t(pixel >> (8 * b));
}

testing::AssertionResult ExpectedMemory::Matches() const
{
    std::vector<uint8_t> actual = surface_.Memory();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == bytes_[i]) continue;
        testing::AssertionResult failure = testing::AssertionFailure();
        if (i < surface_.FirstPixelByte()) {
            failure << "byte " << i << " before the pixels was written";
        } else {
            // Rows in memory order; on a bottom-up surface the last row comes first.
            size_t offset = i - surface_.FirstPixelByte();
            failure << "memory row " << offset / surface_.RowBytes() << ", byte " << offset % surface_.RowBytes();
        }
        char values[40];
        std::snprintf(values, sizeof(values), ": 0x%02X, expected 0x%02X", actual[i], bytes_[i]);
        return failure << values;
    }
    return testing::AssertionSuccess();
}
