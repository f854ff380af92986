/*
 * Computes CRC-32 with slicing-by-16 tables. CRC32_Update folds sixteen input bytes per step
 * through sixteen 256-entry tables and finishes the rest byte by byte with the first table.
 * CRC32_Hash* start the register at all ones and return it as it is, while Crc32 complements it on
 * the way in and out. The tables are built on the first update.
 */
#include "Support/Support_Crc32.h"

#include <cstring>

namespace {
// g_table[0] is the byte table; g_table[k] advances a byte through k further zero bytes, so sixteen
// bytes are taken per step.
constexpr int kSlices = 16;
uint32_t g_table[kSlices][256];
bool g_built = false;

inline uint32_t Load32(const uint8_t* p) {
    // Assembles the bytes little-endian on any host, so the first byte lands in the low bits as
    // the reflected CRC expects.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

void CRC32_BuildTable() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Eight shift steps per byte value with the reflected polynomial.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_table[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < kSlices; ++k) g_table[k][n] = (g_table[k - 1][n] >> 8) ^ g_table[0][g_table[k - 1][n] & 0xFF];
    g_built = true;
}

uint32_t CRC32_Update(const void* data, size_t size, uint32_t reg) {
    if (!g_built) CRC32_BuildTable();
    const auto* p = static_cast<const uint8_t*>(data);
    while (size >= 16) {
        // The register is folded into the first four bytes. The earliest byte, the low byte of a,
        // still has fifteen bytes to pass, so it uses g_table[15]; the last byte, the top byte of
        // d, uses g_table[0].
        const uint32_t a = Load32(p) ^ reg, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
        reg = g_table[15][a & 0xFF] ^ g_table[14][(a >> 8) & 0xFF] ^ g_table[13][(a >> 16) & 0xFF] ^
              g_table[12][a >> 24] ^ g_table[11][b & 0xFF] ^ g_table[10][(b >> 8) & 0xFF] ^
              g_table[9][(b >> 16) & 0xFF] ^ g_table[8][b >> 24] ^ g_table[7][c & 0xFF] ^
              g_table[6][(c >> 8) & 0xFF] ^ g_table[5][(c >> 16) & 0xFF] ^ g_table[4][c >> 24] ^
              g_table[3][d & 0xFF] ^ g_table[2][(d >> 8) & 0xFF] ^ g_table[1][(d >> 16) & 0xFF] ^
              g_table[0][d >> 24];
        p += 16;
        size -= 16;
    }
    while (size--) reg = (reg >> 8) ^ g_table[0][(reg ^ *p++) & 0xFF];
    return reg;
}

uint32_t CRC32_HashData(const void* data, size_t size) { return CRC32_Update(data, size, 0xFFFFFFFFu); }

uint32_t CRC32_HashString(const char* text) {
    return text ? CRC32_HashData(text, std::strlen(text)) : 0xFFFFFFFFu;
}

// Complementing before and after lets results chain: Crc32(b, m, Crc32(a, n)) equals the CRC of a
// followed by b. Starting with crc = 0 sets the register to 0xFFFFFFFF.
uint32_t Crc32(const void* data, size_t size, uint32_t crc) { return ~CRC32_Update(data, size, ~crc); }
