#pragma once
// Gamepad slots. Slots 0-3 hold the system's standard controllers read in a fixed sixteen-button,
// four-axis layout; slots 4-11 hold other joysticks, drawn from a pool of eight pads (a stack) as
// devices come and go. Each slot keeps its latest and previous values; once per step
// Gamepad_PollAll reads every device into its slot, and a slot that connects or disconnects posts
// a system async event ("gamepad discovered" / "gamepad lost").
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

constexpr int kGamepadStandardSlots = 4;
constexpr int kGamepadPoolSize = 8;
constexpr int kGamepadDescriptionSize = 512;
// The gp_ codes; below them a code is a raw index.
constexpr int kGpFirst = 32768;
constexpr int gp_face1 = 32769, gp_face2 = 32770, gp_padu = 32781, gp_padr = 32784, gp_axislh = 32785, gp_axislv = 32786, gp_axisrh = 32787,
              gp_axisrv = 32788;

class CGamepad {
public:
    CGamepad(int buttons, int axes);
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    // Entries kept by a count change keep their values in both copies and new entries read 0, so
    // the next update shows no false pressed or released edge.
    void Resize(int buttons, int axes);
    void ClearValues();
    // Posts the async event when the state changes; a disconnected pad reads 0 everywhere.
    void SetConnected(bool state);
    void SetDescription(const char* text);   // at most 511 bytes are kept
    // previous = current, current = the new values (as many as the counts).
    void Update(const float* buttons, const float* axes);
    void SetVibration(float left, float right);   // each clamped to 0..1
    void SetColour(int) {}

    uint8_t connected = 0;
    int32_t vendorId = 0, productId = 0;   // the device's two identifiers (usage report)
    int buttonCount = 0;
    int axisCount = 0;
    std::vector<float> previousButtons, buttons, axes, previousAxes;
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    char description[kGamepadDescriptionSize] = {};
};

// The pad table.
int Gamepad_Count();
CGamepad* Gamepad_Get(int slot);          // null outside the table
int Gamepad_SlotOf(const CGamepad* pad);  // -1 when not in the table
// Prints "Attempting to set gamepadcount to %d\n"; new entries are empty, dropped ones deleted.
void Gamepad_SetCount(int n);

// What reads a slot's values by code. Button codes and axis codes translate by the slot's kind.
enum GamepadRead : int { GamepadDown, GamepadPressed, GamepadReleased };
bool Gamepad_ButtonCheck(int slot, int code, GamepadRead which);
float Gamepad_ButtonValue(int slot, int code);
float Gamepad_AxisValue(int slot, int code);

// The one-time "!!!!! %s not found. Gamepad support disabled" line when the controller subsystem
// did not start.
void Gamepad_WarnIfUnsupported();
bool Gamepad_IsSupported();

// Life cycle. Gamepad_LoadSubsystem starts the controller subsystem (the registration does).
bool Gamepad_LoadSubsystem();
void Gamepad_CreatePads(int joystickSlots);
void Gamepad_PollAll();
void Gamepad_ReannounceAll();
void Gamepad_Shutdown();
// The window procedure's answer to a device change: discovery, then the joystick rescan.
void Gamepad_DeviceChange();

// The platform side (IO/Host): standard controllers and joysticks.
void XInput_Discover();
int DInput_Init();
void DInput_Rescan();
void DInput_PollAll();
void XInput_PollAll();
void DInput_Release();

// Run-wide state shared by the two sides.
struct GamepadRunState {
    CGamepad** pads = nullptr;  // the pad table: count entries, null where empty
    int count = 0;
    CGamepad* pool[kGamepadPoolSize] = {};
    int poolCount = 0;
    bool subsystem = false;     // the controller subsystem started
    bool warned = false;        // the one-time line was printed
    int32_t standardIds[kGamepadStandardSlots] = {-1, -1, -1, -1};   // device in each standard slot
};
extern GamepadRunState g_Gamepad;

// ---- Hardware mappings ----

enum : int { kMappingTargets = 21 };
enum GamepadTargetKind : int { MapNone = 0, MapAxis = 1, MapButton = 2, MapHat = 3 };
struct GamepadTarget {
    int kind = MapNone, index = -1, mask = -1;
};
struct GamepadMapping {
    GamepadMapping* next = nullptr;
    char* guid = nullptr;
    char* name = nullptr;
    int platform = -1;          // -1 none; 0 windows, 1 mac os x, 6 linux
    GamepadTarget targets[kMappingTargets];
};
// Target order: a, b, x, y, leftshoulder, rightshoulder, lefttrigger, righttrigger, guide, start,
// leftstick, rightstick, dpup, dpdown, dpleft, dpright, leftx, lefty, rightx, righty, back.
extern const char* const kMappingTargetNames[kMappingTargets];

GamepadMapping* Gamepad_AddMapping(const char* text);
int Gamepad_AddMappingsFromText(const char* text, size_t length);
// Read from the save area, else from the game's folder; names leaving both are refused (0).
int Gamepad_AddMappingsFromFile(const char* name);
// The newest mapping for the 16-byte product GUID whose platform is this system's type (0).
GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]);
GamepadMapping* Gamepad_Mappings();
void Gamepad_FreeMappings();
// One line per mapping, newest first.
std::string Gamepad_MappingsText();
// The built-in database, the file "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG.
void Gamepad_LoadMappings();
extern const char kGamepadMappingDatabase[];
extern const size_t kGamepadMappingDatabaseLength;

// Builds a pad's values from a device through a mapping: counts of device buttons, hats (masks)
// and axes (-1..1); counts above the device limits are cut to them. Out arrays hold at least
// 17 + buttons and 4 + axes; the counts come back.
constexpr int kGamepadDeviceButtons = 128;
constexpr int kGamepadDeviceAxes = 8;
void Gamepad_ApplyMapping(const GamepadMapping* m, const float* buttons, int buttonCount, const uint8_t* hats,
                          int hatCount, const float* axes, int axisCount, float* outButtons, int* outButtonCount,
                          float* outAxes, int* outAxisCount);
