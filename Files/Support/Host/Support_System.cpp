#include "Support/Host/Support_System.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"
#include "Runner/Runner_General.h"
#include "Support/Support_Sha1.h"

namespace {
constexpr const char* kMachineIdFile = "/etc/machine-id";
constexpr const char* kLabel = "zeko runner machine id:";
constexpr size_t kBlock = 64;

char* NewText(const char* text) {
    size_t n = std::strlen(text);
    auto* s = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(s, text, n + 1);
    return s;
}

void Digest(SHA1Context* ctx, uint8_t out[20]) {
    SHA1_Result(ctx);
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(ctx->intermediateHash[i] >> (24 - 8 * b));
}

// HMAC over SHA-1 of the label and the game name, keyed with the identifier.
void MachineHmac(const uint8_t* key, size_t keyLength, const char* gameName, uint8_t out[20]) {
    uint8_t block[kBlock] = {};
    SHA1Context ctx;
    if (keyLength > kBlock) {
        SHA1_Reset(&ctx);
        SHA1_Input(&ctx, key, keyLength);
        Digest(&ctx, block);
    } else {
        std::memcpy(block, key, keyLength);
    }
    uint8_t pad[kBlock];
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, pad, kBlock);
    SHA1_Input(&ctx, kLabel, std::strlen(kLabel));
    SHA1_Input(&ctx, gameName, std::strlen(gameName));
    uint8_t inner[20];
    Digest(&ctx, inner);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, pad, kBlock);
    SHA1_Input(&ctx, inner, sizeof inner);
    Digest(&ctx, out);
}
}  // namespace

char* OS_MachineIdFrom(const char* machineIdFile, const char* gameName) {
    FILE* f = machineIdFile ? std::fopen(machineIdFile, "rb") : nullptr;
    if (!f) return NewText("NOT SUPPORTED");
    uint8_t key[256];
    size_t n = std::fread(key, 1, sizeof key, f);
    std::fclose(f);
    while (n > 0 && (key[n - 1] == '\n' || key[n - 1] == '\r' || key[n - 1] == ' ')) --n;
    if (n == 0) return NewText("NOT SUPPORTED");
    uint8_t mac[20];
    MachineHmac(key, n, gameName ? gameName : "", mac);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", mac[i]);
    return NewText(hex);
}

void OS_GetMachineId(char** out) {
    if (out) *out = OS_MachineIdFrom(kMachineIdFile, g_General.gameName);
}
