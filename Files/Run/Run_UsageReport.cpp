/*
 * Builds and sends a usage report at most once until reset. UsageReport_Send checks the sent flag,
 * the game data's report settings and an allowed endpoint. It then gathers machine and game facts
 * into a UsageFacts, renders them as JSON and turns the JSON into a signed request URL. That URL
 * goes to the installed sender, or to a plain Http_Get when none is set. The only shared state is
 * the sent flag, which UsageReport_Reset clears, and the sender pointer; the small helpers do the
 * hex, MD5 and printf-style formatting.
 */
#include "Run/Run_UsageReport.h"

#include <zlib.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Host/Window/HostWindow.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Http.h"
#include "Platform/MemoryManager.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Sound/Audio_Main.h"
#include "Support/Host/Support_System.h"
#include "Support/Support_Base64.h"
#include "Support/Support_Md5.h"

namespace {

bool g_sent = false;
UsageReportSender g_sender = nullptr;

void SendWithHttp(const char* url) { Http_Get(url, 0, nullptr, nullptr, nullptr); }

// Lower-case hex, two characters per byte, so 16 digest bytes give 32 characters.
std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char pair[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

std::string Md5Hex(const void* data, size_t n) {
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data, n);
    MD5_Final(&ctx);
    return Hex(ctx.digest, 16);
}

// vsnprintf consumes its va_list, so a copy is taken before the first call. When the text does not
// fit the 256-byte buffer, the copy is used to format again into a buffer sized from the first
// call's count. A negative count (a format error) appends nothing.
void Append(std::string* out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char small[256];
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        *out += small;
    } else if (n > 0) {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), fmt, copy);
        big.resize(static_cast<size_t>(n));
        *out += big;
    }
    va_end(copy);
}

// Turns a memory-manager text into a std::string and frees the original; null becomes the empty
// string.
std::string TakeText(char* text) {
    std::string out = text ? text : "";
    MM_Free(text);
    return out;
}

}  // namespace

// Each byte can grow to three characters, so n * 3 + 1 bytes always hold the result; for example a
// space becomes "%20".
char* Url_Encode(const char* text) {
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    auto* out = static_cast<char*>(MM_Alloc(n * 3 + 1));
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            *p++ = static_cast<char>(c);
        } else {
            std::snprintf(p, 4, "%%%02X", c);
            p += 3;
        }
    }
    *p = '\0';
    return out;
}

void UsageReport_GatherFacts(UsageFacts* f) {
    char* id = nullptr;
    OS_GetMachineId(&id);
    f->machineId = TakeText(id);
    std::memcpy(f->userDigest, g_General.userDigest, 16);
    std::memcpy(f->gameDigest, g_General.gameDigest, 16);
    f->gameName = g_General.gameName ? g_General.gameName : "";
    f->major = g_General.major;
    f->minor = g_General.minor;
    f->release = g_General.release;
    f->build = g_General.build;
    f->osType = 0;   // what os_type reads on this platform
    f->osVersion = OS_GetVersion();
    f->language = OS_GetLanguage();
    f->region = TakeText(OS_GetRegion());
    f->machineInfo = TakeText(OS_GetMachineInfo());
    // A failed desktop query reports a 0x0 display instead of leaving the fields unset.
    if (!HostWindow::desktopSize(&f->displayWidth, &f->displayHeight)) f->displayWidth = f->displayHeight = 0;
    f->dpiX = Display_GetDpiX();
    f->dpiY = Display_GetDpiY();
    // With audio switched off, no audio query is made: the report gives 0 recorders and "unknown"
    // as the device.
    f->recorders = g_OptNoAudio ? 0 : Audio_GetRecorderCount();
    const char* device = g_OptNoAudio ? nullptr : Audio_GetOutputDeviceName();
    f->audioDevice = device ? device : "unknown";
    f->pads.clear();
    for (int slot = 0; slot < Gamepad_Count(); ++slot) {
        const CGamepad* pad = Gamepad_Get(slot);
        UsageFacts::Pad p;
        // A slot with no gamepad object is still listed, as not connected with both ids 0, so the
        // list keeps one entry per slot.
        p.connected = pad && pad->connected;
        if (pad) {
            p.id1 = pad->vendorId;
            p.id2 = pad->productId;
        }
        f->pads.push_back(p);
    }
}

std::string UsageReport_Json(const UsageFacts& f) {
    std::string j = "{";
    Append(&j, "\"mID\" : \"%s\", ", Md5Hex(f.machineId.data(), f.machineId.size()).c_str());
    Append(&j, "\"mUS\" : \"%s\", ", Hex(f.userDigest, 16).c_str());
    Append(&j, "\"mGM\" : \"%s\", ", Hex(f.gameDigest, 16).c_str());
    Append(&j, "\"gN\" : \"%s\", ", f.gameName.c_str());
    Append(&j, "\"gV\" : \"%d.%d.%d.%d\", ", static_cast<int>(f.major), static_cast<int>(f.minor),
           static_cast<int>(f.release), static_cast<int>(f.build));
    Append(&j, "\"osT\" : \"%d\", ", f.osType);
    // An integral version whose magnitude is below 2^32 is sent as eight hex digits of its low 32
    // bits, so 10.0 gives "0x0000000a" and -1.0 gives "0xffffffff". Anything else is sent in %f
    // form.
    if (f.osVersion == std::floor(f.osVersion) && std::fabs(f.osVersion) < 4294967296.0)
        Append(&j, "\"osV\" : \"0x%08x\", ", static_cast<unsigned>(static_cast<int64_t>(f.osVersion)));
    else
        Append(&j, "\"osV\" : \"%f\", ", f.osVersion);
    Append(&j, "\"osL\" : \"%s\", ", f.language.c_str());
    Append(&j, "\"osR\" : \"%s\", ", f.region.c_str());
    j += f.machineInfo;
    Append(&j, "\"win\" : \"%d,%d\", ", f.displayWidth, f.displayHeight);
    Append(&j, "\"dpi\" : \"%.2f,%.2f\", ", f.dpiX, f.dpiY);
    Append(&j, "\"micN\" : \"%d\", ", f.recorders);
    Append(&j, "\"aud\" : \"%s\", ", f.audioDevice.c_str());
    // Each slot's connected bit enters at the bottom and the mask moves up, so the last slot ends
    // as bit 1 and bit 0 stays 0.
    uint32_t mask = 0;
    std::string list;
    for (const UsageFacts::Pad& p : f.pads) {
        mask |= p.connected ? 1u : 0u;
        mask <<= 1;
        if (p.connected) Append(&list, "(%d,%d),", p.id1, p.id2);
    }
    // The value is the slot count, the mask and the list of connected ids. For two slots where
    // only the first has pad ids 1 and 2, this gives "2,0x00000004,(1,2),".
    Append(&j, "\"gpad\" : \"%d,0x%08x,%s\" ", static_cast<int>(f.pads.size()), mask, list.c_str());
    j += "}";
    return j;
}

std::string UsageReport_Url(const char* endpoint, const std::string& json, const char* before, const char* after,
                            int offset) {
    // The text goes with its terminating zero.
    const uLong length = static_cast<uLong>(json.size() + 1);
    // Twice the input plus four bytes is the starting output capacity; compress2 replaces
    // packedLength with the real compressed size. When compression fails, the empty URL tells
    // UsageReport_Send that there is nothing to send.
    uLongf packedLength = length * 2 + 4;
    std::vector<Bytef> packed(packedLength);
    if (compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(json.c_str()), length, 9) != Z_OK)
        return "";
    std::string base64(Base64_EncodedSize(packedLength), '\0');
    Base64_Encode(packed.data(), packedLength, base64.data());
    // Trims the string at the first zero byte, dropping any unused tail of the buffer sized by
    // Base64_EncodedSize.
    base64.resize(std::strlen(base64.c_str()));

    std::string signed_ = std::string(before ? before : "") + base64 + (after ? after : "");
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, signed_.data(), signed_.size());
    MD5_Final(&ctx);
    // The offset is clamped to 0-11, so the two bytes read at at and at + 1 stay inside the
    // 16-byte digest; the result is four hex characters.
    const int at = offset < 0 ? 0 : offset > 11 ? 11 : offset;
    char validate[5];
    std::snprintf(validate, sizeof validate, "%02x%02x", ctx.digest[at], ctx.digest[at + 1]);

    char* data = Url_Encode(base64.c_str());
    std::string url = std::string(endpoint) + "/pingback?data=" + data + "&validate=" + validate;
    MM_Free(data);
    return url;
}

bool UsageReport_Send() {
    if (g_sent) return false;
    if (!g_General.usageReport || g_General.usageSend == 0) return false;
    const char* endpoint = g_OptUsageEndpoint;
    if (endpoint == nullptr || !Http_UrlAllowed(endpoint)) return false;
    // The flag is set before the facts are gathered, so a report whose URL comes out empty still
    // uses up the single send.
    g_sent = true;
    UsageFacts facts;
    UsageReport_GatherFacts(&facts);
    const std::string url = UsageReport_Url(endpoint, UsageReport_Json(facts), g_OptUsageValidateBefore,
                                            g_OptUsageValidateAfter, std::rand() % 12);
    if (url.empty()) return false;
    (g_sender ? g_sender : SendWithHttp)(url.c_str());
    return true;
}

void UsageReport_SetSender(UsageReportSender sender) { g_sender = sender; }

void UsageReport_Reset() { g_sent = false; }
