/*
 * Builds complete image files in memory for the decoder tests: JPEG through libjpeg's memory
 * destination, GIF through giflib writing into a vector by way of GifWrite, and BMP byte by byte.
 * Each builder returns the file as a std::vector<uint8_t> and releases the library objects before
 * returning, so callers own only the vector. Nothing is shared between calls.
 */
#pragma once
// Image files made in the test with the same libraries the engine reads them with (libjpeg, giflib),
// and BMP files written by hand.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

namespace fixtures {

// A JPEG of w x h with `comps` components (1 grey, 3 RGB, 4 CMYK taken as R, G, B, A), every pixel
// `px` (component bytes in order), at quality 100.
inline std::vector<uint8_t> Jpeg(int w, int h, int comps, const std::vector<uint8_t>& px, bool tablesOnly = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows out itself and sets size when compression or table writing
    // finishes; the buffer is copied, then released with free below.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = comps;
    // Any count other than 1 or 3 is treated as CMYK.
    c.in_color_space = comps == 1 ? JCS_GRAYSCALE : comps == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    if (comps == 4) jpeg_set_colorspace(&c, JCS_CMYK);
    // The TRUE keeps the quantisation tables in the baseline 8-bit range; the result is still
    // lossy.
    jpeg_set_quality(&c, 100, TRUE);
    if (tablesOnly) {
        // Writes an abbreviated stream with tables and no frame; px is not read on this path, so
        // callers pass it empty.
        jpeg_write_tables(&c);
    } else {
        jpeg_start_compress(&c, TRUE);
        std::vector<uint8_t> row(static_cast<size_t>(w) * comps);
        // The first comps bytes of px are repeated across the row, and the same row is written for
        // every scanline.
        for (int x = 0; x < w; ++x) std::memcpy(row.data() + x * comps, px.data(), static_cast<size_t>(comps));
        while (c.next_scanline < c.image_height) {
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
    }
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

// Output callback for EGifOpen: UserData is the vector passed there, and returning n tells giflib
// that every byte was taken.
inline int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

struct GifSpec {
    int screenW, screenH;
    int left, top, w, h;
    std::vector<uint8_t> indices;                // w x h
    std::vector<uint32_t> colours;               // 0xRRGGBB, a power of 2 of them
    bool globalMap = true;
    int transparentIndex = -1;
};

inline std::vector<uint8_t> Gif(const GifSpec& s) {
    std::vector<uint8_t> out;
    int err = 0;
    // out must outlive gif, since GifWrite appends to it until the file is closed.
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    std::vector<GifColorType> cols;
    for (uint32_t c : s.colours)
        cols.push_back(GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                    static_cast<GifByteType>(c)});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(cols.size()), cols.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, s.screenW, s.screenH, 8, 0, s.globalMap ? map : nullptr);
    if (s.transparentIndex >= 0) {
        // Graphics control block: packed byte 1 sets the transparent-colour flag, followed by a
        // zero delay and the index.
        const GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(s.transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    // Without a global map the same colours go on the image descriptor as a local map; there is no
    // interlace, so rows are put top-down.
    EGifPutImageDesc(gif, s.left, s.top, s.w, s.h, false, s.globalMap ? nullptr : map);
    std::vector<GifPixelType> row(static_cast<size_t>(s.w));
    for (int y = 0; y < s.h; ++y) {
        std::memcpy(row.data(), s.indices.data() + static_cast<size_t>(y) * s.w, static_cast<size_t>(s.w));
        EGifPutLine(gif, row.data(), s.w);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// A bottom-up BMP file: 8-bit with a palette of B, G, R, spare entries, or 24-bit rows of B, G, R.
inline std::vector<uint8_t> Bmp(int w, int h, int bits, const std::vector<uint8_t>& rowsTopDown,
                                const std::vector<uint32_t>& palette = {}) {
    // Rows are padded to 4 bytes: w = 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes, of which
    // rowBytes uses 9.
    const int stride = ((w * bits + 31) / 32) * 4;
    const int paletteBytes = static_cast<int>(palette.size()) * 4;
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(paletteBytes);
    std::vector<uint8_t> f(offset + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    put32(46, static_cast<uint32_t>(palette.size()));
    // Entries are written little-endian, so 0x00RRGGBB lands in the file as B, G, R, 0.
    for (size_t i = 0; i < palette.size(); ++i) put32(54 + 4 * i, palette[i]);
    const int rowBytes = w * bits / 8;
    // A positive height means bottom-up rows, so top row y goes to file row h - 1 - y; rowsTopDown
    // holds its rows with no padding.
    for (int y = 0; y < h; ++y)
        std::memcpy(f.data() + offset + static_cast<size_t>(h - 1 - y) * stride,
                    rowsTopDown.data() + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(rowBytes));
    return f;
}

}  // namespace fixtures
