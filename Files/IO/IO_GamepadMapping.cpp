// Hardware mappings: how the buttons, axes and hats of a joystick correspond to the standard
// layout, in the text grammar of controller mapping strings. Newest first, so later additions win.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IO/IO_Gamepad.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Paths.h"

// The index order is load-bearing. Gamepad_ApplyMapping reads entries 0-15 as the sixteen standard
// buttons, 16-19 as the four standard axes and 20 as the seventeenth button. Gamepad_MappingsText
// prints targets in this order, so reordering names would move targets between buttons and axes.
const char* const kMappingTargetNames[kMappingTargets] = {
    "a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger", "guide", "start",
    "leftstick", "rightstick", "dpup", "dpdown", "dpleft", "dpright", "leftx", "lefty", "rightx", "righty", "back"};

// This is the field list shared by most database lines. Its "platform:Windows," sets platform 0,
// so Gamepad_FindMapping can return these entries, and the "\n" ends the line for
// Gamepad_AddMappingsFromText.
#define ZK_GENERIC_DINPUT                                                                                   \
    "a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,"     \
    "lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3," \
    "start:b9,x:b0,y:b3,platform:Windows,\n"
// Unlike the generic list, the triggers here read axes a3 and a4, righty reads a5, and guide and
// back use buttons 12 and 13.
#define ZK_DUALSHOCK4                                                                                         \
    "a:b1,b:b2,y:b3,x:b0,start:b9,guide:b12,back:b13,leftstick:b10,rightstick:b11,leftshoulder:b4,"          \
    "rightshoulder:b5,dpup:h0.1,dpleft:h0.8,dpdown:h0.4,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5," \
    "lefttrigger:a3,righttrigger:a4,platform:Windows,\n"

// The database is fed through Gamepad_AddMappingsFromText, so the "#" line is skipped and each
// line is pushed on the front of the list. Where a GUID appears on two lines, Gamepad_FindMapping
// finds the later line first.
const char kGamepadMappingDatabase[] =
    "# Windows - DINPUT\n"
    "8f0e1200000000000000504944564944,Acme," ZK_GENERIC_DINPUT
    "341a3608000000000000504944564944,Afterglow PS3 Controller," ZK_GENERIC_DINPUT
    "ffff0000000000000000504944564944,GameStop Gamepad," ZK_GENERIC_DINPUT
    "6d0416c2000000000000504944564944,Generic DirectInput Controller," ZK_GENERIC_DINPUT
    "0d0f6e00000000000000504944564944,HORIPAD 4," ZK_GENERIC_DINPUT
    "6d0419c2000000000000504944564944,Logitech F710 Gamepad," ZK_GENERIC_DINPUT
    "88880803000000000000504944564944,PS3 Controller," ZK_GENERIC_DINPUT
    "4c056802000000000000504944564944,PS3 Controller," ZK_GENERIC_DINPUT
    "25090500000000000000504944564944,PS3 DualShock," ZK_GENERIC_DINPUT
    "4c05c405000000000000504944564944,Sony DualShock 4," ZK_DUALSHOCK4
    "4c05cc09000000000000504944564944,Sony DualShock 4," ZK_DUALSHOCK4
    "4c05a00b000000000000504944564944,Sony DualShock 4 Wireless Adaptor," ZK_DUALSHOCK4
    "6d0418c2000000000000504944564944,Logitech RumblePad 2 USB," ZK_GENERIC_DINPUT
    "36280100000000000000504944564944,OUYA Controller," ZK_GENERIC_DINPUT
    "4f0400b3000000000000504944564944,Thrustmaster Firestorm Dual Power," ZK_GENERIC_DINPUT
    "00f00300000000000000504944564944,RetroUSB.com RetroPad," ZK_GENERIC_DINPUT
    "00f0f100000000000000504944564944,RetroUSB.com Super RetroPort," ZK_GENERIC_DINPUT
    "28040140000000000000504944564944,GamePad Pro USB," ZK_GENERIC_DINPUT
    "ff113133000000000000504944564944,SVEN X-PAD," ZK_GENERIC_DINPUT
    "8f0e0300000000000000504944564944,DirectInput Controller 0e8f:0003," ZK_GENERIC_DINPUT
    "8f0e0d31000000000000504944564944,Multilaser JS071 USB," ZK_GENERIC_DINPUT
    "10080300000000000000504944564944,PS2 USB," ZK_GENERIC_DINPUT
    "79000600000000000000504944564944,G-Shark GS-GP702," ZK_GENERIC_DINPUT
    "4b12014d000000000000504944564944,NYKO AIRFLO," ZK_GENERIC_DINPUT
    "d6206dca000000000000504944564944,PowerA Pro Ex," ZK_GENERIC_DINPUT
    "a3060cff000000000000504944564944,Saitek P2500," ZK_GENERIC_DINPUT
    "4f0415b3000000000000504944564944,Thrustmaster Dual Analog 3.2," ZK_GENERIC_DINPUT
    "6f0e1e01000000000000504944564944,Rock Candy Gamepad for PS3," ZK_GENERIC_DINPUT
    "83056020000000000000504944564944,iBuffalo USB 2-axis 8-button Gamepad," ZK_GENERIC_DINPUT
    "10080100000000000000504944564944,PS1 USB," ZK_GENERIC_DINPUT
    "49190204000000000000504944564944,Ipega PG-9023," ZK_GENERIC_DINPUT
    "4f0423b3000000000000504944564944,Dual Trigger 3-in-1," ZK_GENERIC_DINPUT
    "0d0f4900000000000000504944564944,DirectInput Controller 0f0d:0049," ZK_GENERIC_DINPUT
    "79004318000000000000504944564944,Mayflash GameCube Controller Adapter," ZK_GENERIC_DINPUT
    "79000018000000000000504944564944,Mayflash WiiU Pro Game Controller Adapter (DInput)," ZK_GENERIC_DINPUT
    "2509e803000000000000504944564944,Mayflash Wii Classic Controller," ZK_GENERIC_DINPUT
    "300f1001000000000000504944564944,Saitek P480 Rumble Pad," ZK_GENERIC_DINPUT
    "10280900000000000000504944564944,8Bitdo SFC30 GamePad," ZK_GENERIC_DINPUT
    "63252305000000000000504944564944,USB Vibration Joystick (BM)," ZK_GENERIC_DINPUT
    "20380900000000000000504944564944,8Bitdo NES30 PRO Wireless," ZK_GENERIC_DINPUT
    "02200090000000000000504944564944,8Bitdo NES30 PRO USB," ZK_GENERIC_DINPUT
    "ff113133000000000000504944564944,Gembird JPD-DualForce," ZK_GENERIC_DINPUT
    "341a0108000000000000504944564944,EXEQ RF USB Gamepad 8206," ZK_GENERIC_DINPUT
    "c0111352000000000000504944564944,Battalife Joystick," ZK_GENERIC_DINPUT
    "100801e5000000000000504944564944,NEXT Classic USB Game Controller," ZK_GENERIC_DINPUT
    "79000600000000000000504944564944,DirectInput Controller 0079:0006," ZK_GENERIC_DINPUT;

// sizeof counts the terminating NUL, so one is subtracted and the parsed length ends at the last
// newline.
const size_t kGamepadMappingDatabaseLength = sizeof kGamepadMappingDatabase - 1;

#undef ZK_GENERIC_DINPUT
#undef ZK_DUALSHOCK4

namespace {

// For example, a bad 500-byte value shows only its first 200 bytes.
constexpr size_t kEchoMax = 200;   // longest part of a bad line that goes to the console
// This is the head of the mapping list, newest first. Each node owns its guid and name strings
// from Copy, and Gamepad_FreeMappings releases them.
GamepadMapping* g_mappings = nullptr;

// The comparison covers the whole text, ignores case and converts through unsigned char before
// tolower. A length difference rejects at once, and "Linux" matches "linux".
bool SameText(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// 1-9 decimal digits from `at` to the end of the text.
bool Number(const std::string& text, size_t at, int* out) {
    size_t n = text.size() - at;
    // Any non-digit or an empty tail rejects the whole value, so "b1x" fails. The nine-digit cap
    // keeps v below INT_MAX: the largest accepted value, 999999999, fits.
    if (at >= text.size() || n > 9) return false;
    int v = 0;
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *out = v;
    return true;
}

// a<digits>, b<digits> or h<digit>.<digits>.
bool ParseValue(const std::string& v, GamepadTarget* t) {
    int index = 0, mask = 0;
    // v is never empty here because Gamepad_AddMapping skips empty values. For example, "a3" gives
    // axis 3 and "b12" gives button 12.
    if (v[0] == 'a' && Number(v, 1, &index)) {
        *t = {MapAxis, index, -1};
        return true;
    }
    if (v[0] == 'b' && Number(v, 1, &index)) {
        *t = {MapButton, index, -1};
        return true;
    }
    // The hat index is one digit. For example, "h0.4" gives hat 0 with mask 4, while "h10.1" fails
    // because its third character is not '.'.
    if (v[0] == 'h' && v.size() >= 4 && v[1] >= '0' && v[1] <= '9' && v[2] == '.' && Number(v, 3, &mask)) {
        *t = {MapHat, v[1] - '0', mask};
        return true;
    }
    return false;
}

// The copy includes the terminating NUL and comes from MemoryManager::Alloc, so
// Gamepad_FreeMappings releases it with MM_Free.
char* Copy(const std::string& s) {
    char* out = static_cast<char*>(MemoryManager::Alloc(s.size() + 1, __FILE__, __LINE__, true));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// The text need not end at length, so at most kEchoMax bytes are copied into a terminated string
// before it fills fmt's one %s.
void Echo(const char* fmt, const char* text, size_t length) {
    std::string cut(text, length < kEchoMax ? length : kEchoMax);
    dbg_csol->Output(fmt, cut.c_str());
}

}  // namespace

// The text splits at its first two commas into guid and name, and the function returns null only
// when there are fewer than two commas. The node is linked in before its fields are read, so a
// line with bad fields still joins the list and counts as added. For example,
// "abc,Pad,a:b1,dpup:h0.1,leftx:a0,platform:Windows," gives a = button 1, dpup = hat 0 mask 1,
// leftx = axis 0 and platform 0.
GamepadMapping* Gamepad_AddMapping(const char* text) {
    if (!text) return nullptr;
    std::string s(text);
    size_t c1 = s.find(',');
    size_t c2 = c1 == std::string::npos ? c1 : s.find(',', c1 + 1);
    if (c2 == std::string::npos) return nullptr;
    GamepadMapping* m = new GamepadMapping;
    m->guid = Copy(s.substr(0, c1));
    m->name = Copy(s.substr(c1 + 1, c2 - c1 - 1));
    m->next = g_mappings;
    g_mappings = m;
    size_t at = c2 + 1;
    while (at < s.size()) {
        size_t end = s.find(',', at);
        if (end == std::string::npos) end = s.size();
        std::string field = s.substr(at, end - at);
        at = end + 1;
        size_t colon = field.find(':');
        // A field without ':' ends parsing, and the rest of the line is ignored.
        if (colon == std::string::npos) break;
        std::string key = field.substr(0, colon), value = field.substr(colon + 1);
        // "mac os x" gives 1 and "linux" gives 6. Any other value, "Windows" included, gives 0. A
        // line with no platform field keeps -1, and Gamepad_FindMapping never returns such a
        // mapping.
        if (SameText(key, "platform")) {
            m->platform = SameText(value, "mac os x") ? 1 : SameText(value, "linux") ? 6 : 0;
            continue;
        }
        // An empty value leaves that target at its unmapped defaults (kind MapNone, index -1).
        if (value.empty()) continue;
        // Keys matching no target name are ignored. A repeated key overwrites the earlier target,
        // but a value that fails to parse is echoed and leaves the target as it was.
        for (int t = 0; t < kMappingTargets; ++t) {
            if (!SameText(key, kMappingTargetNames[t])) continue;
            if (!ParseValue(value, &m->targets[t])) Echo("Unable to parse gamepad mapping value - %s", value.c_str(), value.size());
            break;
        }
    }
    return m;
}

// Lines split at '\r' or '\n', so "\r\n" yields an empty line, which is skipped like any line
// starting with '#'. The function returns how many lines became mappings.
int Gamepad_AddMappingsFromText(const char* text, size_t length) {
    if (!text) return 0;
    int added = 0;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        if (end > at && text[at] != '#') {
            std::string line(text + at, end - at);
            // A NUL inside the line ends it, as it would for a text.
            line.resize(std::strlen(line.c_str()));
            if (Gamepad_AddMapping(line.c_str())) ++added;
            else Echo("Unable to parse mapping string - %s\n", line.c_str(), line.size());
        }
        // Adding one skips a single line break. A last line without a break ends at length.
        at = end + 1;
    }
    return added;
}

namespace {

// The file's real path when it lies inside the folder (symbolic links followed); "" otherwise.
std::string Inside(const std::string& folder, const char* name) {
    // An empty folder admits nothing.
    if (folder.empty()) return {};
    // Absolute names are used as given but must still resolve inside the folder; relative names
    // are joined to it.
    std::string path = name[0] == '/' ? std::string(name) : folder + "/" + name;
    // realpath resolves symbolic links and "..", returning malloc'd memory that is freed below. It
    // returns null when the path does not exist, and the result is then "".
    char* realFolder = realpath(folder.c_str(), nullptr);
    char* realFile = realpath(path.c_str(), nullptr);
    std::string out;
    if (realFolder && realFile) {
        std::string f = realFolder;
        // The trailing '/' makes the prefix test match whole directories: folder "/data/save" does
        // not admit "/data/saved/x".
        if (f.back() != '/') f += '/';
        if (std::strncmp(realFile, f.c_str(), f.size()) == 0 && File_Exists(realFile)) out = realFile;
    }
    std::free(realFolder);
    std::free(realFile);
    return out;
}

}  // namespace

// A null or empty name gives 0. The bundle folder is tried only when the save area does not hold
// the file.
int Gamepad_AddMappingsFromFile(const char* name) {
    if (!name || !name[0]) return 0;
    char bundle[4096];
    std::string path = Inside(Platform_GetSavePrePend(), name);
    if (path.empty() && LoadSave_ResolveBundlePath(bundle, sizeof bundle, ".")) path = Inside(bundle, name);
    if (path.empty()) return 0;
    size_t size = 0;
    // The whole file is parsed as text and its buffer released with MM_Free. An unreadable file
    // gives 0.
    uint8_t* data = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!data) return 0;
    int added = Gamepad_AddMappingsFromText(reinterpret_cast<const char*>(data), size);
    MM_Free(data);
    return added;
}

// Each byte becomes two lowercase hex digits, filling 32 characters plus the NUL. SameText ignores
// case, so GUIDs written in uppercase still match. Only platform 0 entries qualify, and the first
// hit is the newest.
GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]) {
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", guid[i]);
    for (GamepadMapping* m = g_mappings; m; m = m->next)
        if (m->platform == 0 && SameText(m->guid, hex)) return m;
    return nullptr;
}

GamepadMapping* Gamepad_Mappings() { return g_mappings; }

// The head moves past a node before the node is freed. The strings go through MM_Free to match
// Copy, and the node through delete to match new.
void Gamepad_FreeMappings() {
    while (GamepadMapping* m = g_mappings) {
        g_mappings = m->next;
        MM_Free(m->guid);
        MM_Free(m->name);
        delete m;
    }
}

// Each line looks like "guid,name,platform:Windows,a:b1,dpup:h0.1,". Platforms -1 and 0 both print
// "Windows", and unmapped targets are left out, so the text parses back through
// Gamepad_AddMappingsFromText.
std::string Gamepad_MappingsText() {
    std::string out;
    char part[64];
    for (const GamepadMapping* m = g_mappings; m; m = m->next) {
        out += m->guid;
        out += ',';
        out += m->name;
        out += ",platform:";
        out += m->platform == 1 ? "Mac OS X" : m->platform == 6 ? "linux" : "Windows";
        out += ',';
        for (int t = 0; t < kMappingTargets; ++t) {
            const GamepadTarget& g = m->targets[t];
            if (g.kind == MapAxis) std::snprintf(part, sizeof part, "%s:a%d,", kMappingTargetNames[t], g.index);
            else if (g.kind == MapButton) std::snprintf(part, sizeof part, "%s:b%d,", kMappingTargetNames[t], g.index);
            else if (g.kind == MapHat) std::snprintf(part, sizeof part, "%s:h%d.%d,", kMappingTargetNames[t], g.index, g.mask);
            else continue;
            out += part;
        }
        out += '\n';
    }
    return out;
}

// Freeing first makes a repeat call rebuild from the built-in database instead of stacking copies.
// Each source is pushed in front of the last, so the variable wins over the file and the file over
// the database. The variable is parsed as a single mapping.
void Gamepad_LoadMappings() {
    Gamepad_FreeMappings();
    Gamepad_AddMappingsFromText(kGamepadMappingDatabase, kGamepadMappingDatabaseLength);
    Gamepad_AddMappingsFromFile("gamecontrollerdb.txt");
    if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG"))
        if (!Gamepad_AddMapping(env)) Echo("Unable to parse mapping string - %s\n", env, std::strlen(env));
}

// Standard buttons 0-15 come from targets 0-15, button 16 from target 20 (back), and axes 0-3 from
// targets 16-19. Every device button or axis not consumed is appended after them. Example: the
// generic layout consumes b0-b11 and a0-a3, so a device with 14 buttons and 5 axes gets buttons 12
// and 13 at outputs 17 and 18 (count 19) and axis 4 at output 4 (count 5).
void Gamepad_ApplyMapping(const GamepadMapping* m, const float* buttons, int buttonCount, const uint8_t* hats,
                          int hatCount, const float* axes, int axisCount, float* outButtons, int* outButtonCount,
                          float* outAxes, int* outAxisCount) {
    // These flags mark device inputs taken by a standard target; unmarked ones are copied after
    // the standard block.
    bool usedButton[kGamepadDeviceButtons] = {};
    bool usedAxis[kGamepadDeviceAxes] = {};
    // Counts are cut so the flag arrays and reads stay within their sizes.
    if (buttonCount > kGamepadDeviceButtons) buttonCount = kGamepadDeviceButtons;
    if (axisCount > kGamepadDeviceAxes) axisCount = kGamepadDeviceAxes;
    // A source the device lacks reads 0 and marks nothing.
    auto read = [&](const GamepadTarget& t, bool forButton) -> float {
        // An unmapped target (index -1) reads 0.
        if (t.index < 0) return 0.0f;
        switch (t.kind) {
        case MapAxis:
            if (t.index >= axisCount) return 0.0f;
            // An axis read as a button maps -1..1 onto 0..1: -1 gives 0, 0 gives 0.5 and 1 gives
            // 1. It is not marked, so the same axis also appears among the extra axes, as the
            // trigger axes of a layout like the one in ZK_DUALSHOCK4 do.
            if (forButton) return (1.0f + axes[t.index]) / 2.0f;
            usedAxis[t.index] = true;
            return axes[t.index];
        case MapButton:
            if (t.index >= buttonCount) return 0.0f;
            // A button read for an axis target is not marked and so also appears among the extra
            // buttons.
            if (forButton) usedButton[t.index] = true;
            return buttons[t.index];
        case MapHat:
            // A hat target reads 1 when the hat value shares a bit with the mask, e.g. hat value 3
            // with mask 1. A missing hat reads 0.
            return t.index < hatCount && (hats[t.index] & t.mask) ? 1.0f : 0.0f;
        default:
            return 0.0f;
        }
    };
    for (int b = 0; b < 16; ++b) outButtons[b] = read(m->targets[b], true);
    outButtons[16] = read(m->targets[20], true);
    for (int a = 0; a < 4; ++a) outAxes[a] = read(m->targets[16 + a], false);
    int nb = 17, na = 4;
    for (int b = 0; b < buttonCount; ++b)
        if (!usedButton[b]) outButtons[nb++] = buttons[b];
    for (int a = 0; a < axisCount; ++a)
        if (!usedAxis[a]) outAxes[na++] = axes[a];
    *outButtonCount = nb;
    *outAxisCount = na;
}
