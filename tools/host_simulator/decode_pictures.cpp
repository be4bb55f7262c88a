// Reading captured pictures: which eye each is for, and whether a run of them alternates.
#include "decode_pictures.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "pictures.h"
#include "report.h"
#include "tools/host_support/child_process.h"

namespace {

// The pictures to decode: files as given, folders as their .png files in name order.
std::vector<std::string> PicturesToDecode(const std::vector<std::string> &paths)
{
    std::vector<std::string> pictures;
    for (const std::string &path : paths) {
        DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
        // A path that does not exist counts as a file too, which leaves the error to ReadPng in
        // DecodePictures, rather than passing for a folder without pictures.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            pictures.push_back(path);
            continue;
        }
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(Utf16(path + "\\*.png").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do names.push_back(Utf8(found.cFileName));
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        // Position in the list decides which eye DecodePictures expects, so the order matters.
        // Names are compared as text: frame10.png comes before frame2.png, so numbered pictures
        // keep their order if the numbers are padded with zeros to the same length.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) pictures.push_back(path + "\\" + name);
    }
    return pictures;
}

} // namespace

int DecodePictures(const Options &options)
{
    const uint32_t eyeOrder = options.eyeOrder == "1" ? 1 : 0;
    std::vector<std::string> pictures = PicturesToDecode(options.decode);
    // A path that is not a folder goes into the list unseen, so the list can be empty only when
    // the paths were folders with no match.
    if (pictures.empty()) {
        std::fprintf(stderr, "qelsim_host: no .png pictures in %s\n", options.decode[0].c_str());
        return EXIT_BAD_INPUT;
    }
    EyeSequence sequence;
    for (const std::string &path : pictures) {
        Picture picture;
        std::string error;
        if (!ReadPng(path, picture, error)) {
            std::fprintf(stderr, "qelsim_host: %s\n", error.c_str());
            return EXIT_BAD_INPUT;
        }
        std::vector<Rgb> row(picture.pixels.end() - picture.width, picture.pixels.end());
        DecodedRow decoded = DecodeRow(row);
        const uint32_t w = picture.width;
        Eye eye = EyeOfRow(decoded, w, eyeOrder);
        // The count before this picture gives the eye it should be for: 0 seen so far means left,
        // 1 means right, 2 left again.
        sequence.Add(sequence.seen.size() % 2 ? RIGHT_EYE : LEFT_EYE, eye);
        if (eye == NO_EYE)
            std::printf("%s: no eye marker in the bottom row\n", path.c_str());
        else
            std::printf("%s: marker run %u of %u pixels (%s), %s: %s eye (LeftLongWhite %u)\n", path.c_str(),
                        decoded.run, w, decoded.run == w / 4 ? "a quarter" : "three quarters",
                        ColourName(decoded.colour).c_str(), EyeName(eye), eyeOrder);
    }
    // A lone picture has no order to keep, so a marker for either eye passes.
    if (pictures.size() == 1) return sequence.Missing() ? EXIT_MISMATCH : 0;
    std::printf("sequence of %s\n", sequence.Summary().c_str());
    return sequence.Alternates() && sequence.Wrong() == 0 ? 0 : EXIT_MISMATCH;
}
