// Reading a slot's eye order back from the pixels a display hook painted.
#include "support/painted_eye_order.h"

#include "support/surface_double.h"

// Finds out a slot's eye order by having a display hook paint two small surface doubles and
// measuring the blue run on each. PaintedLeftRun makes the hook call and checks that the pair
// belongs together; PaintedRunLength reads one surface's first row.
int PaintedRunLength(const SurfaceDouble &surface)
{
    std::vector<uint8_t> memory = surface.Memory();
    const uint8_t *row = memory.data() + surface.RowOffset(0);
    auto pixel = [&](int x) {
        // Assembled lowest byte first, so the bytes FF 00 00 00 read as 0x000000FF, blue. The
        // unused fourth byte must be zero as well to match.
        return uint32_t(row[4 * x]) | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t(row[4 * x + 3]) << 24;
    };
    int run = 0;
    while (run < 8 && pixel(run) == 0x000000FF) ++run;
    for (int x = run; x < 8; ++x)
        if (pixel(x) != 0) return -1;
    return run;
}

int PaintedLeftRun(const PluginModule &plugin, uint32_t slot, bool rectangleHook)
{
    SurfaceDouble left(D3DFMT_X8R8G8B8, 8, 1, 4), right(D3DFMT_X8R8G8B8, 8, 1, 4);
    RECT rect = {0, 0, 8, 1};
    ResultCode result = rectangleHook ? plugin.PreDisplayRect(0, slot, nullptr, &left, &rect, &right, &rect)
                                      : plugin.PreDisplay(0, slot, nullptr, &left, &right);
    if (result != RESULT_OK) return -1;
    int leftRun = PaintedRunLength(left), rightRun = PaintedRunLength(right);
    // The two runs must complement each other, as 2 and 6 do. An unreadable row cannot slip
    // through: -1 plus the longest run of 8 is only 7.
    return leftRun + rightRun == 8 ? leftRun : -1;
}
