// The host simulator's command line: what to run, on which images, and where the pictures go.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "surface_pixels.h"

const uint32_t MAX_IMAGE_SIDE = 8192, MAX_FRAMES = 1000;
const uint32_t MIN_PRESENTED_SIDE = 8; // smaller images are not presented
const int EXIT_MISMATCH = 1, EXIT_BAD_INPUT = 2;

struct Options {
    std::string plugin; // empty: QELSIM_DD8.dll beside the host
    uint32_t slot = 0;
    const FormatRule *format = FindFormatRule("X8R8G8B8");
    uint32_t width = 640, height = 480;
    bool rect = true, interlace = true, present = true;
    uint32_t frames = 1;           // frame pairs presented on each presentation path
    std::string eyeOrder = "both"; // 0, 1, both, registry
    std::string out = "qelsim-host-output";
    std::vector<std::string> decode; // pictures or folders to decode instead of running a cycle
};

// False with a message for bad input; --help prints the help and exits.
bool ParseOptions(int argc, char **argv, Options &options, std::string &error);
