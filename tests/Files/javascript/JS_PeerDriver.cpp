// Answers questions about number texts with the runner's own code, for the peer checks that compare
// it with Python's standard library: <op> <file>. Each input line gives one answer line.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Code/Code_RValue.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Number.h"

namespace {
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}
double FromBits(const std::string& hex) {
    uint64_t bits = std::stoull(hex, nullptr, 16);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string op = argv[1];
    if (op == "space") {
        // One character per code point: 1 for white space.
        for (int32_t c = 0; c <= 0x10FFFF; ++c) std::fputc(JS_IsWhiteSpace(c) ? '1' : '0', stdout);
        return 0;
    }
    if (argc < 3) return 2;
    std::ifstream in(argv[2]);
    std::string line;
    while (std::getline(in, line)) {
        if (op == "digits") {
            // The shortest digits and point position of a double given by its bits.
            JSDigits d;
            JS_ShortestDigits(FromBits(line), &d);
            std::printf("%s %d\n", d.digits, d.position);
        } else if (op == "format") {
            char buf[256];
            const char* end = JS_FormatDouble(buf, FromBits(line), sizeof buf);
            std::printf("%s\n", end ? buf : "<null>");
        } else if (op == "tonumber") {
            // A text given as hex UTF-8 bytes; the number's bits.
            double d = JS_StringToNumber(FromHex(line).c_str());
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            if (d != d) bits = 0x7FF8000000000000ull;   // every NaN alike
            std::printf("%016" PRIx64 "\n", bits);
        } else {
            return 2;
        }
    }
    return 0;
}
