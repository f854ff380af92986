/*
 * Tells web addresses from file names for sprites and backgrounds. It also checks the header bytes
 * of a download against the size cap before any decoding, and builds the async event map that
 * reports a load. A request posts that map at once with no data, so every load ends as a failure.
 */
#include "Support/Support_ImageUrl.h"

#include <cstring>

#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "Services/Console.h"
#include "Support/Support_Data_Structures.h"

bool ImageFile_Located(const char* name) {
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

bool ImageUrl_IsUrl(const char* name) {
    return name != nullptr && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

int ImageUrl_MakeEventMap(const char* url, int index, int httpStatus, int64_t length) {
    return DS_CreateMapFromPairs(4, "filename", 0.0, url ? url : "", "id", static_cast<double>(index),
                                 static_cast<const char*>(nullptr), "http_status", static_cast<double>(httpStatus),
                                 static_cast<const char*>(nullptr), "status", length <= 0 ? -1.0 : 0.0,
                                 static_cast<const char*>(nullptr));
}

namespace {
uint32_t Big32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The frame size of a JPEG from its first start-of-frame marker.
bool JpegSize(const uint8_t* data, size_t length, uint32_t* w, uint32_t* h) {
    size_t at = 2;
    while (at + 4 <= length) {
        if (data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The two length bytes count themselves, so the next marker sits at at + 2 + segment.
        const size_t segment = (size_t{data[at + 2]} << 8) | data[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // A start-of-frame segment holds the precision at at + 4, then the height and width
            // big-endian, so bytes up to at + 8 must exist.
            if (at + 9 > length) return false;
            *h = (uint32_t{data[at + 5]} << 8) | data[at + 6];
            *w = (uint32_t{data[at + 7]} << 8) | data[at + 8];
            return true;
        }
        // A length below 2 would not move the position forward.
        if (segment < 2) return false;
        at += 2 + segment;
    }
    return false;
}
}  // namespace

bool ImageUrl_WithinCap(const uint8_t* data, size_t length) {
    if (data == nullptr) return true;
    uint32_t w = 0, h = 0;
    bool known = false;
    if (Image_IsPNG(data, length) && length >= 24) {
        w = Big32(data + 16);
        h = Big32(data + 20);
        known = true;
    } else if (Image_IsGIF(data, length) && length >= 10) {
        w = data[6] | (uint32_t{data[7]} << 8);
        h = data[8] | (uint32_t{data[9]} << 8);
        known = true;
    } else if (Image_IsJPEG(data, length)) {
        known = JpegSize(data, length, &w, &h);
    }
    if (!known) return true;
    // The product is taken in 64 bits. At 8192 x 8192 x 4 it is exactly the 256 MiB cap and
    // passes, while 16384 x 16384 passes the side test but fails the byte test.
    return w <= kImageUrlMaxSide && h <= kImageUrlMaxSide && uint64_t{w} * h * 4 <= kImageUrlMaxBytes;
}

void ImageUrl_ReportUndecoded(const char* url) {
    dbg_csol->Output("Failed to decode data in Sprite_Add %s\n", url ? url : "");
}

void ImageUrl_Request(const char* url, int index) {
    Async_PostEvent(ImageUrl_MakeEventMap(url, index, 0, 0), kImageUrlEvent);
}
