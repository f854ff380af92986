// Answers one question about a file's bytes with the runner's own code, for the peer checks that
// compare it with Python's standard library: <op> <file> [arguments]. Output goes to standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls a built-in of the string family with a text and number arguments; prints its result.
int CallBuiltIn(const char* name, const std::string& text, const std::vector<double>& numbers) {
    Function_Math_Init();
    TRoutine fn = nullptr;
    for (int i = 0; i < Function_Count(); ++i)
        if (std::strcmp(Function_Entry(i)->name, name) == 0) fn = Function_Entry(i)->function;
    if (!fn) return 2;
    std::vector<RValue> args(1 + numbers.size());
    args[0].v64 = 0;
    args[0].flags = 0;
    RValue_CreateString(&args[0], text.c_str());
    for (size_t i = 0; i < numbers.size(); ++i) args[i + 1] = RValue_MakeReal(numbers[i]);
    RValue result = RValue_MakeUndefined();
    fn(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    if (RValue_Kind(&result) == VALUE_STRING) std::fputs(RValue_GetCString(&result) ? RValue_GetCString(&result) : "", stdout);
    else std::printf("%.0f", result.val);
    RValue_Free(&result);
    for (RValue& a : args) RValue_Free(&a);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string op = argv[1];
    const std::string data = ReadFile(argv[2]);
    if (op == "crc") {
        std::printf("%08x", CRC32_HashData(data.data(), data.size()));
    } else if (op == "md5") {
        MD5Context ctx;
        MD5_Init(&ctx);
        // In uneven pieces, so block boundaries fall inside updates.
        for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 97 + 1)
            MD5_Update(&ctx, data.data() + at, std::min(step, data.size() - at));
        MD5_Final(&ctx);
        char hex[33];
        MD5_ToHex(ctx.digest, hex);
        std::fputs(hex, stdout);
    } else if (op == "sha1") {
        SHA1Context ctx;
        SHA1_Reset(&ctx);
        SHA1_Input(&ctx, data.data(), data.size());
        if (!SHA1_Result(&ctx)) return 1;
        char hex[41];
        SHA1_ToHex(&ctx, hex);
        std::fputs(hex, stdout);
    } else if (op == "b64enc") {
        std::vector<char> out(Base64_EncodedSize(data.size()));
        Base64_Encode(data.data(), data.size(), out.data());
        std::fputs(out.data(), stdout);
    } else if (op == "b64dec") {
        std::vector<uint8_t> out(data.size() + 1);
        const size_t n = Base64_Decode(data.c_str(), out.size(), out.data(), false);
        std::fwrite(out.data(), 1, n, stdout);
    } else if (op == "inflate") {
        CStream in(0);
        in.Write(data.data(), static_cast<int64_t>(data.size()));
        in.SetPosition(0);
        CStream out(0);
        if (CStream_InflateStream(&in, &out) != 0) return 1;
        std::fwrite(out.GetBuffer(), 1, static_cast<size_t>(out.GetPosition()), stdout);
    } else {
        std::vector<double> numbers;
        for (int i = 3; i < argc; ++i) numbers.push_back(std::atof(argv[i]));
        return CallBuiltIn(op.c_str(), data, numbers);
    }
    return 0;
}
