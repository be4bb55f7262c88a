// The host simulator's report: one table row per marker read back, failed checks, the eye
// sequence of a run of presented or captured frames, and the last line's verdict.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "surface_pixels.h"

enum Eye { NO_EYE, LEFT_EYE, RIGHT_EYE };
const char *EyeName(Eye eye);
// The eye a decoded bottom row of an image `width` wide stands for under the eye order
// (0: the left image has the short run).
Eye EyeOfRow(const DecodedRow &row, uint32_t width, uint32_t eyeOrder);

struct Report {
    int markers = 0, wrong = 0, checksFailed = 0;

    void Header();
    // source: where the row was read (a surface, the window's DC, the screen).
    void Marker(uint32_t eyeOrder, const char *step, const std::string &image, const char *source, const char *result,
                const DecodedRow &row, uint32_t width, const std::string &expected, bool match);
    void Check(bool ok, const std::string &what);
    // Prints the verdict line; returns the exit status.
    int Verdict() const;
};

// The eyes of a run of frames in the order they were shown, against the eyes they should be.
struct EyeSequence {
    std::vector<Eye> expected, seen;
    void Add(Eye expectedEye, Eye seenEye);
    int Missing() const; // frames without an eye marker
    int Wrong() const;   // frames marked for the other eye
    bool Alternates() const;
    // "N frames: the eyes alternate; 0 missing, 0 wrong" and the eyes in order.
    std::string Summary() const;
};
