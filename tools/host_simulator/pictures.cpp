// PNG reading and writing through the stb single-header libraries.
#include "pictures.h"

#include <windows.h>

#include "tools/host_support/child_process.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
// File names are UTF-8, opened as UTF-16 whatever the ANSI code page.
#define STBIW_WINDOWS_UTF8
#define STBI_WINDOWS_UTF8
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

// Narrow pictures are widened by a whole factor, rounded up, until they are at least 320 pixels
// wide: a width of 100 gives (320 + 99) / 100 = 4, so 400 pixels. The picture must be at least one
// pixel wide, as its width is the divisor.
Picture MagnifiedBottomRows(const Picture &picture, uint32_t rows, uint32_t scale)
{
    Picture out;
    // Without this limit the unsigned subtraction below would wrap for a picture with fewer rows
    // than asked for.
    rows = picture.height < rows ? picture.height : rows;
    uint32_t widen = picture.width >= 320 ? 1 : (320 + picture.width - 1) / picture.width;
    out.width = picture.width * widen;
    out.height = rows * scale;
    for (uint32_t y = 0; y < out.height; ++y) {
        // With height 480, 4 rows and scale 8, output rows 0 to 7 repeat source row 476 and rows
        // 24 to 31 repeat row 479.
        uint32_t source = picture.height - rows + y / scale;
        for (uint32_t x = 0; x < out.width; ++x)
            out.pixels.push_back(picture.pixels[size_t(source) * picture.width + x / widen]);
    }
    return out;
}

bool WritePng(const std::string &path, const Picture &picture, std::string &error)
{
    // The temporary name lies in the same folder, so the final step is a rename within one volume.
    const std::string partial = path + ".partial";
    if (!stbi_write_png(partial.c_str(), int(picture.width), int(picture.height), 3, picture.pixels.data(),
                        int(picture.width * 3))) {
        DeleteFileW(Utf16(partial).c_str());
        error = "cannot write " + path;
        return false;
    }
    if (!MoveFileExW(Utf16(partial).c_str(), Utf16(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(Utf16(partial).c_str());
        error = "cannot put " + path + " in place (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

bool ReadPng(const std::string &path, Picture &picture, std::string &error)
{
    int width = 0, height = 0, channels = 0;
    // The 3 asks stb for RGB whatever the file holds; `channels` receives the file's own count.
    unsigned char *data = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!data) {
        error = "cannot read " + path + " as a PNG picture: " + stbi_failure_reason();
        return false;
    }
    picture.width = uint32_t(width);
    picture.height = uint32_t(height);
    // The pixels are copied out before stb's buffer is freed.
    picture.pixels.assign(reinterpret_cast<Rgb *>(data), reinterpret_cast<Rgb *>(data) + size_t(width) * height);
    stbi_image_free(data);
    return true;
}
