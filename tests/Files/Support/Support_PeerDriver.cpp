// Answers questions about files' bytes with the runner's own code, for the peer checks that compare
// it with Python's standard library. One question a line on standard input, tab-separated:
// <op> <file> [arguments]; each answer is a line "<status> <size>" and then <size> bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Base64.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Md5.h"
#include "Support/Support_Sha1.h"
#include "Support/Support_Stream.h"

namespace {
// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error, so a bad path is answered as if the file were empty.
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls a built-in of the string family with a text and number arguments; answers its result.
int CallBuiltIn(const char* name, const std::string& text, const std::vector<double>& numbers, std::string* out) {
    // Searches every entry of the function table without stopping early, so if a name appears
    // twice the last match wins. If no entry matches, the status is 2, the same as for a malformed
    // request.
    TRoutine fn = nullptr;
    for (int i = 0; i < Function_Count(); ++i)
        if (std::strcmp(Function_Entry(i)->name, name) == 0) fn = Function_Entry(i)->function;
    if (!fn) return 2;
    // The text goes in the first argument and each number follows as a real, in request order. A
    // request with no extra fields passes the text alone.
    std::vector<RValue> args(1 + numbers.size());
    args[0].v64 = 0;
    args[0].flags = 0;
    RValue_CreateString(&args[0], text.c_str());
    for (size_t i = 0; i < numbers.size(); ++i) args[i + 1] = RValue_MakeReal(numbers[i]);
    RValue result = RValue_MakeUndefined();
    fn(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    // Any result that is not a string is printed with "%.0f", so 3.6 answers "4" and any fraction
    // is lost. A string result with a null text leaves the answer empty.
    if (RValue_Kind(&result) == VALUE_STRING) {
        if (RValue_GetCString(&result)) *out = RValue_GetCString(&result);
    } else {
        char number[64];
        std::snprintf(number, sizeof number, "%.0f", result.val);
        *out = number;
    }
    // The result and every argument are freed only after the answer has been copied out of them.
    RValue_Free(&result);
    for (RValue& a : args) RValue_Free(&a);
    return 0;
}

// Returns the status that is printed before the answer. 0 means answered, 1 means the digest or
// inflation failed, and 2 means the line had fewer than two fields or named an unknown built-in.
int Answer(const std::vector<std::string>& request, std::string* out) {
    if (request.size() < 2) return 2;
    const std::string& op = request[0];
    const std::string data = ReadFile(request[1].c_str());
    if (op == "crc") {
        char hex[9];
        // Always eight lower-case hex digits with leading zeros.
        std::snprintf(hex, sizeof hex, "%08x", CRC32_HashData(data.data(), data.size()));
        *out = hex;
    } else if (op == "md5") {
        MD5Context ctx;
        // The piece sizes run 1, 4, 13, 40, 24, 73 and so on, always between 1 and 97. The last
        // piece is cut to whatever remains.
        MD5_Init(&ctx);
        // In uneven pieces, so block boundaries fall inside updates.
        for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 97 + 1)
            MD5_Update(&ctx, data.data() + at, std::min(step, data.size() - at));
        MD5_Final(&ctx);
        char hex[33];
        MD5_ToHex(ctx.digest, hex);
        *out = hex;
    } else if (op == "sha1") {
        SHA1Context ctx;
        SHA1_Reset(&ctx);
        SHA1_Input(&ctx, data.data(), data.size());
        if (!SHA1_Result(&ctx)) return 1;
        char hex[41];
        SHA1_ToHex(&ctx, hex);
        *out = hex;
    } else if (op == "b64enc") {
        // The answer is read as a C string, so it ends at the first zero byte in the encoded
        // buffer.
        std::vector<char> encoded(Base64_EncodedSize(data.size()));
        Base64_Encode(data.data(), data.size(), encoded.data());
        *out = encoded.data();
    } else if (op == "b64dec") {
        // The answer is exactly the n bytes returned, so zero bytes in the decoded data survive.
        std::vector<uint8_t> decoded(data.size() + 1);
        const size_t n = Base64_Decode(data.c_str(), decoded.size(), decoded.data(), false);
        out->assign(reinterpret_cast<const char*>(decoded.data()), n);
    } else if (op == "inflate") {
        // The stream is rewound after writing so that inflation starts at byte 0. The answer is
        // everything before the inflated stream's position.
        CStream in(0);
        in.Write(data.data(), static_cast<int64_t>(data.size()));
        in.SetPosition(0);
        CStream inflated(0);
        if (CStream_InflateStream(&in, &inflated) != 0) return 1;
        out->assign(reinterpret_cast<const char*>(inflated.GetBuffer()), static_cast<size_t>(inflated.GetPosition()));
    } else {
        // Any other op names a built-in. Fields after the file go through atof, so a non-numeric
        // field becomes 0.
        std::vector<double> numbers;
        for (size_t i = 2; i < request.size(); ++i) numbers.push_back(std::atof(request[i].c_str()));
        return CallBuiltIn(op.c_str(), data, numbers, out);
    }
    return 0;
}
}  // namespace

int main() {
    // Runs once, before any request can look up a built-in.
    Function_Math_Init();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> request;
        std::stringstream in(line);
        // Splits on tabs only. An empty line gives no fields and is answered with status 2.
        for (std::string part; std::getline(in, part, '\t');) request.push_back(part);
        std::string out;
        const int status = Answer(request, &out);
        // No newline follows the bytes, so the reader must take exactly the announced size before
        // the next header.
        std::printf("%d %zu\n", status, out.size());
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 0;
}
