// Runs buffer operations read from standard input, one a line, and prints what each answers, for
// the peer checks that compare buffers with a model and with Python's standard library:
//   new <size> <type> <alignment>   w <dtype> <number>   r <dtype>   seek <base> <offset>
//   state   hex   bytes <hex>   md5|sha1|b64 <offset> <size>   compress <offset> <size>   inflate
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"

namespace {

// Builds two lowercase hexadecimal digits per byte, so bytes 0x0A and 0xFF give "0aff". A count of
// 0 gives an empty string and never reads p. `two` holds both digits plus snprintf's terminator.
std::string Hex(const unsigned char* p, int64_t n) {
    std::string s;
    char two[3];
    for (int64_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}

// Reads digit pairs from the start. The loop needs both digits of a pair, so an odd trailing digit
// is dropped: "abc" yields the single byte 0xab. An empty string yields no bytes.
std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Prints one answer with no line feed. Strings print as "s:" and their bytes in hex. The two
// integer kinds print as decimals. Every other kind, undefined included, prints its real with
// %.17g, which is enough digits for a double to read back unchanged.
void PrintValue(const RValue& v) {
    switch (RValue_Kind(&v)) {
    case VALUE_STRING: {
        // In hexadecimal: a text read over any bytes may hold a line feed.
        const char* t = RValue_GetCString(&v);
        std::printf("s:%s", Hex(reinterpret_cast<const unsigned char*>(t), static_cast<int64_t>(std::strlen(t))).c_str());
        break;
    }
    case VALUE_INT32: std::printf("%d", v.v32); break;
    case VALUE_INT64: std::printf("%lld", static_cast<long long>(v.v64)); break;
    default: std::printf("%.17g", v.val); break;
    }
}

}  // namespace

// One buffer lives across all lines and starts as an empty IBuffer. Each known operation prints
// one answer line. An empty line reads as an empty operation and, like any unknown word, ends the
// run with code 2, leaving the rest of the input unread.
int main() {
    std::unique_ptr<IBuffer> b(new IBuffer());
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "new") {
            int size, type, alignment;
            in >> size >> type >> alignment;
            // Replacing the buffer frees the old one through the unique_ptr, so its position and
            // wrap phase do not carry over.
            b.reset(new Buffer_Standard(size, type, alignment));
            std::printf("ok");
        } else if (op == "w") {
            int type;
            std::string value;
            in >> type >> value;
            RValue v = RValue_MakeUndefined();
            // The value's kind follows the data type. Strings and text take the token as it
            // stands; it can hold no spaces, because >> stops at whitespace. U64, S32 and U32
            // parse as 64-bit integers, and every other type parses as a real: "w <S32> -2" writes
            // int64 -2.
            if (type == BUFFER_STRING || type == BUFFER_TEXT) RValue_SetString(&v, value.c_str());
            else if (type == BUFFER_U64 || type == BUFFER_S32 || type == BUFFER_U32) v = RValue_MakeInt64(std::stoll(value));
            else v = RValue_MakeReal(std::stod(value));
            std::printf("%d", b->Write(type, &v));
            RValue_Free(&v);
        } else if (op == "r") {
            int type;
            in >> type;
            RValue v = RValue_MakeUndefined();
            // The code and the value print even on failure, so the model also sees the fallback
            // value a failed read leaves.
            int rc = b->Read(type, &v);
            std::printf("%d ", rc);
            PrintValue(v);
            RValue_Free(&v);
        } else if (op == "seek") {
            int base, offset;
            in >> base >> offset;
            std::printf("%d", b->Seek(base, offset));
        } else if (op == "state") {
            std::printf("%d %d %d %d", b->position, b->wrapPhase, b->size, b->usedSize);
        } else if (op == "hex") {
            // Dumps the whole allocation, `size` bytes, not just the used part.
            std::printf("%s", Hex(b->data, b->size).c_str());
        } else if (op == "bytes") {
            std::string hex;
            in >> hex;
            std::vector<unsigned char> bytes = FromHex(hex);
            // The old buffer is dropped before the bytes are written. An empty hex string leaves a
            // buffer of size 0 and prints 0.
            b.reset(new IBuffer());
            if (!bytes.empty()) b->WriteBlock(bytes.data(), static_cast<int>(bytes.size()), 0, -1, 0);
            std::printf("%d", b->size);
        } else if (op == "md5" || op == "sha1" || op == "b64") {
            int offset, size;
            in >> offset >> size;
            RValue v = RValue_MakeUndefined();
            if (op == "md5") b->MD5(&v, offset, size);
            else if (op == "sha1") b->SHA1(&v, offset, size);
            else b->Base64Encode(&v, offset, size);
            // A result without text prints as an empty line.
            std::printf("%s", RValue_GetCString(&v) ? RValue_GetCString(&v) : "");
            RValue_Free(&v);
        } else if (op == "compress") {
            int offset, size, n = 0;
            in >> offset >> size;
            unsigned char* z = b->Compress(offset, size, &n);
            std::printf("%s", Hex(z, n).c_str());
            MM_Free(z);
        } else if (op == "inflate") {
            int n = 0;
            unsigned char* out = b->Decompress(&n);
            // A failed inflation prints "null" rather than an empty line, so the checks can tell
            // it from an empty result.
            std::printf("%s", out ? Hex(out, n).c_str() : "null");
            MM_Free(out);
        } else {
            return 2;
        }
        // Exactly one output line per input line keeps the answers paired with the operations.
        std::printf("\n");
    }
    return 0;
}
