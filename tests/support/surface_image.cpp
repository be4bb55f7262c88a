#include "support/surface_image.h"

void ExpectedMemory::Paint(uint32_t y, uint32_t x0, uint32_t x1, uint32_t pixel, uint32_t size)
{
    for (uint32_t x = x0; x < x1; ++x)
        for (uint32_t b = 0; b < size; ++b)
            bytes_[surface_.PixelOffset() + size_t(y) * surface_.Pitch() + size_t(x) * size + b] =
                uint8_t(pixel >> (8 * b));
}

testing::AssertionResult ExpectedMemory::Matches() const
{
    std::vector<uint8_t> actual = surface_.Memory();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == bytes_[i]) continue;
        testing::AssertionResult failure = testing::AssertionFailure();
        if (i < surface_.PixelOffset()) {
            failure << "byte " << i << " before the pixels was written";
        } else {
            size_t offset = i - surface_.PixelOffset();
            failure << "row " << offset / surface_.Pitch() << ", byte " << offset % surface_.Pitch();
        }
        return failure << ": 0x" << std::hex << int(actual[i]) << ", expected 0x" << int(bytes_[i]);
    }
    return testing::AssertionSuccess();
}
