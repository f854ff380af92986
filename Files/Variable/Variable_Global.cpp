// The global rows of the built-in variable table (ids 85 on): they ignore self.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Code/Code_Arguments.h"
#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Services/LoadSave.h"
#include "IO/IO_Main.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Event.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "IO/IO_Gesture.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Support/Support_Platform.h"
#include "Services/Paths.h"
#include "Run/Run_Values.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Date.h"
#include "Support/Support_Timer.h"
#include "Support/Support_UTF8.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Support.h"
#include "Variable/Variable_Values.h"

namespace {

// Sixteen argument slots: the bound passed to Var_Slot when argument[...] is written, and the
// length of the integer sequence that registers argument0 through argument15.
constexpr int kArgumentSlots = 16;
// Event type and sub-numbers passed to Instance_PerformEventAll when lives or health drop from
// above zero to zero or below.
constexpr int kEventOther = 7;
constexpr int kOtherNoMoreLives = 6;
constexpr int kOtherNoMoreHealth = 9;

constexpr int kFontTexturePageSize = 2048;
// Starts at 2048 and goes back to 2048 whenever the global rows are registered or released, so a
// script's change lasts only until the next Init or Release.
int g_fontTexturePageSize = kFontTexturePageSize;

// --- arguments ------------------------------------------------------------------------------------

bool GV_ArgumentRelative(CInstance*, int, RValue* result) {
    // Reads the g_ArgumentRelative flag as 1 or 0.
    Var_ResultReal(result, g_ArgumentRelative ? 1.0 : 0.0);
    return true;
}

bool GV_ArgumentCount(CInstance*, int, RValue* result) {
    // The count belongs to the script call now running, as reported by Code_CurrentArgs, so the
    // same name reads differently in each call.
    Var_ResultReal(result, Code_CurrentArgs().count);
    return true;
}

bool GV_Argument(CInstance*, int index, RValue* result) {
    const CodeArguments& args = Code_CurrentArgs();
    // The result is set to undefined before the bounds check, so an index the call did not supply
    // reports the error and still leaves a defined value. For example, with three arguments,
    // argument[2] copies the third value and argument[3] reads undefined.
    Var_ResultUndefined(result);
    if (index < 0 || index >= args.count) {
        Error_Report("illegal access of argument, argument is not provided to script", true);
        return true;
    }
    RValue_Copy(result, &args.values[index]);
    return true;
}

// A write to an argument the script was not given would land outside the argument array: refused.
RValue* WritableArgument(int n) {
    // Only the upper bound is checked here; callers pass either a slot from Var_Slot or a fixed N
    // from 0 to 15.
    const CodeArguments& args = Code_CurrentArgs();
    if (n >= args.count) {
        Error_Report("illegal access of argument, argument is not provided to script", false);
        return nullptr;
    }
    return &args.values[n];
}

bool SV_Argument(CInstance*, int index, RValue* value) {
    // The array index is first mapped through Var_Slot against the sixteen slots. A null from
    // WritableArgument means nothing is assigned, and the setter still returns true.
    if (RValue* arg = WritableArgument(Var_Slot(index, kArgumentSlots))) RValue_Assign(arg, value);
    return true;
}

// argumentN[index] reads one element of argument N. When the call has no argument N, the result
// stays undefined without an error, unlike GV_Argument.
template <int N>
bool GV_ArgumentN(CInstance*, int index, RValue* result) {
    const CodeArguments& args = Code_CurrentArgs();
    Var_ResultUndefined(result);
    if (N < args.count) RValue_GetArrayElement(result, &args.values[N], index);
    return true;
}

template <int N>
bool SV_ArgumentN(CInstance*, int index, RValue* value) {
    // Writes into element index of argument N. If the call has no argument N, WritableArgument
    // reports the error and nothing is written.
    if (RValue* arg = WritableArgument(N)) RValue_SetArrayElement(arg, value, index);
    return true;
}

// The fold expression registers one row for each N, in sequence order, with its matching name and
// template instances. For example, N = 3 adds "argument3" with GV_ArgumentN<3> and
// SV_ArgumentN<3>. The names array must therefore hold at least kArgumentSlots entries.
template <int... N>
void AddArgumentRows(std::integer_sequence<int, N...>) {
    static const char* const names[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                        "argument4",  "argument5",  "argument6",  "argument7",
                                        "argument8",  "argument9",  "argument10", "argument11",
                                        "argument12", "argument13", "argument14", "argument15"};
    (Variable_BuiltIn_AddArgument(names[N], N, GV_ArgumentN<N>, SV_ArgumentN<N>), ...);
}

// --- fixed values ---------------------------------------------------------------------------------

bool GV_DebugMode(CInstance*, int, RValue* result) {
    // Reads 1 unless the debugger is disabled in the general settings.
    Var_ResultReal(result, g_General.debuggerDisabled ? 0.0 : 1.0);
    return true;
}
bool GV_PointerInvalid(CInstance*, int, RValue* result) {
    // All bits are set by casting -1 through intptr_t, so the value stays distinct from
    // pointer_null.
    Var_ResultPointer(result, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
    return true;
}
bool GV_PointerNull(CInstance*, int, RValue* result) {
    Var_ResultPointer(result, nullptr);
    return true;
}
bool GV_Undefined(CInstance*, int, RValue* result) {
    Var_ResultUndefined(result);
    return true;
}
// Shared getter for the rows that read a constant 0; most of them pair with SV_Ignored, and a few
// have no setter at all.
bool GV_Zero(CInstance*, int, RValue* result) {
    Var_ResultReal(result, 0);
    return true;
}

// --- room flow ------------------------------------------------------------------------------------

bool GV_Room(CInstance*, int, RValue* result) {
    // Reads the run loop's current room index.
    Var_ResultReal(result, g_RunLoop.currentRoom);
    return true;
}
bool SV_Room(CInstance*, int, RValue* value) {
    // Any kind of value is taken by its number: reading the payload of a string as a double would
    // give arbitrary bits.
    Room_Goto(Var_Round(Var_Number(value)));
    return true;
}
bool GV_RoomFirst(CInstance*, int, RValue* result) {
    Var_ResultReal(result, Room_GetFirst());
    return true;
}
bool GV_RoomLast(CInstance*, int, RValue* result) {
    Var_ResultReal(result, Room_GetLast());
    return true;
}
bool GV_TransitionKind(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunValues.transitionKind);
    return true;
}
bool SV_TransitionKind(CInstance*, int, RValue* value) {
    // The written value is stored and then overwritten with 0 on the next step, with a console
    // message when one exists, so transition_kind reads 0 after any write.
    g_RunValues.transitionKind = Var_Round(Var_Number(value));
    if (dbg_output_csol) dbg_output_csol->Output("%s", "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_RunValues.transitionKind = 0;
    return true;
}

// Rows whose room fields are not kept here yet read 0 and ignore writes.
bool SV_Ignored(CInstance*, int, RValue*) { return true; }

// The current room's fields; without a room they read 0 (or the empty text) and ignore writes.
bool GV_RoomWidth(CInstance*, int, RValue* result) {
    // Reads 0 when no room is running.
    Var_ResultReal(result, g_RunRoom ? g_RunRoom->width : 0);
    return true;
}
bool SV_RoomWidth(CInstance*, int, RValue* value) {
    if (g_RunRoom) g_RunRoom->width = Var_Round(Var_Number(value));
    return true;
}
bool GV_RoomHeight(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunRoom ? g_RunRoom->height : 0);
    return true;
}
// A view of the running room by array index (none: view 0).
RoomView* ViewAt(int index) {
    // A plain name without an index maps to view 0, and only indices 0 to 7 return a view. For
    // example, view_xview[8] gets null, so the getter reads 0 and the setter drops the write.
    const int i = index == ARRAY_INDEX_NONE ? 0 : index;
    return g_RunRoom && i >= 0 && i < 8 ? &g_RunRoom->views[i] : nullptr;
}
bool GV_ViewXView(CInstance*, int index, RValue* result) {
    const RoomView* v = ViewAt(index);
    Var_ResultReal(result, v ? v->xview : 0);
    return true;
}
bool SV_ViewXView(CInstance*, int index, RValue* value) {
    // Stored as float, so the double taken from the script loses precision beyond float range.
    if (RoomView* v = ViewAt(index)) v->xview = static_cast<float>(Var_Number(value));
    return true;
}
bool GV_ViewYView(CInstance*, int index, RValue* result) {
    const RoomView* v = ViewAt(index);
    Var_ResultReal(result, v ? v->yview : 0);
    return true;
}
bool SV_ViewYView(CInstance*, int index, RValue* value) {
    if (RoomView* v = ViewAt(index)) v->yview = static_cast<float>(Var_Number(value));
    return true;
}
// The view's size in the room (the game's own views: every room's view 0 is 384 x 216).
bool GV_ViewWView(CInstance*, int index, RValue* result) {
    // Reads 0 for an index outside 0 to 7 or when no room is running, like the other view getters.
    const RoomView* v = ViewAt(index);
    Var_ResultReal(result, v ? v->wview : 0);
    return true;
}
bool SV_ViewWView(CInstance*, int index, RValue* value) {
    if (RoomView* v = ViewAt(index)) v->wview = static_cast<float>(Var_Number(value));
    return true;
}
bool GV_ViewHView(CInstance*, int index, RValue* result) {
    const RoomView* v = ViewAt(index);
    Var_ResultReal(result, v ? v->hview : 0);
    return true;
}
bool SV_ViewHView(CInstance*, int index, RValue* value) {
    if (RoomView* v = ViewAt(index)) v->hview = static_cast<float>(Var_Number(value));
    return true;
}
// Background n of the running room (none: background 0).
RoomBackground* BackgroundAt(int index) {
    // Same index rules as ViewAt: no index means background 0, and only 0 to 7 are valid without a
    // room check failing.
    const int i = index == ARRAY_INDEX_NONE ? 0 : index;
    return g_RunRoom && i >= 0 && i < 8 ? &g_RunRoom->backgrounds[i] : nullptr;
}
bool GV_BackgroundIndex(CInstance*, int index, RValue* result) {
    const RoomBackground* b = BackgroundAt(index);
    // Reads -1, not 0, when there is no background at that index.
    Var_ResultReal(result, b ? b->index : -1);
    return true;
}
bool SV_BackgroundIndex(CInstance*, int index, RValue* value) {
    if (RoomBackground* b = BackgroundAt(index)) b->index = Var_Round(Var_Number(value));
    return true;
}
bool GV_BackgroundX(CInstance*, int index, RValue* result) {
    const RoomBackground* b = BackgroundAt(index);
    Var_ResultReal(result, b ? b->x : 0);
    return true;
}
bool SV_BackgroundX(CInstance*, int index, RValue* value) {
    if (RoomBackground* b = BackgroundAt(index)) b->x = static_cast<float>(Var_Number(value));
    return true;
}
bool GV_BackgroundY(CInstance*, int index, RValue* result) {
    const RoomBackground* b = BackgroundAt(index);
    Var_ResultReal(result, b ? b->y : 0);
    return true;
}
bool SV_BackgroundY(CInstance*, int index, RValue* value) {
    if (RoomBackground* b = BackgroundAt(index)) b->y = static_cast<float>(Var_Number(value));
    return true;
}
bool GV_BackgroundHeight(CInstance*, int index, RValue* result) {
    // Does not go through BackgroundAt; only the no-index case is mapped to 0 here, and range
    // handling is left to Room_BackgroundHeight.
    Var_ResultReal(result, Room_BackgroundHeight(index == ARRAY_INDEX_NONE ? 0 : index));
    return true;
}
// The instance or object view n follows; the frame render moves the view onto it.
bool GV_ViewObject(CInstance*, int index, RValue* result) {
    const RoomView* v = ViewAt(index);
    // Reads -1 when no view exists at that index.
    Var_ResultReal(result, v ? v->object : -1);
    return true;
}
bool SV_ViewObject(CInstance*, int index, RValue* value) {
    if (RoomView* v = ViewAt(index)) v->object = Var_Round(Var_Number(value));
    return true;
}
bool SV_RoomHeight(CInstance*, int, RValue* value) {
    if (g_RunRoom) g_RunRoom->height = Var_Round(Var_Number(value));
    return true;
}
bool GV_RoomPersistent(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunRoom && g_RunRoom->persistent ? 1 : 0);
    return true;
}
bool SV_RoomPersistent(CInstance*, int, RValue* value) {
    // Var_FlagRounded turns the number into the stored flag.
    if (g_RunRoom) g_RunRoom->persistent = Var_FlagRounded(Var_Number(value));
    return true;
}
bool GV_RoomCaption(CInstance*, int, RValue* result) {
    Var_ResultString(result, g_RunRoom ? g_RunRoom->caption : nullptr);
    return true;
}
bool SV_RoomCaption(CInstance*, int, RValue* value) {
    // The text is read before any room check. A missing room or a null text keeps the old caption.
    const char* text = RValue_GetCString(value);
    if (g_RunRoom == nullptr || text == nullptr) return true;
    // The old caption is freed before the duplicate is stored, so the room owns its own copy and
    // never points at the script's string.
    MM_Free(g_RunRoom->caption);
    g_RunRoom->caption = ZKStrDup(text);
    return true;
}

bool GV_RoomSpeed(CInstance*, int, RValue* result) {
    // In layer mode the value comes from the frame timer's FPS even without a room. Otherwise it
    // comes from Run_RoomSpeed, or 0 when no room is running.
    Var_ResultReal(result, g_General.layerMode ? g_FrameTimer.GetFPS() : (g_RunRoom ? Run_RoomSpeed() : 0));
    return true;
}
bool SV_RoomSpeed(CInstance*, int, RValue* value) {
    double d = Var_Number(value);
    // The rounded value is used only for the positivity check and for the room field. In layer
    // mode the unrounded double goes to SetFPS, so 59.94 reaches the timer as 59.94.
    int32_t speed = Var_Round(d);
    if (speed <= 0) {
        Error_Report("Trying to set the room speed to a value <= 0.", false);
        // This is the one setter in this file that returns false, after the error is reported;
        // nothing is changed.
        return false;
    }
    if (g_General.layerMode) g_FrameTimer.SetFPS(d);
    else if (g_RunRoom) g_RunRoom->speed = speed;
    return true;
}

// --- score, lives, health -------------------------------------------------------------------------

bool GV_Score(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunValues.score);
    return true;
}
bool SV_Score(CInstance*, int, RValue* value) {
    // Stored as the rounded number.
    g_RunValues.score = Var_Round(Var_Number(value));
    return true;
}
bool GV_Lives(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunValues.lives);
    return true;
}
bool SV_Lives(CInstance*, int, RValue* value) {
    // The event fires only when lives cross from above zero to zero or below. For example, 1 to 0
    // fires once, while 0 to -1 or 0 to 0 does not.
    double old = g_RunValues.lives;
    g_RunValues.lives = Var_Round(Var_Number(value));
    if (old > 0 && g_RunValues.lives <= 0) Instance_PerformEventAll(kEventOther, kOtherNoMoreLives);
    return true;
}
bool GV_Health(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunValues.health);
    return true;
}
bool SV_Health(CInstance*, int, RValue* value) {
    double old = g_RunValues.health;
    // Health is stored unrounded, unlike lives. So 0.5 still counts as above zero, and a later
    // write of 0 then raises the no-more-health event.
    g_RunValues.health = Var_Number(value);
    if (old > 0 && g_RunValues.health <= 0) Instance_PerformEventAll(kEventOther, kOtherNoMoreHealth);
    return true;
}

// Expands to a getter reading the g_RunValues flag as 1 or 0 and a setter storing Var_FlagRounded
// of the value.
#define ZK_RUN_FLAG(Name, field)                                             \
    bool GV_##Name(CInstance*, int, RValue* result) {                        \
        Var_ResultReal(result, g_RunValues.field ? 1.0 : 0.0);               \
        return true;                                                         \
    }                                                                        \
    bool SV_##Name(CInstance*, int, RValue* value) {                         \
        g_RunValues.field = Var_FlagRounded(Var_Number(value));              \
        return true;                                                         \
    }
// Produces GV_ShowLives/SV_ShowLives and GV_ShowHealth/SV_ShowHealth, which are registered in
// Variable_BuiltIn_InitGlobal.
ZK_RUN_FLAG(ShowLives, showLives)
ZK_RUN_FLAG(ShowHealth, showHealth)
#undef ZK_RUN_FLAG
bool GV_ShowScore(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunValues.showScore ? 1.0 : 0.0);
    return true;
}
// Setting show_score also marks the captions as set.
bool SV_ShowScore(CInstance*, int, RValue* value) {
    g_RunValues.showScore = Var_FlagRounded(Var_Number(value));
    // Only show_score sets captionsSet; show_lives and show_health leave it alone.
    g_RunValues.captionsSet = true;
    return true;
}

// A text holder keeps one reference to the record of the string assigned; anything else leaves it
// without text.
void HoldText(RValue* holder, RValue* value) {
    // The holder is cleared before the kind test, so its previous text is released even when the
    // new value is not a string.
    RValue_Clear(holder);
    if (RValue_Kind(value) == VALUE_STRING) RValue_Copy(holder, value);
}

// Each caption getter reads the C string of its held value; each setter passes the value to
// HoldText.
#define ZK_CAPTION(Name, field)                                              \
    bool GV_##Name(CInstance*, int, RValue* result) {                        \
        Var_ResultString(result, RValue_GetCString(&g_RunValues.field));     \
        return true;                                                         \
    }                                                                        \
    bool SV_##Name(CInstance*, int, RValue* value) {                         \
        HoldText(&g_RunValues.field, value);                                 \
        return true;                                                         \
    }
ZK_CAPTION(CaptionScore, captionScore)
ZK_CAPTION(CaptionLives, captionLives)
ZK_CAPTION(CaptionHealth, captionHealth)
#undef ZK_CAPTION

// --- game identity and folders --------------------------------------------------------------------

bool GV_GameId(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_General.gameId);
    return true;
}
bool GV_GameGuid(CInstance*, int, RValue* result) {
    // Sixteen entries, each printed as two uppercase hex digits, give 32 characters plus the
    // terminator inside the 40-byte buffer. For example, an entry of 10 prints "0A".
    char text[40];
    char* p = text;
    // The snprintf size of 3 leaves room for two digits and the terminator, and p advances by the
    // returned count, so each pair lands right after the last.
    for (int i = 0; i < 16; ++i) p += std::snprintf(p, 3, "%02X", g_General.identifiers[i]);
    Var_ResultString(result, text);
    return true;
}
bool GV_GameName(CInstance*, int, RValue* result) {
    Var_ResultString(result, g_General.gameName);
    return true;
}
bool GV_GameDisplayName(CInstance*, int, RValue* result) {
    // Falls back to the project name when no caption is set.
    Var_ResultString(result, g_General.caption ? g_General.caption : g_General.gameName);
    return true;
}
bool GV_GameSaveId(CInstance*, int, RValue* result) {
    // Passed through Var_ResultDirectory, so the text ends with a slash unless it is empty.
    Var_ResultDirectory(result, Platform_GetSavePrePend());
    return true;
}
bool GV_WorkingDirectory(CInstance*, int, RValue* result) {
    Var_ResultDirectory(result, Variable_BuiltIn_WorkingDirectory());
    return true;
}
bool GV_TempDirectory(CInstance*, int, RValue* result) {
    Var_ResultDirectory(result, Platform_GetTempDirectory());
    return true;
}
bool GV_ProgramDirectory(CInstance*, int, RValue* result) {
    // File_GetDirectory returns a buffer this getter owns; it is released once the result has been
    // written.
    char* folder = File_GetDirectory(Platform_GetExecutablePath());
    Var_ResultDirectory(result, folder);
    MemoryManager::Free(folder);
    return true;
}
bool GV_InstanceCount(CInstance*, int, RValue* result) {
    // Counts the running room's active instances, or reads 0 without a room.
    Var_ResultReal(result, g_RunRoom ? g_RunRoom->activeInstances.count : 0);
    return true;
}
bool GV_InstanceId(CInstance*, int index, RValue* result) {
    // instance_id[index] is resolved by Instance_IdAt from the array index.
    Var_ResultReal(result, Instance_IdAt(index));
    return true;
}

// --- views ----------------------------------------------------------------------------------------

bool GV_ViewCurrent(CInstance*, int, RValue* result) {
    // Reads the view index held in the run values.
    Var_ResultReal(result, g_RunValues.viewCurrent);
    return true;
}

// --- input ----------------------------------------------------------------------------------------

// The pointer in room units, through the view it is over (the window position without a room).
bool GV_MouseX(CInstance*, int, RValue* result) {
    Var_ResultReal(result, GR_Window_MouseToRoomX(0));
    return true;
}
bool GV_MouseY(CInstance*, int, RValue* result) {
    Var_ResultReal(result, GR_Window_MouseToRoomY(0));
    return true;
}
bool GV_MouseButton(CInstance*, int, RValue* result) {
    Var_ResultReal(result, IO_GetMouseButton(0));
    return true;
}
bool SV_MouseButton(CInstance*, int, RValue* value) {
    // The rounded number becomes the current mouse button.
    IO_SetMouseButton(Var_Round(Var_Number(value)), 0);
    return true;
}
bool GV_MouseLastButton(CInstance*, int, RValue* result) {
    Var_ResultReal(result, IO_GetLastButton(0));
    return true;
}
bool SV_MouseLastButton(CInstance*, int, RValue* value) {
    IO_SetLastButton(Var_Round(Var_Number(value)), 0);
    return true;
}
bool GV_KeyboardKey(CInstance*, int, RValue* result) {
    Var_ResultReal(result, IO_GetCurrentKey());
    return true;
}
bool SV_KeyboardKey(CInstance*, int, RValue* value) {
    IO_SetCurrentKey(Var_Round(Var_Number(value)));
    return true;
}
bool GV_KeyboardLastKey(CInstance*, int, RValue* result) {
    Var_ResultReal(result, IO_GetLastKey());
    return true;
}
bool SV_KeyboardLastKey(CInstance*, int, RValue* value) {
    IO_SetLastKey(Var_Round(Var_Number(value)));
    return true;
}
bool GV_KeyboardLastChar(CInstance*, int, RValue* result) {
    // The five zeroed bytes keep the text terminated after UTF8_EncodeChar. A code of 0 is not
    // encoded, so keyboard_lastchar then reads the empty text.
    char text[5] = {};
    uint16_t code = IO_GetLastChar();
    if (code != 0) UTF8_EncodeChar(code, text);
    Var_ResultString(result, text);
    return true;
}
bool SV_KeyboardLastChar(CInstance*, int, RValue* value) {
    const char* text = RValue_GetCString(value);
    // Only the first byte of the text is passed, as a signed 8-bit value. A missing or empty text
    // leaves the last character unchanged.
    if (text && *text) IO_SetLastChar(static_cast<int8_t>(text[0]));
    return true;
}
bool GV_KeyboardString(CInstance*, int, RValue* result) {
    Var_ResultString(result, IO_GetKeyboardString());
    return true;
}
bool SV_KeyboardString(CInstance*, int, RValue* value) {
    const char* text = RValue_GetCString(value);
    // When no text comes back, keyboard_string is set to the empty text instead.
    IO_SetKeyboardString(text ? text : "");
    return true;
}
bool GV_CursorSprite(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_RunValues.cursorSprite);
    return true;
}
bool SV_CursorSprite(CInstance*, int, RValue* value) {
    // Stored as the rounded number.
    g_RunValues.cursorSprite = Var_Round(Var_Number(value));
    return true;
}

// --- time -----------------------------------------------------------------------------------------

bool GV_Fps(CInstance*, int, RValue* result) {
    // Reads the fps value kept by the run loop.
    Var_ResultReal(result, g_RunLoop.fps);
    return true;
}
bool GV_FpsReal(CInstance*, int, RValue* result) {
    // The frames a second the last frame's work alone would allow, pacing wait and present left out.
    Var_ResultReal(result, static_cast<double>(g_RunLoop.fpsReal));
    return true;
}
bool GV_CurrentTime(CInstance*, int, RValue* result) {
    // Microseconds divided by 1000 give the value in milliseconds.
    Var_ResultReal(result, static_cast<double>(Timer_GetMicros() / 1000));
    return true;
}

// Each read fills its own std::tm from Date_CurrentTm. Two separate reads, such as hour then
// minute, come from two separate snapshots.
#define ZK_DATE_FIELD(Name, expr)                                            \
    bool GV_##Name(CInstance*, int, RValue* result) {                        \
        std::tm t{};                                                         \
        Date_CurrentTm(&t);                                                  \
        Var_ResultReal(result, (expr));                                      \
        return true;                                                         \
    }
// tm_year counts years since 1900 and tm_mon months from 0, which is why the year and month rows
// add those offsets; the other fields are returned as std::tm holds them.
ZK_DATE_FIELD(CurrentYear, t.tm_year + 1900)
ZK_DATE_FIELD(CurrentMonth, t.tm_mon + 1)
ZK_DATE_FIELD(CurrentDay, t.tm_mday)
ZK_DATE_FIELD(CurrentWeekday, t.tm_wday)
ZK_DATE_FIELD(CurrentHour, t.tm_hour)
ZK_DATE_FIELD(CurrentMinute, t.tm_min)
ZK_DATE_FIELD(CurrentSecond, t.tm_sec)
#undef ZK_DATE_FIELD

// --- events and errors ----------------------------------------------------------------------------

bool GV_EventType(CInstance*, int, RValue* result) {
    // These four read the event globals as they stand when the script runs.
    Var_ResultReal(result, event_type);
    return true;
}
bool GV_EventNumber(CInstance*, int, RValue* result) {
    Var_ResultReal(result, event_number);
    return true;
}
bool GV_EventObject(CInstance*, int, RValue* result) {
    Var_ResultReal(result, event_object);
    return true;
}
bool GV_EventAction(CInstance*, int, RValue* result) {
    Var_ResultReal(result, event_action);
    return true;
}
bool GV_ErrorOccurred(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_ErrorOccurred ? 1.0 : 0.0);
    return true;
}
bool SV_ErrorOccurred(CInstance*, int, RValue* value) {
    // Taken by its number for every kind, so a string or an array gives no arbitrary bits.
    g_ErrorOccurred = Var_Number(value) >= 0.5;
    return true;
}

// error_last is the error module's last error text: errors shown later replace what a script
// assigned, and an assignment replaces the text of the last error.
bool GV_ErrorLast(CInstance*, int, RValue* result) {
    Var_ResultString(result, Error_LastText());
    return true;
}
bool SV_ErrorLast(CInstance*, int, RValue* value) {
    // A value that is not a string passes null to Error_SetLastText instead of its C string.
    Error_SetLastText(RValue_Kind(value) == VALUE_STRING ? RValue_GetCString(value) : nullptr);
    return true;
}

bool GV_ApplicationSurface(CInstance*, int, RValue* result) {
    // The surface value is converted to a 32-bit integer before it becomes a real.
    Var_ResultReal(result, static_cast<int32_t>(g_RunValues.applicationSurface));
    return true;
}
bool GV_FontTexturePageSize(CInstance*, int, RValue* result) {
    Var_ResultReal(result, g_fontTexturePageSize);
    return true;
}
bool SV_FontTexturePageSize(CInstance*, int, RValue* value) {
    // Takes RValue_GetInt32 directly, with no positivity check and no Var_Round. The value holds
    // until the next Init or Release resets it.
    g_fontTexturePageSize = RValue_GetInt32(value);
    return true;
}

}  // namespace

// --- values in the instance range -----------------------------------------------------------------

bool GV_AsyncLoad(CInstance*, int, RValue* result) {
    // These getters sit outside the unnamed namespace, so they have external linkage; nothing in
    // this file registers them.
    Var_ResultReal(result, g_AsyncLoad);
    return true;
}
bool GV_EventData(CInstance*, int, RValue* result) {
    // Reads whatever Gesture_EventData returns for the current gesture event.
    Var_ResultReal(result, Gesture_EventData());
    return true;
}
bool GV_DisplayAA(CInstance*, int, RValue* result) {
    // display_aa always reads 0.
    Var_ResultReal(result, 0);
    return true;
}
bool GV_DeltaTime(CInstance*, int, RValue* result) {
    // Reads the run loop's delta time as a double.
    Var_ResultReal(result, static_cast<double>(g_RunLoop.deltaTime));
    return true;
}
bool GV_WebGLEnabled(CInstance*, int, RValue* result) {
    // Always reads 1.
    Var_ResultReal(result, 1);
    return true;
}

void Var_ResultDirectory(RValue* result, const char* folder) {
    // A null folder becomes empty text and stays empty, with no slash added.
    std::string text = folder ? folder : "";
    // A slash is added only when the text ends in neither separator. For example, "C:\\game"
    // becomes "C:\\game/", while "/tmp/" is left as it is.
    if (!text.empty() && text.back() != '/' && text.back() != '\\') text += '/';
    Var_ResultString(result, text.c_str());
}

void Variable_BuiltIn_InitGlobal() {
    // The page size is reset before any row is added, so a fresh registration also starts at 2048.
    g_fontTexturePageSize = kFontTexturePageSize;
    // Rows with a null setter get no write handler. The rows are added in this order, starting
    // with argument_relative.
    Variable_BuiltIn_Add("argument_relative", GV_ArgumentRelative, nullptr);
    Variable_BuiltIn_Add("argument", GV_Argument, SV_Argument);
    // Adds argument0 to argument15 through Variable_BuiltIn_AddArgument, between the "argument"
    // row and argument_count.
    AddArgumentRows(std::make_integer_sequence<int, kArgumentSlots>{});
    Variable_BuiltIn_Add("argument_count", GV_ArgumentCount, nullptr);
    Variable_BuiltIn_Add("debug_mode", GV_DebugMode, nullptr);
    Variable_BuiltIn_Add("pointer_invalid", GV_PointerInvalid, nullptr);
    Variable_BuiltIn_Add("pointer_null", GV_PointerNull, nullptr);
    Variable_BuiltIn_Add("undefined", GV_Undefined, nullptr);
    Variable_BuiltIn_Add("room", GV_Room, SV_Room);
    Variable_BuiltIn_Add("room_first", GV_RoomFirst, nullptr);
    Variable_BuiltIn_Add("room_last", GV_RoomLast, nullptr);
    Variable_BuiltIn_Add("transition_kind", GV_TransitionKind, SV_TransitionKind);
    // transition_steps has no state: it reads 0 and drops writes.
    Variable_BuiltIn_Add("transition_steps", GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("score", GV_Score, SV_Score);
    Variable_BuiltIn_Add("lives", GV_Lives, SV_Lives);
    Variable_BuiltIn_Add("health", GV_Health, SV_Health);
    Variable_BuiltIn_Add("game_id", GV_GameId, nullptr);
    Variable_BuiltIn_Add("game_guid", GV_GameGuid, nullptr);
    Variable_BuiltIn_Add("game_display_name", GV_GameDisplayName, nullptr);
    Variable_BuiltIn_Add("game_project_name", GV_GameName, nullptr);
    Variable_BuiltIn_Add("game_save_id", GV_GameSaveId, nullptr);
    Variable_BuiltIn_Add("working_directory", GV_WorkingDirectory, nullptr);
    Variable_BuiltIn_Add("temp_directory", GV_TempDirectory, nullptr);
    Variable_BuiltIn_Add("program_directory", GV_ProgramDirectory, nullptr);
    Variable_BuiltIn_Add("instance_count", GV_InstanceCount, nullptr);
    Variable_BuiltIn_Add("instance_id", GV_InstanceId, nullptr);
    Variable_BuiltIn_Add("room_width", GV_RoomWidth, SV_RoomWidth);
    Variable_BuiltIn_Add("room_height", GV_RoomHeight, SV_RoomHeight);
    Variable_BuiltIn_Add("room_caption", GV_RoomCaption, SV_RoomCaption);
    Variable_BuiltIn_Add("room_speed", GV_RoomSpeed, SV_RoomSpeed);
    Variable_BuiltIn_Add("room_persistent", GV_RoomPersistent, SV_RoomPersistent);
    // These background colour rows, in both spellings, are fixed at 0 and drop writes.
    Variable_BuiltIn_Add("background_color", GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("background_showcolor", GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("background_colour", GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("background_showcolour", GV_Zero, SV_Ignored);
    // Each name in the list gets GV_Zero and SV_Ignored.
    for (const char* name : {"background_visible", "background_foreground"}) Variable_BuiltIn_Add(name, GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("background_index", GV_BackgroundIndex, SV_BackgroundIndex);
    Variable_BuiltIn_Add("background_x", GV_BackgroundX, SV_BackgroundX);
    Variable_BuiltIn_Add("background_y", GV_BackgroundY, SV_BackgroundY);
    // background_width reads 0 and has no setter, unlike the other zero rows, which take
    // SV_Ignored.
    Variable_BuiltIn_Add("background_width", GV_Zero, nullptr);
    Variable_BuiltIn_Add("background_height", GV_BackgroundHeight, nullptr);
    // All nine names, including view_enabled, read 0 and drop writes.
    for (const char* name : {"background_htiled", "background_vtiled", "background_xscale", "background_yscale",
                             "background_hspeed", "background_vspeed", "background_blend", "background_alpha",
                             "view_enabled"})
        Variable_BuiltIn_Add(name, GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("view_current", GV_ViewCurrent, nullptr);
    Variable_BuiltIn_Add("view_visible", GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("view_xview", GV_ViewXView, SV_ViewXView);
    Variable_BuiltIn_Add("view_yview", GV_ViewYView, SV_ViewYView);
    Variable_BuiltIn_Add("view_wview", GV_ViewWView, SV_ViewWView);
    Variable_BuiltIn_Add("view_hview", GV_ViewHView, SV_ViewHView);
    // The view port, angle, border and speed rows are all fixed at 0 with ignored writes.
    for (const char* name : {"view_xport",
                             "view_yport", "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder",
                             "view_hspeed", "view_vspeed"})
        Variable_BuiltIn_Add(name, GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("view_object", GV_ViewObject, SV_ViewObject);
    // view_surface_id and view_camera are likewise fixed at 0.
    for (const char* name : {"view_surface_id", "view_camera"}) Variable_BuiltIn_Add(name, GV_Zero, SV_Ignored);
    Variable_BuiltIn_Add("mouse_x", GV_MouseX, nullptr);
    Variable_BuiltIn_Add("mouse_y", GV_MouseY, nullptr);
    Variable_BuiltIn_Add("mouse_button", GV_MouseButton, SV_MouseButton);
    Variable_BuiltIn_Add("mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton);
    Variable_BuiltIn_Add("keyboard_key", GV_KeyboardKey, SV_KeyboardKey);
    Variable_BuiltIn_Add("keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey);
    Variable_BuiltIn_Add("keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar);
    Variable_BuiltIn_Add("keyboard_string", GV_KeyboardString, SV_KeyboardString);
    Variable_BuiltIn_Add("cursor_sprite", GV_CursorSprite, SV_CursorSprite);
    Variable_BuiltIn_Add("show_score", GV_ShowScore, SV_ShowScore);
    Variable_BuiltIn_Add("show_lives", GV_ShowLives, SV_ShowLives);
    Variable_BuiltIn_Add("show_health", GV_ShowHealth, SV_ShowHealth);
    Variable_BuiltIn_Add("caption_score", GV_CaptionScore, SV_CaptionScore);
    Variable_BuiltIn_Add("caption_lives", GV_CaptionLives, SV_CaptionLives);
    Variable_BuiltIn_Add("caption_health", GV_CaptionHealth, SV_CaptionHealth);
    Variable_BuiltIn_Add("fps", GV_Fps, nullptr);
    Variable_BuiltIn_Add("fps_real", GV_FpsReal, nullptr);
    Variable_BuiltIn_Add("current_time", GV_CurrentTime, nullptr);
    Variable_BuiltIn_Add("current_year", GV_CurrentYear, nullptr);
    Variable_BuiltIn_Add("current_month", GV_CurrentMonth, nullptr);
    Variable_BuiltIn_Add("current_day", GV_CurrentDay, nullptr);
    Variable_BuiltIn_Add("current_weekday", GV_CurrentWeekday, nullptr);
    Variable_BuiltIn_Add("current_hour", GV_CurrentHour, nullptr);
    Variable_BuiltIn_Add("current_minute", GV_CurrentMinute, nullptr);
    Variable_BuiltIn_Add("current_second", GV_CurrentSecond, nullptr);
    Variable_BuiltIn_Add("event_type", GV_EventType, nullptr);
    Variable_BuiltIn_Add("event_number", GV_EventNumber, nullptr);
    Variable_BuiltIn_Add("event_object", GV_EventObject, nullptr);
    Variable_BuiltIn_Add("event_action", GV_EventAction, nullptr);
    // secure_mode always reads 0 and has no setter.
    Variable_BuiltIn_Add("secure_mode", GV_Zero, nullptr);
    Variable_BuiltIn_Add("error_occurred", GV_ErrorOccurred, SV_ErrorOccurred);
    Variable_BuiltIn_Add("error_last", GV_ErrorLast, SV_ErrorLast);
    Variable_BuiltIn_Add("application_surface", GV_ApplicationSurface, nullptr);
    Variable_BuiltIn_Add("font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize);
    // Platform rows are added after every row above.
    Variable_BuiltIn_InitPlatform();
}

// Release only resets the font page size; the table itself is emptied by Variable_BuiltIn_FreeAll
// in Init.
void Variable_BuiltIn_ReleaseGlobal() { g_fontTexturePageSize = kFontTexturePageSize; }

void Variable_BuiltIn_Init() {
    // The table is emptied and the page size reset before anything is registered, so calling Init
    // again does not add duplicate rows.
    Variable_BuiltIn_FreeAll();
    Variable_BuiltIn_ReleaseGlobal();
    // Instance rows go in first, and the current count becomes the first global id. For example,
    // if the instance pass leaves N rows, "argument_relative" gets id N. Registering the global
    // rows before this point would move every global id.
    Variable_BuiltIn_InitInstance();
    Variable_BuiltIn_SetFirstGlobalId(Variable_BuiltIn_Count());
    Variable_BuiltIn_InitGlobal();
}
