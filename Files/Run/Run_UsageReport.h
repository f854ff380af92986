#pragma once
// The usage report: once per process, after the first drawn step, a short JSON text of machine and
// game facts is deflated, Base64-encoded and sent as the query of an HTTP GET. It goes out only when
// the game data carries the usage-report block with a non-zero send word and the runner's options
// name an endpoint ("UsageEndpoint" in options.ini); out of the box nothing is ever sent.
#include <cstdint>
#include <string>
#include <vector>

struct UsageFacts {
    std::string machineId;               // the machine identifier text (its MD5 is sent)
    uint8_t userDigest[16] = {};
    uint8_t gameDigest[16] = {};
    std::string gameName;
    uint32_t major = 0, minor = 0, release = 0, build = 0;
    int osType = 0;
    double osVersion = 0;
    std::string language, region;
    std::string machineInfo;             // inserted unchanged
    int displayWidth = 0, displayHeight = 0;
    double dpiX = 0, dpiY = 0;
    int recorders = 0;
    std::string audioDevice;
    struct Pad {
        bool connected = false;
        int32_t id1 = 0, id2 = 0;
    };
    std::vector<Pad> pads;               // every gamepad slot in order
};

// The facts of this machine and game.
void UsageReport_GatherFacts(UsageFacts* facts);
// The report's JSON text.
std::string UsageReport_Json(const UsageFacts& facts);
// The request URL for the JSON: the endpoint, "/pingback?data=" and the URL-encoded Base64 text of
// the deflated text (its terminating zero included), then "&validate=" and two bytes of the MD5 over
// before + Base64 text + after, from the digest offset (0-11), in lower-case hex.
std::string UsageReport_Url(const char* endpoint, const std::string& json, const char* before, const char* after,
                            int offset);
// Sends the report when the data asks for it and an endpoint is set, at most once per process; true
// when a request was started.
bool UsageReport_Send();
// Where the request goes: Http_Get unless a test puts its own sender here (null restores it).
using UsageReportSender = void (*)(const char* url);
void UsageReport_SetSender(UsageReportSender sender);
// Allows another report (tests).
void UsageReport_Reset();

// A new memory-manager text: letters, digits and "-._~" kept, every other byte as "%XX" (upper case).
char* Url_Encode(const char* text);
