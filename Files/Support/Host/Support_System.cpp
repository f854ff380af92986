/*
 * Answers scripts' questions about the machine from Linux sources: /etc/machine-id for a per-game
 * machine identifier, uname for the version, the locale variables for language and region,
 * getifaddrs for the network, /proc/cpuinfo and sysconf for the usage-report fragment, and the
 * host window for DPI, focus and display count. Texts handed back are allocated with MM_Alloc, so
 * callers release them with MM_Free. The identifier is an HMAC-SHA-1 keyed with the system's
 * identifier over a fixed label and the game name, so each game sees a different value. OS_GetInfo
 * builds on the ds_map that OS_GetVideoAdapterInfo makes.
 */
#include "Support/Host/Support_System.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "Services/RunSettings.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Sha1.h"

namespace {
constexpr const char* kMachineIdFile = "/etc/machine-id";
// Mixed into every HMAC ahead of the game name, so changing it changes every identifier the runner
// reports.
constexpr const char* kLabel = "zeko runner machine id:";
// SHA-1's block size in bytes, which HMAC pads the key to.
constexpr size_t kBlock = 64;

char* NewText(const char* text) {
    size_t n = std::strlen(text);
    auto* s = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(s, text, n + 1);
    return s;
}

// Finalises the hash and writes its five 32-bit words most significant byte first: the word
// 0x01234567 gives the bytes 01 23 45 67.
void Digest(SHA1Context* ctx, uint8_t out[20]) {
    SHA1_Result(ctx);
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(ctx->intermediateHash[i] >> (24 - 8 * b));
}

// HMAC over SHA-1 of the label and the game name, keyed with the identifier.
void MachineHmac(const uint8_t* key, size_t keyLength, const char* gameName, uint8_t out[20]) {
    uint8_t block[kBlock] = {};
    SHA1Context ctx;
    // HMAC key handling: a key longer than one block is replaced by its 20-byte digest, and a
    // shorter one is zero-padded to 64 bytes because block starts zeroed.
    if (keyLength > kBlock) {
        SHA1_Reset(&ctx);
        SHA1_Input(&ctx, key, keyLength);
        Digest(&ctx, block);
    } else {
        std::memcpy(block, key, keyLength);
    }
    uint8_t pad[kBlock];
    // Inner pass: the key xor 0x36, then the message, which is the label followed by the game name
    // with no separator.
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, pad, kBlock);
    SHA1_Input(&ctx, kLabel, std::strlen(kLabel));
    SHA1_Input(&ctx, gameName, std::strlen(gameName));
    uint8_t inner[20];
    Digest(&ctx, inner);
    // Outer pass: the key xor 0x5c, then the inner digest, giving HMAC-SHA-1.
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, pad, kBlock);
    SHA1_Input(&ctx, inner, sizeof inner);
    Digest(&ctx, out);
}
}  // namespace

char* OS_MachineIdFrom(const char* machineIdFile, const char* gameName) {
    // A null path and an unreadable file both give the "NOT SUPPORTED" marker that OS_GetInfo
    // checks for.
    FILE* f = machineIdFile ? std::fopen(machineIdFile, "rb") : nullptr;
    if (!f) return NewText("NOT SUPPORTED");
    uint8_t key[256];
    // At most 256 bytes become the key, and a longer file is cut there. Trailing newlines,
    // carriage returns and spaces are then trimmed, so the result does not depend on how the file
    // ends.
    size_t n = std::fread(key, 1, sizeof key, f);
    std::fclose(f);
    while (n > 0 && (key[n - 1] == '\n' || key[n - 1] == '\r' || key[n - 1] == ' ')) --n;
    // A file that is empty or holds only those characters gives no key and so no identifier.
    if (n == 0) return NewText("NOT SUPPORTED");
    uint8_t mac[20];
    // A null game name hashes like an empty one.
    MachineHmac(key, n, gameName ? gameName : "", mac);
    char hex[33];
    // Only the first 16 of the 20 MAC bytes are printed, two hex digits each: 32 characters plus
    // the terminator fill hex[33].
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", mac[i]);
    return NewText(hex);
}

void OS_GetMachineId(char** out) {
    if (out) *out = OS_MachineIdFrom(kMachineIdFile, g_General.gameName);
}

namespace {
// The language codes a locale may give, in the order the lookup searches them.
constexpr const char* kLanguageCodes[] = {
    "af", "sq", "gsw", "am", "ar", "hy", "as", "az", "ba", "eu", "be", "bn", "br", "bg", "ku", "chr",
    "ca", "zh", "co", "hr", "cs", "da", "prs", "dv", "nl", "en", "et", "fo", "fil", "fi", "fr", "fy",
    "gl", "ka", "de", "el", "kl", "gu", "ha", "haw", "he", "hi", "hu", "is", "ig", "id", "iu", "ga",
    "xh", "zu", "it", "ja", "kn", "kk", "kh", "qut", "rw", "kok", "ko", "ky", "lo", "lv", "lt", "dsb",
    "lb", "mk", "ms", "ml", "mt", "mi", "arn", "mr", "moh", "mn", "ne", "no", "oc", "or", "ps", "pl",
    "pt", "ff", "pa", "quz", "ro", "rm", "ru", "sah", "smn", "sa", "nso", "tn", "si", "sk", "sl", "es",
    "sw", "sv", "syr", "tg", "tzm", "ta", "tt", "te", "th", "bo", "ti", "tr", "tk", "uk", "hsb", "ur",
    "ug", "uz", "vi", "cy", "wo", "ii", "yo",
};

// The first of LC_ALL, LC_MESSAGES and LANG that is set and non-empty; "" when none is.
const char* UserLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return "";
}
}  // namespace

double OS_VersionFromRelease(const char* release) {
    int major = 0, minor = 0;
    // Needs at least "major.minor", so "6" alone or null gives -1. Example: "6.1.0-13-amd64" reads
    // 6 and 1, giving 6 × 65536 + 1 = 393217.
    if (release == nullptr || std::sscanf(release, "%d.%d", &major, &minor) != 2) return -1;
    return major * 65536.0 + minor;
}

double OS_GetVersion() {
    utsname u{};
    return uname(&u) == 0 ? OS_VersionFromRelease(u.release) : -1;
}

const char* OS_LanguageFromLocale(const char* locale) {
    if (locale == nullptr) return "--";
    // The language part ends at the first '_', '.' or '@', and the match is case-sensitive:
    // "de_DE.UTF-8" gives length 2 and matches "de". "C", "POSIX" and an empty locale (length 0)
    // find no code and give "--".
    const size_t n = std::strcspn(locale, "_.@");
    for (const char* code : kLanguageCodes)
        if (std::strlen(code) == n && std::strncmp(code, locale, n) == 0) return code;
    return "--";
}

const char* OS_GetLanguage() { return OS_LanguageFromLocale(UserLocale()); }

char* OS_RegionFromLocale(const char* locale) {
    // The region is what follows the first '_', up to '.' or '@': "de_DE.UTF-8" gives "DE". No '_'
    // or a null locale gives an allocated empty text.
    const char* under = locale ? std::strchr(locale, '_') : nullptr;
    const size_t n = under ? std::strcspn(under + 1, ".@") : 0;
    auto* out = static_cast<char*>(MM_Alloc(n + 1));
    if (n) std::memcpy(out, under + 1, n);
    out[n] = '\0';
    return out;
}

char* OS_GetRegion() { return OS_RegionFromLocale(UserLocale()); }

bool OS_IsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    // Stops at the first interface that has an address and is up, running and not loopback;
    // entries with a null ifa_addr are passed over.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}

namespace {
// The DPI is truncated to a whole number, so 96.7 gives 96. It falls back to 96 when the window
// layer cannot answer or reports zero or less.
double Dpi(bool vertical) {
    float h = 0, v = 0;
    if (!HostWindow::displayDpi(&h, &v)) return 96;
    const float d = vertical ? v : h;
    return d > 0 ? static_cast<int>(d) : 96;
}
}  // namespace

double Display_GetDpiX() { return Dpi(false); }
double Display_GetDpiY() { return Dpi(true); }

char* OS_GetMachineInfo() {
    char cpu[128] = "unknown";
    // The first "model name" line is used. A missing file, no such line, or a line without ':'
    // leaves "unknown".
    if (FILE* f = std::fopen("/proc/cpuinfo", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "model name", 10) != 0) continue;
            const char* colon = std::strchr(line, ':');
            if (colon == nullptr) break;
            // Skips the ':' and one following space; snprintf cuts a long name to 127 bytes.
            std::snprintf(cpu, sizeof cpu, "%s", colon + (colon[1] == ' ' ? 2 : 1));
            // Drops the line end that fgets keeps.
            cpu[std::strcspn(cpu, "\r\n")] = '\0';
            // Quotes and backslashes would end the JSON text early.
            for (char* c = cpu; *c; ++c)
                if (*c == '"' || *c == '\\' || static_cast<unsigned char>(*c) < 32) *c = ' ';
            break;
        }
        std::fclose(f);
    }
    int cores = 0, logical = 0;
    CPU_GetCoreCounts(&cores, &logical);
    // A failed sysconf returns a negative value, and the checks below turn that into 0 for both
    // the total and the load.
    const long pages = sysconf(_SC_PHYS_PAGES), free = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    const long long total = pages > 0 && page > 0 ? static_cast<long long>(pages) * page : 0;
    // The percentage of pages not available: 1000 pages with 250 free gives 100 - 25000/1000 = 75.
    const int load = pages > 0 && free >= 0 ? static_cast<int>(100 - free * 100 / pages) : 0;
    const int monitors = static_cast<int>(HostWindow::displays().size());
    char text[512];
    // phyM is bytes shifted right by 20, so 8 GiB gives 8192. Every value is quoted, and the
    // fragment ends in ", " so the caller can append more fields.
    std::snprintf(text, sizeof text,
                  "\"cpu\" : \"%s\", \"cpuN\" : \"%d\", \"w64\" : \"1\", \"phyM\" : \"%lld\", \"ldM\" : \"%d\", "
                  "\"mon\" : \"%d\", ",
                  cpu, logical, total >> 20, load, monitors);
    return NewText(text);
}

void CPU_GetCoreCounts(int* cores, int* logical) {
    // Counts online processors, and a failed query counts as one. Both outputs get the same
    // number.
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    *logical = n > 0 ? static_cast<int>(n) : 1;
    *cores = *logical;
}

int Process_NiceForPriority(int priority) {
    switch (priority) {
        case -3: return 19;
        case -2: return 10;
        case -1: return 5;
        case 1: return -5;
        case 2: return -10;
        case 3: return -20;
        default: return 0;
    }
}

void Process_SetPriority(int priority) {
    const int nice = Process_NiceForPriority(priority);
    // Raising the priority needs a privilege the player usually lacks; the game goes on either way.
    (void)setpriority(PRIO_PROCESS, 0, nice);
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

// Focus is reported only while a window exists, and is read from the shared window state.
bool Window_HasFocus() { return g_GRWindow.window != nullptr && g_GRWindow.shared.focus != 0; }

void Text_SetTrimmed(char** slot, const char* text) {
    // The old text is freed before the copy is made, so the slot must hold a memory-manager text
    // or null.
    MM_Free(*slot);
    *slot = nullptr;
    if (text == nullptr) return;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && static_cast<signed char>(*begin) <= 32) ++begin;
    while (end > begin && static_cast<signed char>(end[-1]) <= 32) --end;
    // Example: " \tab \n" trims to "ab" (n = 2). A text made only of such bytes gives an allocated
    // empty text, not null.
    const size_t n = static_cast<size_t>(end - begin);
    *slot = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(*slot, begin, n);
    (*slot)[n] = '\0';
}

int OS_GetVideoAdapterInfo() {
    // Holds the store lock for the whole build, so the map is created and filled as one step, and
    // every DS_LockedMap call here runs under it.
    DsMutexGuard ds;
    // Creates an empty map; its index is what the caller receives.
    const int index = DS_CreateMapFromPairs(0);
    char key[64];
    // Five keys per adapter, numbered from 0; with no adapters the map stays empty.
    for (int i = 0; i < g_D3D.adapterCount; ++i) {
        const AdapterRecord& a = g_D3D.adapters[i];
        std::snprintf(key, sizeof key, "video_adapter_%d_name", i);
        DS_LockedMapAddString(index, key, a.description);
        std::snprintf(key, sizeof key, "video_adapter_%d_device_name", i);
        DS_LockedMapAddString(index, key, a.deviceName);
        // The driver tells no version and no identifier here: zeros in the usual text forms.
        std::snprintf(key, sizeof key, "video_adapter_%d_driver_version_high", i);
        DS_LockedMapAddReal(index, key, 0);
        std::snprintf(key, sizeof key, "video_adapter_%d_driver_version_low", i);
        DS_LockedMapAddReal(index, key, 0);
        std::snprintf(key, sizeof key, "video_adapter_%d_device_identifier", i);
        DS_LockedMapAddString(index, key, "{00000000-0000-0000-0000-000000000000}");
    }
    return index;
}

int OS_GetInfo() {
    const int index = OS_GetVideoAdapterInfo();
    char* id = nullptr;
    OS_GetMachineId(&id);
    // "NOT SUPPORTED": this machine has no identifier, so none is given.
    if (id && std::strcmp(id, "NOT SUPPORTED") != 0) {
        // Caps the text at 2047 bytes before storing it.
        if (std::strlen(id) > 2047) id[2047] = '\0';
        DS_LockedMapAddString(index, "udid", id);
    }
    // The identifier text is freed in every case, including when it holds the marker.
    MM_Free(id);
    return index;
}
