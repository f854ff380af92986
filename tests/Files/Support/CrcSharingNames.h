#pragma once
// Names that share one key hash (the runner's CRC-32), as a hostile document or peer would send
// them, and ordinary names of the same length and letters to hold them against.
//
// For texts of one length the CRC is affine over GF(2): crc(a) ^ crc(b) ^ crc(c) = crc(a ^ b ^ c).
// Each letter of a name is 'a' or 'b'; turning letter i from 'a' to 'b' moves the CRC by a fixed
// 32-bit column c_i. A set of positions whose columns add up to zero (a vector of the kernel of the
// 32 x length matrix of columns) turns the all-'a' name into another of the same CRC. Elimination
// gives length - rank kernel vectors, each with one position no earlier one has; the names are the
// sums of subsets of them, so 48 letters give 2^16 distinct names.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/Support_Crc32.h"

namespace crc_names {

// The kernel of the columns (each the CRC's change when one position turns): sets of positions, as
// bits, whose turning together leaves the CRC as it was. Elimination gives one vector per column
// that no earlier column's span holds, each with one position no earlier one has, so the sums of
// distinct subsets of them are distinct.
inline std::vector<uint64_t> Kernel(const std::vector<uint32_t>& columns) {
    // Pivot rows of the reduced columns: the column, and the positions it is the sum of.
    struct Row {
        uint32_t column;
        uint64_t positions;
    };
    std::vector<Row> pivots;
    std::vector<uint64_t> kernel;
    for (size_t i = 0; i < columns.size(); ++i) {
        Row r{columns[i], uint64_t{1} << i};
        for (const Row& p : pivots) {
            // Each pivot owns its highest bit, which no later pivot has.
            const uint32_t top = uint32_t{1} << (31 - __builtin_clz(p.column));
            if (r.column & top) {
                r.column ^= p.column;
                r.positions ^= p.positions;
            }
        }
        if (r.column == 0) {
            kernel.push_back(r.positions);
            continue;
        }
        // Keep the pivots' highest bits distinct: clear the new pivot's top bit from the others.
        const uint32_t top = uint32_t{1} << (31 - __builtin_clz(r.column));
        for (Row& p : pivots) {
            if (p.column & top) {
                p.column ^= r.column;
                p.positions ^= r.positions;
            }
        }
        pivots.push_back(r);
    }
    return kernel;
}

// The positions of the n-th sum of kernel vectors (n's bits pick them).
inline uint64_t KernelSum(const std::vector<uint64_t>& kernel, size_t n) {
    if (kernel.size() < 64 && n >> kernel.size()) throw std::invalid_argument("too many");
    uint64_t positions = 0;
    for (size_t k = 0; k < kernel.size(); ++k)
        if (n >> k & 1) positions ^= kernel[k];
    return positions;
}

// `count` distinct names of `length` letters ('a' and 'b', length at most 64) with one CRC32_HashData,
// or with one value of the CRC's bits in `bits` (the base name's; `first` turns the base name to another
// first letter, which moves that value).
inline std::vector<std::string> Sharing(size_t count, size_t length = 48, uint32_t bits = 0xFFFFFFFFu, char first = 'a') {
    if (length > 64) throw std::invalid_argument("at most 64 letters");
    std::string base(length, 'a');
    base[0] = first;
    const uint32_t crc = CRC32_HashData(base.data(), base.size());
    std::vector<uint32_t> columns;
    for (size_t i = 0; i < length; ++i) {
        std::string turned = base;
        turned[i] ^= 'a' ^ 'b';
        columns.push_back((CRC32_HashData(turned.data(), turned.size()) ^ crc) & bits);
    }
    const std::vector<uint64_t> kernel = Kernel(columns);
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        const uint64_t positions = KernelSum(kernel, n);
        std::string name = base;
        for (size_t i = 0; i < length; ++i)
            if (positions >> i & 1) name[i] ^= 'a' ^ 'b';
        names.push_back(std::move(name));
    }
    return names;
}

// `count` distinct doubles whose 8 bytes (as a map hashes a number key) share one CRC32_HashData:
// 2^40 with other bits of its mantissa, so any two lie at least 2^-12 apart (distinct keys under
// any precision a game sets below that).
inline std::vector<double> SharingNumbers(size_t count) {
    const uint64_t base = 0x4270000000000000u;   // 2^40
    auto crcOf = [](uint64_t bits) {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return CRC32_HashData(&d, sizeof d);
    };
    std::vector<uint32_t> columns;
    for (int i = 0; i < 52; ++i) columns.push_back(crcOf(base ^ (uint64_t{1} << i)) ^ crcOf(base));
    const std::vector<uint64_t> kernel = Kernel(columns);
    std::vector<double> numbers;
    numbers.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        const uint64_t bits = base ^ KernelSum(kernel, n);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        numbers.push_back(d);
    }
    return numbers;
}

// `count` distinct names of `length` letters ('a' and 'b') picked by a fixed generator: their CRCs
// are spread as those of any names are.
inline std::vector<std::string> Ordinary(size_t count, size_t length = 48) {
    std::vector<std::string> names;
    names.reserve(count);
    uint64_t state = 0x2545F4914F6CDD1Du;
    uint64_t word = 0;
    for (size_t n = 0; n < count; ++n) {
        std::string name(length, 'a');
        for (size_t i = 0; i < length; ++i) {
            if (i % 64 == 0) {
                // splitmix64
                uint64_t z = state += 0x9E3779B97F4A7C15u;
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
                word = z ^ (z >> 31);
            }
            if (word >> (i % 64) & 1) name[i] = 'b';
        }
        // The counter in the first letters keeps every name distinct.
        for (size_t i = 0; i < 20 && i < length; ++i) name[i] = (n >> i & 1) ? 'b' : 'a';
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace crc_names
