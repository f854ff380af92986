#pragma once
// CRC-32 with the reflected polynomial 0xEDB88320 over a table built once at start-up.
#include <cstddef>
#include <cstdint>

// Builds the table; runs again harmlessly.
void Crc32_InitTable();
// The CRC-32 of the bytes, continuing from `crc` (0 to start); the table must be built.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);
