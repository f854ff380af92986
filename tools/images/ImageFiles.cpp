/*
 * Builds image files in memory. The "RAW " layout is a magic tag, then width, height and format as
 * little-endian words, then the pixels. PNGs are made with libpng, whose output callback appends
 * the encoded bytes to a vector, so no file is ever opened.
 */
#include "images/ImageFiles.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace zkimage {

namespace {
// Writes the value low byte first, so 0x00000010 becomes 10 00 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// libpng calls this for each piece of encoded output and passes the vector registered by
// png_set_write_fn; each piece is appended to that vector.
void Write(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Flushing does nothing, since the output only ever goes to memory.
void Flush(png_structp) {}
}  // namespace

std::vector<uint8_t> Raw(uint32_t width, uint32_t height, uint32_t format, const std::vector<uint8_t>& pixels) {
    // The header is 16 bytes: the magic, then width, height and format. A 4 × 4 32-bit image comes
    // to 16 + 64 = 80 bytes.
    std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
    Put32(out, width);
    Put32(out, height);
    Put32(out, format);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> PngOfType(uint32_t width, uint32_t height, int colourType, int bitDepth,
                               const std::vector<uint8_t>& pixels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("png_create_write_struct failed");
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    // libpng reports errors by jumping back here with a nonzero setjmp result. The structs are
    // then freed and the failure is thrown as an exception.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG writing failed");
    }
    png_set_write_fn(png, &out, Write, Flush);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The row stride comes from the buffer length, not from the width or colour type, so 64 bytes
    // over 4 rows gives 16. A height of zero writes no rows.
    size_t row = height ? pixels.size() / height : 0;
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + y * row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> Png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    return PngOfType(width, height, PNG_COLOR_TYPE_RGBA, 8, rgba);
}

}  // namespace zkimage
