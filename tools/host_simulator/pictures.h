// PNG pictures of what the host saw, written whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "surface_pixels.h"

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<Rgb> pixels; // row by row
};

// The bottom `rows` rows of a picture, each pixel drawn as a scale x scale block (vertically)
// and horizontally widened so that narrow images stay visible.
Picture MagnifiedBottomRows(const Picture &picture, uint32_t rows, uint32_t scale);

// Writes to a temporary file and renames it into place, so an interrupted or failed write never
// leaves a picture that looks complete. False with a message on failure.
bool WritePng(const std::string &path, const Picture &picture, std::string &error);

// Reads any PNG into 8-bit RGB.
bool ReadPng(const std::string &path, Picture &picture, std::string &error);
