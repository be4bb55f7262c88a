// The test bundle's tally: GoogleTest 1.12 XML reports read back into passed, failed and skipped
// cases with their names and skip reasons, and how a program's end adds to its count, so that
// a crash or a missing report is never taken for a pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_results.h"

namespace {

// Checks how a test program's result is tallied, in two stages. Report wraps sample cases into a
// whole XML report, which ParseGoogleTestXml must turn into counts, names and messages, or mark as
// not read. GoogleTestOutcome then joins such counts with how the process ended, while
// ExitStatusOutcome works from the end alone and DescribeEnd puts it into words.
std::string Report(const std::string &cases)
{
    // The header says 9 tests and 1 failure whatever cases are passed in, so the expected counts
    // can only come from the cases themselves.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<testsuites tests=\"9\" failures=\"1\" disabled=\"0\" errors=\"0\" time=\"0.1\" name=\"AllTests\">\n"
           "  <testsuite name=\"Suite\" tests=\"9\" failures=\"1\" disabled=\"0\" skipped=\"1\" errors=\"0\">\n" +
           cases + "  </testsuite>\n</testsuites>\n";
}

const std::string Passed =
    "    <testcase name=\"Passes\" file=\"a.cpp\" line=\"3\" status=\"run\" result=\"completed\" time=\"0.\" "
    "timestamp=\"2026-01-01T00:00:00.000\" classname=\"Suite\" />\n";
// The message carries the source position, an escaped line break and then the reason; only the
// reason is kept for a skip.
const std::string Skipped =
    "    <testcase name=\"NeedsSixteen\" file=\"a.cpp\" line=\"9\" status=\"run\" result=\"skipped\" time=\"0.\" "
    "classname=\"Suite\">\n"
    "      <skipped message=\"a.cpp:10&#x0A;desktop is 32 bits per pixel; this case needs 16\">"
    "<![CDATA[a.cpp:10\ndesktop is 32 bits per pixel; this case needs 16]]></skipped>\n"
    "    </testcase>\n";
// The CDATA text holds things that look like tags and must not be counted as a case or a failure.
// Two failure elements still make one failed case, and the first message, with its entities
// decoded, is the one kept.
const std::string Failed =
    "    <testcase name=\"Fails\" file=\"a.cpp\" line=\"20\" status=\"run\" result=\"completed\" time=\"0.\" "
    "classname=\"Suite\">\n"
    "      <failure message=\"a.cpp:21&#x0A;Expected equality of &quot;a&quot; &lt;&gt; b\" type=\"\">"
    "<![CDATA[a.cpp:21\nExpected: <testcase name=\"x\"> and <failure> in a message]]></failure>\n"
    "      <failure message=\"a.cpp:22&#x0A;a second failure\" type=\"\"><![CDATA[a.cpp:22]]></failure>\n"
    "    </testcase>\n";
// A skip after a failure: the failure stands.
const std::string FailedThenSkipped =
    "    <testcase name=\"FailsThenSkips\" status=\"run\" result=\"skipped\" classname=\"Suite\">\n"
    "      <failure message=\"a.cpp:30&#x0A;bad\" type=\"\"><![CDATA[bad]]></failure>\n"
    "      <skipped message=\"a.cpp:31&#x0A;later\"><![CDATA[later]]></skipped>\n"
    "    </testcase>\n";
const std::string Disabled =
    "    <testcase name=\"DISABLED_Off\" status=\"notrun\" result=\"suppressed\" classname=\"Suite\" />\n";
// GoogleTest reports a failure outside any test (in a suite's set-up) as a case with no names.
const std::string OutsideAnyTest =
    "    <testcase name=\"\" status=\"run\" result=\"completed\" classname=\"\">\n"
    "      <failure message=\"set-up failed\" type=\"\"><![CDATA[set-up failed]]></failure>\n"
    "    </testcase>\n";

TEST(TestResults, ReportsCountEachCaseOnceWithNamesAndReasons)
{
    GoogleTestReport report =
        ParseGoogleTestXml(Report(Passed + Skipped + Failed + FailedThenSkipped + Disabled + OutsideAnyTest + Passed));
    ASSERT_TRUE(report.read);
    // Seven cases go in: Passed twice gives 2, the three with a failure element give 3, one is
    // only skipped, and the disabled one is in no count.
    EXPECT_EQ(report.counts.passed, 2);
    EXPECT_EQ(report.counts.failed, 3);
    EXPECT_EQ(report.counts.skipped, 1);
    EXPECT_EQ(report.failedCases, (std::vector<std::string>{"Suite.Fails", "Suite.FailsThenSkips", "(outside any test)"}));
    EXPECT_EQ(report.firstFailures, (std::vector<std::string>{"a.cpp:21: Expected equality of \"a\" <> b",
                                                               "a.cpp:30: bad", "set-up failed"}));
    EXPECT_EQ(report.skippedCases,
              std::vector<std::string>{"Suite.NeedsSixteen: desktop is 32 bits per pixel; this case needs 16"});
}

TEST(TestResults, AnIncompleteReportIsNotRead)
{
    const std::string whole = Report(Passed + Failed);
    // The cuts leave an empty text, a break inside the report, a suite without its closing tag and
    // a last closing tag without its end; each has to be noticed.
    for (size_t cut : {size_t(0), whole.size() / 3, whole.find("</testsuite>"), whole.size() - 3}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << whole.size());
        EXPECT_FALSE(ParseGoogleTestXml(whole.substr(0, cut)).read);
    }
    EXPECT_TRUE(ParseGoogleTestXml(whole).read);
    EXPECT_FALSE(ReadGoogleTestXml("no such report.xml").read);
}

struct OutcomeCase {
    const char *label;
    bool reportRead;
    int reportPassed, reportFailed;
    ProgramEnd end;
    int passed, failed;
    bool noted;
};

TEST(TestResults, AProgramThatEndsBadlyCountsAsFailed)
{
    // The fields are started, timed out, exit code and a detail text. A timed-out program also
    // carries exit code 1, so its flag has to be looked at first.
    const ProgramEnd exit0 = {true, false, 0, ""}, exit1 = {true, false, 1, ""},
                     crashed = {true, false, 0xC0000005u, ""}, timedOut = {true, true, 1, ""},
                     notStarted = {false, false, 0, ""};
    // A bad end adds one failure and a note only when the report shows no failure: 5 passed and a
    // crash give 5 and 1, while 4 and 1 with a time-out stay 4 and 1. Without a report even exit 0
    // is one failure.
    const OutcomeCase cases[] = {
        {"report, exit 0", true, 5, 0, exit0, 5, 0, false},
        {"report with failures, exit 1", true, 4, 1, exit1, 4, 1, false},
        {"report without failures, crashed", true, 5, 0, crashed, 5, 1, true},
        {"report without failures, exit 1", true, 5, 0, exit1, 5, 1, true},
        {"report with failures, timed out", true, 4, 1, timedOut, 4, 1, false},
        {"no report, exit 0", false, 0, 0, exit0, 0, 1, true},
        {"no report, crashed", false, 0, 0, crashed, 0, 1, true},
        {"no report, not started", false, 0, 0, notStarted, 0, 1, true},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.label);
        GoogleTestReport report;
        report.read = c.reportRead;
        report.counts.passed = c.reportPassed;
        report.counts.failed = c.reportFailed;
        report.counts.skipped = 2;
        ProgramOutcome outcome = GoogleTestOutcome(report, c.end);
        EXPECT_EQ(outcome.counts.passed, c.passed);
        EXPECT_EQ(outcome.counts.failed, c.failed);
        EXPECT_EQ(outcome.counts.skipped, c.reportRead ? 2 : 0);
        EXPECT_EQ(!outcome.note.empty(), c.noted) << outcome.note;
    }
    // For a program judged by its end alone, exit 0 is one pass and each of the other ends one
    // failure.
    EXPECT_EQ(ExitStatusOutcome(exit0).counts.passed, 1);
    for (const ProgramEnd &end : {exit1, crashed, timedOut, notStarted}) {
        EXPECT_EQ(ExitStatusOutcome(end).counts.failed, 1);
        EXPECT_EQ(ExitStatusOutcome(end).counts.passed, 0);
    }
    EXPECT_EQ(DescribeEnd(crashed, 900), "crashed with exception 0xC0000005");
    EXPECT_EQ(DescribeEnd(exit1, 900), "exit status 1");
    EXPECT_EQ(DescribeEnd(timedOut, 900), "did not finish in 900 s and was stopped");
    // The started flag is true here, but this code means the loader found an imported function
    // missing, so the text says the program did not start.
    EXPECT_EQ(DescribeEnd(ProgramEnd{true, false, 0xC0000139u, ""}, 900),
              "did not start: a function it imports is missing from this Windows (0xC0000139)");
    EXPECT_EQ(DescribeEnd(ProgramEnd{true, false, 0xC0000139u, "USER32.dll: SetThreadDpiAwarenessContext"}, 900),
              "did not start: a function it imports is missing from this Windows (0xC0000139): this Windows "
              "lacks USER32.dll: SetThreadDpiAwarenessContext");
}

} // namespace
