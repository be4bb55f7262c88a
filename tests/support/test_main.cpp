// The main of every test program: GoogleTest's own run, with the plug-in's faults counted
// (support/fault_counter.h) and a test failed at its end when its run added any, so a fault that
// Wine swallowed, or that ended only a thread, still fails the test it happened in.
#include <gtest/gtest.h>

#include "support/fault_counter.h"

namespace {

class PluginFaultCheck final : public testing::EmptyTestEventListener {
    long before_ = 0;

    void OnTestStart(const testing::TestInfo &) override { before_ = PluginFaults(); }
    void OnTestEnd(const testing::TestInfo &) override
    {
        long added = PluginFaults() - before_;
        if (added > 0)
            ADD_FAILURE() << added << " fault(s) in the plug-in's code during this test, though the test went on: "
                          << DescribePluginFaults(before_);
    }
};

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    CountPluginFaults();
    // Listeners hear of a test's end in the reverse order of their addition: the check comes
    // before the printer's verdict line, which then counts its failure.
    testing::UnitTest::GetInstance()->listeners().Append(new PluginFaultCheck);
    return RUN_ALL_TESTS();
}
