/*
 * Writes an RGB pixel buffer to a PNG file. writePngRgb() checks the arguments, opens the file and
 * builds the row pointers, while write() runs libpng and turns its error jumps into a false
 * result. The caller's error text is filled in once the file is closed.
 */
#include "engine/render/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qe {
namespace {

// libpng reports errors by jumping back to the setjmp in write(); keep the message.
void onError(png_structp png, png_const_charp message) {
    // The pointer is the string that write() gave to png_create_write_struct(). libpng does not
    // allow an error handler to return, hence the jump.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message ? message : "libpng error";
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// No C++ object with a destructor lives between setjmp and a jump back to it.
bool write(std::FILE* file, const uint8_t* const* rows, int width, int height, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below lands here a second time with a nonzero value, so one
    // branch frees both structs for either failure.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePngRgb(const std::string& path, const uint8_t* rgb, int width, int height, int stride,
                 std::string& error) {
    if (!rgb || width <= 0 || height <= 0 || stride < width * 3) {
        error = "no pixels to write";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<const uint8_t*> rows(static_cast<size_t>(height));
    // The offset is widened before multiplying, since y * stride could overflow an int on a large
    // picture.
    for (int y = 0; y < height; ++y) rows[size_t(y)] = rgb + static_cast<ptrdiff_t>(y) * stride;
    std::string pngError;
    bool ok = write(file, rows.data(), width, height, &pngError);
    // fclose() stands first so that it runs even after a failed write. It can fail itself when the
    // last buffered bytes do not reach the disk.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        error = "cannot write " + path + ": " + (pngError.empty() ? "write failed" : pngError);
        // A half-written file would look like a finished screenshot, so it is removed.
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace qe
