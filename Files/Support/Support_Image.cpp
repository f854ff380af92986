/*
 * Rewrites 32-bit pixels in place: the swap turns 0x11223344 into 0x11443322, and the opaque pass
 * forces the top byte to 0xFF.
 */
#include "Support/Support_Image.h"

void Image_SwapRedBlue(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
}

void Image_SetOpaque(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
}
