#pragma once
// Images that sprites and backgrounds load from http and https addresses: telling an address from a
// file name, the event map a finished load reports (async "other" event 60), the size cap that
// response bytes must pass before a decoder allocates anything, and starting the request.
#include <cstddef>
#include <cstdint>

#include "Graphics/Graphics_Decode.h"

constexpr int kImageUrlEvent = 60;
constexpr int kImageUrlMaxSide = 16384;
constexpr uint64_t kImageUrlMaxBytes = 256ull << 20;

// An image file of that name exists in the save area or, failing that, in the game's folder.
bool ImageFile_Located(const char* name);

// The name starts with "http://" or "https://" (letter case counts).
bool ImageUrl_IsUrl(const char* name);

// A new map {"filename": url, "id": index, "http_status": status, "status": -1 without data, else 0}.
int ImageUrl_MakeEventMap(const char* url, int index, int httpStatus, int64_t length);

// Whether the image that the bytes announce (PNG, GIF or JPEG header) stays within the cap: at most
// kImageUrlMaxSide pixels a side and kImageUrlMaxBytes of 32-bit pixels. Bytes whose size cannot be
// read are left to the decoders.
bool ImageUrl_WithinCap(const uint8_t* data, size_t length);

// Decodes downloaded bytes into a fresh record of type T: within the cap, the decoder the first
// bytes name is tried in the order JPEG, GIF, PNG, each only when the earlier ones did not succeed
// (decode(record, kind) with kind 'J', 'G' or 'P'). The fresh record when one succeeded; null after
// the console line "Failed to decode data in Sprite_Add %s" (for backgrounds too) otherwise, so a
// failure changes nothing of the resource.
void ImageUrl_ReportUndecoded(const char* url);
template <typename T, typename Decode>
T* ImageUrl_DecodeFresh(const char* url, const uint8_t* data, size_t size, Decode decode) {
    auto* fresh = new T();
    bool ok = false;
    if (ImageUrl_WithinCap(data, size)) {
        if (Image_IsJPEG(data, size)) ok = decode(*fresh, 'J');
        if (!ok && Image_IsGIF(data, size)) ok = decode(*fresh, 'G');
        if (!ok && Image_IsPNG(data, size)) ok = decode(*fresh, 'P');
    }
    if (ok) return fresh;
    delete fresh;
    ImageUrl_ReportUndecoded(url);
    return nullptr;
}

// Starts the download of an image for the resource at `index`. No HTTP client exists in the runner
// yet, so the request never starts: the resource's load ends at once as a failed one, reported in
// the next async phase as event 60 with "http_status" 0 and "status" -1.
void ImageUrl_Request(const char* url, int index);
