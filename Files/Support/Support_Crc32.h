#pragma once
// CRC-32 with the reflected polynomial 0xEDB88320 over tables built once at start-up.
// The runner's own hash (CRC32_*) starts its register at all ones and is never inverted at the end,
// so it is the bitwise complement of the usual CRC-32; Crc32 is the usual one.
#include <cstddef>
#include <cstdint>

// Builds the tables; runs again harmlessly. Every CRC function builds them first when needed.
void CRC32_BuildTable();
// Runs the bytes through the register: register = (register >> 8) ^ table[(register ^ byte) & 0xFF].
uint32_t CRC32_Update(const void* data, size_t size, uint32_t reg);
// CRC32_Update from 0xFFFFFFFF: "abc" gives 0xCADBBE3D.
uint32_t CRC32_HashData(const void* data, size_t size);
// The same over a text up to its zero byte; null gives 0xFFFFFFFF.
uint32_t CRC32_HashString(const char* text);

// The standard CRC-32 of the bytes ("123456789" gives 0xCBF43926), continuing from `crc` (0 to start).
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);
