// JPEG decoding through libjpeg. Errors come back through a longjmp error manager, so damaged data
// returns null with the run going on; the memory source hands libjpeg the whole data once and an
// end-of-image marker whenever it asks for more.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Graphics/Graphics_Decode.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr, int) {}

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr cinfo) {
    // Past the data: an end-of-image marker, so the decode ends with what was read.
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}
void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<size_t>(count) > src->bytes_in_buffer) {
        src->bytes_in_buffer = 0;
        FillInput(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}
void TermSource(j_decompress_ptr) {}

}  // namespace

uint32_t* JPEG_Decode(const uint8_t* data, size_t size, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (data == nullptr || size == 0) return nullptr;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    uint32_t* volatile out = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        MM_Free(out);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_source_mgr src;
    src.init_source = InitSource;
    src.fill_input_buffer = FillInput;
    src.skip_input_data = SkipInput;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = TermSource;
    src.next_input_byte = data;
    src.bytes_in_buffer = size;
    cinfo.src = &src;

    int header = jpeg_read_header(&cinfo, FALSE);
    // Streams of tables only come before the image; past the data there is nothing more to find.
    while (header == JPEG_HEADER_TABLES_ONLY && src.next_input_byte >= data && src.next_input_byte < data + size)
        header = jpeg_read_header(&cinfo, FALSE);
    const int comps = cinfo.num_components;
    if (header != JPEG_HEADER_OK || cinfo.image_width == 0 || cinfo.image_height == 0 ||
        cinfo.image_width > static_cast<JDIMENSION>(kBitmapMaxSide) ||
        cinfo.image_height > static_cast<JDIMENSION>(kBitmapMaxSide) || (comps != 1 && comps != 3 && comps != 4)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    cinfo.out_color_space = comps == 1 ? JCS_GRAYSCALE : comps == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    const int n = cinfo.output_components;
    out = static_cast<uint32_t*>(MM_Alloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
    std::memset(out, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(w * n), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
        uint32_t* dst = out + static_cast<size_t>(y) * w;
        const JSAMPLE* s = row[0];
        for (int x = 0; x < w; ++x, s += n) {
            if (n == 1) dst[x] = 0xFF000000u + static_cast<uint32_t>(s[0]) * 0x010101u;
            else if (n == 3) dst[x] = 0xFF000000u | static_cast<uint32_t>(s[0]) << 16 | static_cast<uint32_t>(s[1]) << 8 | s[2];
            else dst[x] = static_cast<uint32_t>(s[3]) << 24 | static_cast<uint32_t>(s[0]) << 16 | static_cast<uint32_t>(s[1]) << 8 | s[2];
        }
    }
    // Destroying aborts what is left; the pixels read so far are the image.
    jpeg_destroy_decompress(&cinfo);
    if (width) *width = w;
    if (height) *height = h;
    return out;
}
