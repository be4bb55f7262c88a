// Printing the host simulator's table and verdicts.
#include "report.h"

#include <cstdio>

// Turns decoded marker rows into eyes, table lines and an exit status. EyeOfRow maps a run length
// to an eye. Report prints its lines as they come and adds up mismatches and failed checks, which
// Verdict turns into 0 or 1, so it belongs after the last Marker and Check. EyeSequence keeps
// expected and seen eyes as parallel vectors that Add grows together; its counts and summary are
// worked out afresh from them.
const char *EyeName(Eye eye) { return eye == LEFT_EYE ? "left" : eye == RIGHT_EYE ? "right" : "none"; }

Eye EyeOfRow(const DecodedRow &row, uint32_t width, uint32_t eyeOrder)
{
    // A black row decodes as a marker with run 0, and on an image under 4 pixels wide width / 4 is
    // 0 too, so the run test keeps it from passing as short.
    if (!row.isMarker || row.run == 0) return NO_EYE;
    bool isShort = row.run == width / 4, isLong = row.run == 3 * width / 4;
    if (!isShort && !isLong) return NO_EYE;
    // At width 640 a run of 160 is the left eye under order 0 and the right eye under any other
    // value; a run of 480 is the reverse.
    return isShort == (eyeOrder == 0) ? LEFT_EYE : RIGHT_EYE;
}

// Every column as wide as the longest value the simulator puts there ("QEL_DD8InterlaceReversed
// 1", "right eye, frame1000", "monitor 15 row 2159", "QEL_DD8_RESULT_PALETTE_MISMATCH",
// "#RRGGBB"), so that the rows line up.
const char *const ROW_FORMAT = "%-3s %-26s %-20s %-19s %-31s %5s %5s  %-7s %-9s %-9s %s\n";

void Report::Header()
{
    std::printf("\n");
    std::printf(ROW_FORMAT, "eye", "step", "image", "source", "result", "run", "of", "colour", "reads as", "expected",
                "verdict");
}

void Report::Marker(uint32_t eyeOrder, const char *step, const std::string &image, const char *source,
                    const char *result, const DecodedRow &row, uint32_t width, const std::string &expected,
                    bool match)
{
    ++markers;
    if (!match) ++wrong;
    // Names the run's length whatever the eye order; the verdict column follows the caller's match
    // instead.
    std::string readsAs = !row.isMarker              ? "no marker"
                          : row.run == width / 4     ? "short"
                          : row.run == 3 * width / 4 ? "long"
                                                     : "other";
    std::printf(ROW_FORMAT, std::to_string(eyeOrder).c_str(), step, image.c_str(), source, result,
                row.isMarker ? std::to_string(row.run).c_str() : "-", std::to_string(width).c_str(),
                row.isMarker && row.run ? ColourName(row.colour).c_str() : "-", readsAs.c_str(), expected.c_str(),
                match ? "match" : "WRONG");
}

void Report::Check(bool ok, const std::string &what)
{
    if (ok) return;
    ++checksFailed;
    std::printf("CHECK FAILED: %s\n", what.c_str());
}

int Report::Verdict() const
{
    if (wrong == 0 && checksFailed == 0) {
        std::printf("all markers match (%d of %d)\n", markers, markers);
        return 0;
    }
    std::printf("markers do not match: %d of %d wrong, %d other checks failed\n", wrong, markers, checksFailed);
    return 1;
}

void EyeSequence::Add(Eye expectedEye, Eye seenEye)
{
    expected.push_back(expectedEye);
    seen.push_back(seenEye);
}

int EyeSequence::Missing() const
{
    int count = 0;
    for (Eye eye : seen) count += eye == NO_EYE;
    return count;
}

int EyeSequence::Wrong() const
{
    int count = 0;
    // Frames without a marker are left to Missing, so no frame is counted by both.
    for (size_t i = 0; i < seen.size(); ++i) count += seen[i] != NO_EYE && seen[i] != expected[i];
    return count;
}

bool EyeSequence::Alternates() const
{
    // Looks at the seen eyes alone: a run with left and right swapped throughout still alternates,
    // and Wrong is what shows it. One marked frame passes, an empty run does not.
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] == NO_EYE || (i > 0 && seen[i] == seen[i - 1])) return false;
    return !seen.empty();
}

std::string EyeSequence::Summary() const
{
    std::string text = std::to_string(seen.size()) + " frames: the eyes " +
                       (Alternates() ? "alternate" : "do not alternate") + "; " + std::to_string(Missing()) +
                       " missing, " + std::to_string(Wrong()) + " wrong (";
    const size_t shown = seen.size() < 24 ? seen.size() : 24;
    for (size_t i = 0; i < shown; ++i) text += std::string(i ? " " : "") + (seen[i] == LEFT_EYE ? "L" : seen[i] == RIGHT_EYE ? "R" : "-");
    return text + (shown < seen.size() ? " ...)" : ")");
}
