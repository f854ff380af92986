/*
 * Reads the general chunk's header into a local record and copies it into the run-wide settings,
 * with the room order's position derived from the format version. General_ReadHeader serves the
 * pre-pass and applies only the header. General_Load applies the header a second time, hands the
 * room order to the room loader and, in the newer form, reads the game speed and usage-report
 * fields that follow it. Strings in the record point into the block: the text settings are set
 * through Options_SetText and freed by General_Release, while the file name stays a pointer into
 * the block.
 */
#include "Runner/Runner_General.h"

#include <cmath>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Code/Code_Support.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Services/FrameTimer.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "javascript/JS_Main.h"

namespace {
// Everything before the room order, as the chunk holds it; strings point into the block.
struct Header {
    uint8_t debuggerDisabled = 0, version = 0;
    const char* fileName = nullptr;
    const char* configName = nullptr;
    const char* gameName = nullptr;
    const char* displayName = nullptr;
    uint32_t lastInstanceId = 0, lastTileId = 0, gameId = 0;
    uint8_t identifiers[16] = {};
    uint32_t major = 0, minor = 0, release = 0, build = 0;
    uint32_t width = 0, height = 0, flags = 0, word72 = 0;
    uint8_t userDigest[16] = {};
    // These defaults stand for fields an older version lacks: an all-ones feature mask and port
    // 6502 reach the settings whenever the chunk stops before them.
    uint64_t word92 = 0, word104 = 0, featureMask = ~0ull;
    uint32_t steamAppId = 0, debuggerPort = 6502;
    size_t roomOrder = 0;  // block offset of the room order's count
};

bool ReadHeader(const DataView& v, size_t offset, size_t length, Header* h) {
    // Written so that offset plus length cannot overflow: a chunk reaching past the block fails
    // before the cursor is built.
    if (length > v.size || offset > v.size - length) return false;
    DataCursor c(v, offset, offset + length);
    h->debuggerDisabled = c.U8();
    h->version = c.U8();
    c.Skip(2);
    h->fileName = c.String();
    h->configName = c.String();
    h->lastInstanceId = c.U32();
    h->lastTileId = c.U32();
    h->gameId = c.U32();
    // The identifiers start 24 bytes into the payload, so their copy length comes from this
    // offset. Version 7 gives 36 and copies 12 bytes, leaving the last 4 identifiers zero; every
    // version from 8 on copies all 16.
    const uint32_t roomAt = General_RoomOrderOffset(h->version);
    // Before version 8 the room order starts inside the identifiers.
    c.Bytes(h->identifiers, roomAt - 24 < 16 ? roomAt - 24 : 16);
    // Versions 8 and 9 (offset 100) stop after the 64-bit word that ends at 100; older versions
    // skip this whole run of fields.
    if (roomAt >= 100) {
        h->gameName = c.String();
        h->major = c.U32();
        h->minor = c.U32();
        h->release = c.U32();
        h->build = c.U32();
        h->width = c.U32();
        h->height = c.U32();
        h->flags = c.U32();
        h->word72 = c.U32();
        c.Bytes(h->userDigest, 16);
        h->word92 = c.U64();
    }
    // Each later field is read only when the room order lies beyond it: version 10 (104) adds the
    // display name, 11 (112) the word at 104, 12 (120) the feature mask, 13 (124) the Steam app
    // id, and 14 and above (128) the debugger port.
    if (roomAt > 100) h->displayName = c.String();
    if (roomAt > 104) h->word104 = c.U64();
    if (roomAt > 112) h->featureMask = c.U64();
    if (roomAt > 120) h->steamAppId = c.U32();
    if (roomAt > 124) h->debuggerPort = c.U32();
    // An absolute block offset, since the cursor began at the chunk's offset.
    h->roomOrder = c.pos;
    return c.ok;
}

// The version 8 fields and the version 10 display name are left as they were for older files,
// while the tail fields are copied unconditionally and so carry the record's defaults when unread.
void Apply(const Header& h) {
    GeneralInfo& g = g_General;
    g.debuggerDisabled = h.debuggerDisabled != 0;
    g.version = h.version;
    g.fileName = h.fileName;
    Options_SetText(&g.configName, h.configName);
    g.lastInstanceId = h.lastInstanceId;
    g.lastTileId = h.lastTileId;
    g.gameId = h.gameId;
    std::memcpy(g.identifiers, h.identifiers, sizeof g.identifiers);
    if (h.version >= 8) {
        Options_SetText(&g.gameName, h.gameName);
        Runner_SetSaveFolderName(h.gameName);
        g.major = h.major;
        g.minor = h.minor;
        g.release = h.release;
        g.build = h.build;
        // Sizes beyond the int range are not window sizes: they keep the defaults.
        if (h.width <= INT32_MAX) g.width = static_cast<int32_t>(h.width);
        if (h.height <= INT32_MAX) g.height = static_cast<int32_t>(h.height);
        g.flags = h.flags;
        // The in-a-window option wins over the chunk's fullscreen flag.
        if (g_OptInAWindow) g.flags &= ~GENERAL_FLAG_FULLSCREEN;
        g.word72 = h.word72;
        std::memcpy(g.userDigest, h.userDigest, sizeof g.userDigest);
        g.word92 = h.word92;
    }
    if (h.version >= 10 && h.displayName != nullptr) Options_SetText(&g.caption, h.displayName);
    g.word104 = h.word104;
    g.featureMask = h.featureMask;
    g.steamAppId = h.steamAppId;
    g.debuggerPort = h.debuggerPort;
    // Layer mode follows the major version held in the settings, which a header before version 8
    // does not change.
    g.layerMode = g.major >= 2;
    // Layers turn the collision tree and its rounding on whatever the options chunk says.
    if (g.layerMode) Collision_SetOptions(0, true);
    g.scriptObjects = (g.flags & GENERAL_FLAG_SCRIPT_OBJECTS) != 0;
    // The value runtime and the collector act on script-object mode through their own switch.
    g_ScriptObjectsInUse = g.scriptObjects;
    // External calls are also off in a relaunched pass and under the Steam option, whatever the
    // flags say.
    g.externalCallsDisabled = (g.flags & GENERAL_FLAG_NO_EXTERNAL_CALLS) != 0 || g_Relaunched || g_OptSteam;
    g.newCodeFormat = h.version >= 15;
}
}  // namespace

// Releases first, so the texts held are freed before the defaults overwrite their pointers. The
// script-object switch is turned off because Apply may have left it on for the last game.
void General_Reset() {
    General_Release();
    g_General = GeneralInfo{};
    g_ScriptObjectsInUse = false;
}

// The file name is only dropped, not freed, because it points into the data block.
void General_Release() {
    Options_SetText(&g_General.configName, nullptr);
    Options_SetText(&g_General.gameName, nullptr);
    Options_SetText(&g_General.caption, nullptr);
    std::memset(g_General.identifiers, 0, sizeof g_General.identifiers);
    g_General.fileName = nullptr;
}

// Offsets grow with each version that added fields; 14 and every higher version map to 128.
uint32_t General_RoomOrderOffset(uint8_t version) {
    if (version < 8) return 36;
    if (version < 10) return 100;
    switch (version) {
        case 10: return 104;
        case 11: return 112;
        case 12: return 120;
        case 13: return 124;
        default: return 128;
    }
}

// Nothing is applied when the read fails, so the settings keep their earlier values.
bool General_ReadHeader(const DataView& block, size_t offset, size_t length) {
    Header h;
    if (!ReadHeader(block, offset, length, &h)) return false;
    Apply(h);
    return true;
}

// Runs in the chunk walk after General_ReadHeader ran in the pre-pass, so the header is read and
// applied twice. A failure after Apply leaves the header settings changed.
bool General_Load(const DataView& block, size_t offset, size_t length) {
    Header h;
    if (!ReadHeader(block, offset, length, &h)) return false;
    Apply(h);
    GeneralInfo& g = g_General;
    Room_SetLastInstanceId(g.lastInstanceId);
    Room_SetLastTileId(g.lastTileId);
    const size_t end = offset + length;
    uint32_t rooms;
    // The room order begins with its count, which is read again here to find where the order ends.
    if (!Room_LoadOrder(block, h.roomOrder, end) || !block.U32(h.roomOrder, &rooms)) return false;
    if (g.scriptObjects) JS_InitPrototypes();
    g.newerForm = g.version > 13 && g.major >= 2;
    g.usageReport = false;
    if (g.newerForm) {
        // The newer fields follow the count word, one 4-byte entry per room and 40 skipped bytes.
        // With 3 rooms the cursor starts 16 bytes after the order's offset, and the speed lies 56
        // bytes after it.
        DataCursor c(block, h.roomOrder + 4 + 4 * static_cast<size_t>(rooms), end);
        c.Skip(40);
        float speed = c.F32();
        uint32_t send = c.U32();
        uint8_t digest[16];
        c.Bytes(digest, sizeof digest);
        // All three fields are checked before any is stored, so a short chunk sets no speed or
        // digest and leaves the usage report off.
        if (!c.ok) return false;
        // The setting keeps the raw value, NaN or negative included; only the timer gets the
        // filtered one.
        g.gameSpeed = speed;
        // A speed that is not a positive number leaves the timer to the rooms' speeds.
        g_FrameTimer.SetFPS(std::isfinite(speed) && speed > 0.0f ? speed : 0.0);
        g.usageReport = true;
        g.usageSend = send;
        std::memcpy(g.gameDigest, digest, sizeof digest);
    }
    return true;
}
