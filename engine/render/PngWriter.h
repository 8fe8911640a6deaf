#pragma once
// PNG files of frames through libpng at a fast setting (the "up" filter, run-length deflate at
// level 1): screenshots are taken often (tests, automation), and a frame of flat colours and
// text still compresses to a third of its raw size.
#include <cstdint>
#include <string>

namespace qe {

// Writes `rgb` (3 bytes a pixel, rows `stride` bytes apart, top row first) as an 8-bit RGB
// PNG; false with `error` set when the file cannot be written.
bool writePngRgb(const std::string& path, const uint8_t* rgb, int width, int height, int stride,
                 std::string& error);

}  // namespace qe
