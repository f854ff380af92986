// The platform family: what a game asks of the device and the operating system, and the names of
// services that exist only on other platforms, which answer fixed values here.
#include "Function/Zeko_Functions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Function/Zeko_Achievements.h"
#include "Debug/InputQuery.h"
#include "Host/Process/HostProcess.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "IO/IO_Main.h"
#include "IO/IO_ScriptFiles.h"
#include "IO/IO_VirtualButtons.h"
#include "Code/Code_Result.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Functions.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Main.h"
#include "Services/Options.h"
#include "Support/Host/Support_System.h"
#include "Support/Support_Base64.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Md5.h"
#include "Support/Support_Sha1.h"
#include "Support/Support_Text.h"
#include "Support/Support_Timer.h"
#include "javascript/JS_Main.h"
#include "Services/Process.h"

namespace {

// Pause flags: set by the window, turned into one paused frame by the frame step.
bool g_pauseRegistered = false;
// Becomes true at the frame step after a registration and false again at the next step that finds
// no new one; a registration before every step keeps it true. F_OsIsPaused and Platform_IsPaused
// read it.
bool g_paused = false;

// The text goes in as a "%s" argument, so a '%' in it is printed as it stands; nothing is written
// while dbg_csol is null.
void Debug(const char* text) {
    if (dbg_csol) dbg_csol->Output("%s", text);
}
void SetText(RValue& result, const char* text) { RValue_SetString(&result, text); }

// Fixed answers of services this platform does not have.
ZK_BUILTIN(F_Undefined) {}
// These fixed answers read no arguments and set their value whatever was passed.
ZK_BUILTIN(F_Zero) { Function_SetReal(result, 0); }
ZK_BUILTIN(F_One) { Function_SetReal(result, 1); }
ZK_BUILTIN(F_MinusOne) { Function_SetReal(result, -1); }
ZK_BUILTIN(F_EmptyText) { SetText(result, ""); }
// Stubs that read their arguments, so a wrong kind is still reported.
ZK_BUILTIN(F_ReadString) { ZKGetString(args, 0); }
// The values read are thrown away; only the getters' own checks of each argument take effect.
ZK_BUILTIN(F_ReadTwoStrings) {
    ZKGetString(args, 0);
    ZKGetString(args, 1);
}
// Reads arguments 0 to 2 in order and keeps none of them.
ZK_BUILTIN(F_ReadThreeStrings) {
    for (int i = 0; i < 3; ++i) ZKGetString(args, i);
}
// Reads arguments 0 to 3 in order and keeps none of them.
ZK_BUILTIN(F_ReadFourStrings) {
    for (int i = 0; i < 4; ++i) ZKGetString(args, i);
}
// Reads arguments 0 to 2 as integers and keeps none of them, so only the getters' checks take
// effect.
ZK_BUILTIN(F_ReadThreeInts) {
    for (int i = 0; i < 3; ++i) ZKGetInt32(args, i);
}
// The flag is read for its check only; it changes nothing.
ZK_BUILTIN(F_ReadBool) { ZKGetBool(args, 0); }
// Reads the second argument before the first; both values are dropped.
ZK_BUILTIN(F_EnableAds) {
    ZKGetInt32(args, 1);
    ZKGetInt32(args, 0);
}

// Advertising slots are 0 to 4.
bool AdSlotOk(const RValue* args, int index) {
    // The slot is read as a 32-bit integer before the range test.
    const int slot = ZKGetInt32(args, index);
    // Both ends are inclusive: slot 4 passes, while 5 or -1 gives the report and false.
    if (slot >= 0 && slot <= 4) return true;
    Error_Report("Illegal advertising slot number", false);
    return false;
}
// Only the slot check runs; nothing is disabled.
ZK_BUILTIN(F_AdsDisable) { AdSlotOk(args, 0); }
// The result is 0 whether or not the slot passed, because it is set after the check in every case.
ZK_BUILTIN(F_AdsDisplaySize) {
    AdSlotOk(args, 0);
    Function_SetReal(result, 0);
}
// The slot is the third argument; a bad slot returns before the first two are read.
ZK_BUILTIN(F_AdsMove) {
    if (!AdSlotOk(args, 2)) return;
    ZKGetInt32(args, 1);
    ZKGetInt32(args, 0);
}

// The third argument is read only when exactly three are passed; the first two are then read as
// strings in order.
void F_AddLeaderboard(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc == 3) ZKGetInt32(args, 2);
    ZKGetString(args, 0);
    ZKGetString(args, 1);
}
// Reads a string and an integer and keeps neither; the result is left as it came.
ZK_BUILTIN(F_SendResult) {
    ZKGetString(args, 0);
    ZKGetInt32(args, 1);
}

// The status is always the fixed text "IDLE".
ZK_BUILTIN(F_FacebookStatus) { SetText(result, "IDLE"); }
// Both integers are read for their checks; the answer is always 0.
ZK_BUILTIN(F_FacebookLogin) {
    ZKGetInt32(args, 0);
    ZKGetInt32(args, 1);
    Function_SetReal(result, 0);
}
// Reads two integers, then two strings, in argument order; the answer is always 0.
ZK_BUILTIN(F_FacebookGraphRequest) {
    ZKGetInt32(args, 0);
    ZKGetInt32(args, 1);
    ZKGetString(args, 2);
    ZKGetString(args, 3);
    Function_SetReal(result, 0);
}
// Reads two integers and a string; the answer is always 0.
ZK_BUILTIN(F_FacebookDialog) {
    ZKGetInt32(args, 0);
    ZKGetInt32(args, 1);
    ZKGetString(args, 2);
    Function_SetReal(result, 0);
}
// All seven arguments must read as strings; the answer is always 0.
ZK_BUILTIN(F_FacebookPostMessage) {
    for (int i = 0; i < 7; ++i) ZKGetString(args, i);
    Function_SetReal(result, 0);
}
// The first argument is an integer and the next four are strings; the answer is always 0.
ZK_BUILTIN(F_FacebookSendInvite) {
    ZKGetInt32(args, 0);
    for (int i = 1; i < 5; ++i) ZKGetString(args, i);
    Function_SetReal(result, 0);
}

// The shared line printed whenever a call to this group passes its check.
constexpr char kWinPhoneLine[] = "Windows Phone functionality not supported on this platform\n";

// The tile setters take one string; anything else gets the usage line.
void WinPhoneOneString(RValue& result, int argc, RValue* args, const char* usage) {
    // The good-call line is printed only for exactly one string argument; any other count or kind
    // prints the usage text instead. The result is 0 either way.
    Debug(argc == 1 && RValue_Kind(&args[0]) == VALUE_STRING ? kWinPhoneLine : usage);
    Function_SetReal(result, 0);
}
// Each use defines one tile setter whose usage message joins the given call text between
// "incorrect arguments to " and a newline at compile time.
#define ZK_WINPHONE_TILE(fn, usage)                                                   \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {         \
        WinPhoneOneString(result, argc, args, "incorrect arguments to " usage "\n");  \
    }
// Every setter below prints through WinPhoneOneString and answers 0.
ZK_WINPHONE_TILE(F_TileTitle, "winphone_tile_title( title )")
ZK_WINPHONE_TILE(F_TileBackTitle, "winphone_tile_back_title( title )")
ZK_WINPHONE_TILE(F_TileBackContent, "winphone_tile_back_content( content )")
ZK_WINPHONE_TILE(F_TileBackContentWide, "winphone_tile_back_content_wide( content )")
ZK_WINPHONE_TILE(F_TileFrontImage, "winphone_tile_front_image( filename )")
ZK_WINPHONE_TILE(F_TileFrontImageSmall, "winphone_tile_front_image_small( filename )")
ZK_WINPHONE_TILE(F_TileFrontImageWide, "winphone_tile_front_image_wide( filename )")
ZK_WINPHONE_TILE(F_TileBackImage, "winphone_tile_back_image( filename )")
ZK_WINPHONE_TILE(F_TileBackImageWide, "winphone_tile_back_image_wide( filename )")
ZK_WINPHONE_TILE(F_TileIconImage, "winphone_tile_icon_image( filename )")
ZK_WINPHONE_TILE(F_TileSmallIconImage, "winphone_tile_small_icon_image( filename )")
ZK_WINPHONE_TILE(F_TileSmallBackgroundImage, "winphone_tile_small_background_image( filename )")
#undef ZK_WINPHONE_TILE
ZK_BUILTIN(F_TileNotSupported) { Debug(kWinPhoneLine); }
// Prints the shared line whatever the arguments are, then answers 0.
ZK_BUILTIN(F_TileWideContent) {
    Debug(kWinPhoneLine);
    Function_SetReal(result, 0);
}
// One to nine arguments pass when the first is a string; the later ones are not checked.
void F_TileCycleImages(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // For example, three strings pass, ten strings fail on the count, and a number first fails on
    // the kind.
    if (argc >= 1 && argc <= 9 && RValue_Kind(&args[0]) == VALUE_STRING) {
        Debug(kWinPhoneLine);
    } else {
        // A failed check gives both the usage line and an error report, unlike the single-string
        // setters, which only print.
        Debug("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
        Error_Report("Illegal argument count", false);
    }
    // The answer is 0 on both paths.
    Function_SetReal(result, 0);
}

// Every name from kWin8Names leads here, so the same line and 0 come back whatever the call.
ZK_BUILTIN(F_Win8) {
    Debug("Windows8 functionality not supported\n");
    Function_SetReal(result, 0);
}
// Prints the line and answers 0; the notification arguments are not read.
ZK_BUILTIN(F_PushLocalNotification) {
    Debug("Push notification functionality not supported on this platform\n");
    Function_SetReal(result, 0);
}

// URL opening: the desktop's opener gets the URL as its one argument, never a command text.
bool HasPrefixNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
    return true;
}

// Returns 0 when the launch started and 1 when it failed, as OpenURL does; every check failure
// leaves 0.
void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first so that each early return still leaves a number.
    Function_SetReal(result, 0);
    // Takes exactly one argument; F_UrlOpenLonger passes 1 whenever it was given any.
    if (argc != 1) return Error_Report("Illegal argument count", false);
    if (RValue_Kind(&args[0]) != VALUE_STRING) return Error_Report("Illegal argument type", false);
    // Everything below reads url as a NUL-terminated text.
    const char* url = RValue_GetCString(&args[0]);
    // The first ':' decides whether the text is a scheme URL or a file name.
    const char* colon = std::strchr(url, ':');
    // No colon, or a colon as the second character (as in "C:file"), means a file name. It is
    // looked up in the save area first and then among the game's files.
    if (colon == nullptr || colon == url + 1) {
        // The resolved path is written here.
        char path[1024];
        // The save area is tried before the game's files; each resolve runs only when its exists
        // check succeeded.
        const bool found = (LoadSave_SaveFileExists(url) && LoadSave_ResolveSavePath(path, sizeof path, url)) ||
                           (LoadSave_BundleFileExists(url) && LoadSave_ResolveBundlePath(path, sizeof path, url));
        // A name in neither place gets the report, and the result stays 0.
        if (!LoadSave_SaveFileExists(url) && !LoadSave_BundleFileExists(url))
            return Error_Report("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                                "saved or included file.",
                                false);
        // The leading '/' is dropped because "file:/" already ends in one. For example,
        // "/home/u/a.txt" becomes "file:/home/u/a.txt".
        if (found && path[0])
            return Function_SetReal(result, OpenURL((std::string("file:/") + (path[0] == '/' ? path + 1 : path)).c_str()));
    }
    // Only a resolved file name may reach OpenURL with a file URI. A url the caller writes as
    // "file:/..." in any case is refused here.
    if (HasPrefixNoCase(url, "file:/")) return Error_Report("file URI protocol not support.", false);
    // OpenURL returns 0 when the launch started and 1 when it did not.
    Function_SetReal(result, OpenURL(url));
}
// The target and post data of the longer forms are not used.
void F_UrlOpenLonger(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The extra arguments are never passed on. Any count above zero becomes 1, so only args[0] is
    // used, while zero stays zero and gets the count report.
    F_UrlOpen(result, self, other, argc > 0 ? 1 : argc, args);
}
// A fixed host name, whatever argument is given.
ZK_BUILTIN(F_UrlGetDomain) { SetText(result, "localhost"); }

// Virtual keys: handles are slot index + 1.
ZK_BUILTIN(F_VirtualKeyAdd) {
    // Each value gets its own statement so the getters run in argument order, since the order in
    // which C++ evaluates function arguments is unspecified.
    const int x = ZKGetInt32(args, 0), y = ZKGetInt32(args, 1);
    const int width = ZKGetInt32(args, 2), height = ZKGetInt32(args, 3);
    // The fifth argument is read last and passed on to IO_VirtualKeyAdd unchanged; the returned
    // handle is the result.
    Function_SetReal(result, IO_VirtualKeyAdd(x, y, width, height, ZKGetInt32(args, 4)));
}
// The change routine returns false for a handle it does not hold, and that gives the report.
void VirtualKeyChange(bool (*change)(int), const RValue* args) {
    if (!change(ZKGetInt32(args, 0))) Error_Report("Illegal virtual key handle", false);
}
// Each of these three passes its own IO routine to the shared handle check.
ZK_BUILTIN(F_VirtualKeyDelete) { VirtualKeyChange(IO_VirtualKeyDelete, args); }
ZK_BUILTIN(F_VirtualKeyShow) { VirtualKeyChange(IO_VirtualKeyShow, args); }
ZK_BUILTIN(F_VirtualKeyHide) { VirtualKeyChange(IO_VirtualKeyHide, args); }

// Device pointers.
ZK_BUILTIN(F_DeviceMouseCheckButton) {
    // The device is read in its own statement so that it is read before the button.
    const int device = ZKGetInt32(args, 0);
    // The three button checks differ only in the state they ask about: held, pressed or released.
    Function_SetReal(result, IO_DeviceMouseCheckButton(device, ZKGetInt32(args, 1), IO_HELD));
}
// Same as the held check, but asks whether the button was pressed.
ZK_BUILTIN(F_DeviceMouseCheckButtonPressed) {
    const int device = ZKGetInt32(args, 0);
    Function_SetReal(result, IO_DeviceMouseCheckButton(device, ZKGetInt32(args, 1), IO_PRESSED));
}
// Same as the held check, but asks whether the button was released.
ZK_BUILTIN(F_DeviceMouseCheckButtonReleased) {
    const int device = ZKGetInt32(args, 0);
    Function_SetReal(result, IO_DeviceMouseCheckButton(device, ZKGetInt32(args, 1), IO_RELEASED));
}
// The device's pointer position, mapped into room coordinates by the window code.
ZK_BUILTIN(F_DeviceMouseX) { Function_SetReal(result, GR_Window_MouseToRoomX(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_DeviceMouseY) { Function_SetReal(result, GR_Window_MouseToRoomY(ZKGetInt32(args, 0))); }
// The raw values are the device's unmapped pointer coordinates.
ZK_BUILTIN(F_DeviceMouseRawXBuiltin) { Function_SetReal(result, F_DeviceMouseRawX(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_DeviceMouseRawYBuiltin) { Function_SetReal(result, F_DeviceMouseRawY(ZKGetInt32(args, 0))); }
// The device's window position in GUI units, rounded down; undefined for a device outside 0-9.
void DeviceMouseToGui(RValue& result, const RValue* args, bool wantY) {
    // A device index outside 0 to kIOMouseDevices - 1 returns at once and leaves the result
    // untouched.
    const int device = ZKGetInt32(args, 0);
    if (device < 0 || device >= kIOMouseDevices) return;
    float gx, gy;
    // Both raw coordinates are converted even when only one is wanted.
    Display_WindowToGui(static_cast<float>(F_DeviceMouseRawX(device)), static_cast<float>(F_DeviceMouseRawY(device)),
                        &gx, &gy);
    // Rounds toward minus infinity, so 12.7 gives 12 and -0.5 gives -1.
    Function_SetReal(result, std::floor(wantY ? gy : gx));
}
ZK_BUILTIN(F_DeviceMouseXToGui) { DeviceMouseToGui(result, args, false); }
ZK_BUILTIN(F_DeviceMouseYToGui) { DeviceMouseToGui(result, args, true); }

// The GUI layer's size.
ZK_BUILTIN(F_DisplaySetGuiSize) {
    // The width is read in its own statement so that it is read before the height.
    const int32_t width = ZKGetInt32(args, 0);
    GR_GUI_SetSize(width, ZKGetInt32(args, 1));
    Function_SetReal(result, 0);
}
// A size that is not set follows the window's client area.
ZK_BUILTIN(F_DisplayGetGuiWidth) {
    // A negative stored width counts as unset and gives the client width. For example, with -1
    // stored in an 800-wide window the answer is 800.
    Function_SetReal(result, g_GUIDisplay.width < 0 ? GR_Window_GetClientWidth() : g_GUIDisplay.width);
}
// Follows the same rule as the width, using the client height.
ZK_BUILTIN(F_DisplayGetGuiHeight) {
    Function_SetReal(result, g_GUIDisplay.height < 0 ? GR_Window_GetClientHeight() : g_GUIDisplay.height);
}
// Up to four values are read as reals and turned into floats; more than four arguments are
// ignored.
void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    float values[4];
    // GR_GUI_SetMaximise is told how many entries were filled, so only values[0] to
    // values[given-1] hold arguments.
    const int given = argc < 4 ? argc : 4;
    for (int i = 0; i < given; ++i) values[i] = static_cast<float>(ZKGetReal(args, i));
    GR_GUI_SetMaximise(given, values);
}

// Operating system and runner.
ZK_BUILTIN(F_GetTimer) { Function_SetReal(result, static_cast<double>(Timer_GetMicros())); }
// A null config name is answered with the empty text.
ZK_BUILTIN(F_GetConfig) { SetText(result, g_General.configName ? g_General.configName : ""); }
// Sets the language text from OS_GetLanguage as the result.
ZK_BUILTIN(F_OsGetLanguage) { SetText(result, OS_GetLanguage()); }
// The region text from OS_GetRegion is released with MM_Free as soon as it has been set as the
// result.
ZK_BUILTIN(F_OsGetRegion) {
    char* region = OS_GetRegion();
    SetText(result, region);
    MM_Free(region);
}
// The truth value becomes 1 or 0.
ZK_BUILTIN(F_OsIsNetworkConnected) { Function_SetReal(result, OS_IsNetworkConnected() ? 1 : 0); }
// The DPI values are passed on as OS_ and Display_ report them.
ZK_BUILTIN(F_DisplayGetDpiX) { Function_SetReal(result, Display_GetDpiX()); }
ZK_BUILTIN(F_DisplayGetDpiY) { Function_SetReal(result, Display_GetDpiY()); }
// Focus becomes 1 or 0.
ZK_BUILTIN(F_WindowHasFocus) { Function_SetReal(result, Window_HasFocus() ? 1 : 0); }
// Reflects the flag that Platform_PauseEventStep maintains, so it is 1 for the step after a pause
// registration.
ZK_BUILTIN(F_OsIsPaused) { Function_SetReal(result, g_paused ? 1 : 0); }
// Reads the orientation for its check only.
ZK_BUILTIN(F_OsLockOrientation) {
    ZKGetInt32(args, 0);   // the orientation cannot be locked here
    Function_SetReal(result, 0);
}
// The first argument is the event name, followed by (string, number) pairs. The loop stops before
// an unpaired last argument, so with four arguments it checks the pair 1-2 and leaves 3 unchecked.
void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ZKGetString(args, 0);
    for (int i = 1; i + 1 < argc; i += 2) {
        const uint32_t value = RValue_Kind(&args[i + 1]);
        if (RValue_Kind(&args[i]) != VALUE_STRING ||
            (value != VALUE_REAL && value != VALUE_INT32 && value != VALUE_INT64 && value != VALUE_BOOL)) {
            // The first bad pair shows the error and stops; nothing is sent in any case.
            Error_Show("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// Base64 and digests of texts.
ZK_BUILTIN(F_Base64Encode) {
    // A missing string is treated as the empty text.
    ZKStringArg text = ZKGetString(args, 0);
    const char* t = text ? text.c_str() : "";
    // The buffer is sized by Base64_EncodedSize for the text's byte length.
    std::string out(Base64_EncodedSize(std::strlen(t)), '\0');
    Base64_Encode(t, std::strlen(t), out.data());
    // Setting from c_str stops at the first zero byte, so any unused tail of the buffer is left
    // out.
    SetText(result, out.c_str());
}
// A missing string decodes as the empty text.
ZK_BUILTIN(F_Base64Decode) {
    ZKStringArg text = ZKGetString(args, 0);
    const char* t = text ? text.c_str() : "";
    // Room for three bytes per four characters, plus four spare. For example, an 8-character input
    // gets 10 bytes.
    std::vector<uint8_t> out(std::strlen(t) * 3 / 4 + 4, 0);
    Base64_Decode(t, out.size(), out.data(), true);
    // The last byte is forced to zero so the buffer always ends in a terminator.
    out.back() = 0;
    // The bytes up to the first zero byte.
    SetText(result, reinterpret_cast<const char*>(out.data()));
}

// The text's characters as 16-bit units, low byte first.
std::vector<uint8_t> Utf16Bytes(const char* text) {
    // Two bytes are pushed for each decoded character.
    std::vector<uint8_t> bytes;
    // The loop has no increment of its own; it relies on UTF8_DecodeChar to move p past each
    // character.
    for (const char* p = text; *p;) {
        const uint16_t c = UTF8_DecodeChar(p);
        // Low byte first, so 'A' becomes 0x41, 0x00.
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}
// Hashes the bytes in one update and sets the digest as lowercase or uppercase hex, as MD5_ToHex
// writes it.
void SetMd5(RValue& result, const void* data, size_t size) {
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data, size);
    MD5_Final(&ctx);
    // 32 hex digits plus the terminator.
    char hex[33];
    MD5_ToHex(ctx.digest, hex);
    SetText(result, hex);
}
// Same pattern as SetMd5, using the SHA-1 routines.
void SetSha1(RValue& result, const void* data, size_t size) {
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, data, size);
    SHA1_Result(&ctx);
    // 40 hex digits plus the terminator.
    char hex[41];
    SHA1_ToHex(&ctx, hex);
    SetText(result, hex);
}
// Hashes the UTF-8 bytes without the terminator, so "" gives the digest of zero bytes.
ZK_BUILTIN(F_Md5StringUtf8) {
    ZKStringArg text = ZKGetString(args, 0);
    const char* t = text ? text.c_str() : "";
    SetMd5(result, t, std::strlen(t));
}
// Hashes the 16-bit form from Utf16Bytes, so "A" is hashed as the two bytes 0x41 0x00.
ZK_BUILTIN(F_Md5StringUnicode) {
    ZKStringArg text = ZKGetString(args, 0);
    const std::vector<uint8_t> bytes = Utf16Bytes(text ? text.c_str() : "");
    SetMd5(result, bytes.data(), bytes.size());
}
// Same as the MD5 UTF-8 form, using SHA-1.
ZK_BUILTIN(F_Sha1StringUtf8) {
    ZKStringArg text = ZKGetString(args, 0);
    const char* t = text ? text.c_str() : "";
    SetSha1(result, t, std::strlen(t));
}
// Same as the MD5 16-bit form, using SHA-1.
ZK_BUILTIN(F_Sha1StringUnicode) {
    ZKStringArg text = ZKGetString(args, 0);
    const std::vector<uint8_t> bytes = Utf16Bytes(text ? text.c_str() : "");
    SetSha1(result, bytes.data(), bytes.size());
}

// The name's file in the save area, else in the game folder, opened for reading beneath the folder it
// lies in (a link leading out of it is not followed); -1 when neither holds a file of that name. The
// check and the read share one handle, so the path cannot be swapped for a link between them.
int OpenFoundFile(const char* name) {
    // An empty path means the name was found in neither place.
    const std::string path = ScriptFile_FoundPath(name);
    // O_NONBLOCK keeps the open from waiting on a special file, such as a pipe with no writer,
    // before the type test below rejects it.
    const int fd = path.empty() ? -1 : LoadSave_OpenResolved(path.c_str(), O_RDONLY | O_NONBLOCK);
    struct stat st;
    // The test is made on the open handle: only a regular file is kept, so directories and devices
    // fail.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    // A handle that failed the test is closed before returning -1.
    if (fd >= 0) close(fd);
    return -1;
}

// File digests: the file in the save area, else in the game folder, read in 2,048-byte chunks; the
// empty text when it is in neither place or cannot be read.
template <class Update>
bool DigestFile(const char* name, Update update) {
    // The handle from OpenFoundFile is owned here and closed before returning.
    const int fd = OpenFoundFile(name);
    if (fd < 0) return false;
    unsigned char chunk[2048];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) update(chunk, static_cast<size_t>(n));
    close(fd);
    // read returns 0 only at end of file; a failed read leaves -1, so the caller gets false
    // instead of a digest of part of the file.
    return n == 0;
}
// A missing name, a file that is not found or a failed read all give the empty text, not a digest.
ZK_BUILTIN(F_Md5File) {
    ZKStringArg name = ZKGetString(args, 0);
    MD5Context ctx;
    MD5_Init(&ctx);
    // The lambda feeds each chunk to the same context that was started above.
    if (!name || !DigestFile(name.c_str(), [&](const void* p, size_t n) { MD5_Update(&ctx, p, n); }))
        return SetText(result, "");
    // The digest is finished only after the whole file has been read.
    MD5_Final(&ctx);
    char hex[33];
    // The hex text takes 32 digits and a terminator.
    MD5_ToHex(ctx.digest, hex);
    SetText(result, hex);
}
// Follows the same steps as F_Md5File, using SHA-1.
ZK_BUILTIN(F_Sha1File) {
    ZKStringArg name = ZKGetString(args, 0);
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    if (!name || !DigestFile(name.c_str(), [&](const void* p, size_t n) { SHA1_Input(&ctx, p, n); }))
        return SetText(result, "");
    // The SHA-1 result is formed only after the whole file has been read.
    SHA1_Result(&ctx);
    char hex[41];
    SHA1_ToHex(&ctx, hex);
    SetText(result, hex);
}

// Sets the number OS_GetInfo returns as the result.
ZK_BUILTIN(F_OsGetInfo) { Function_SetReal(result, OS_GetInfo()); }

// The application surface's switches.
ZK_BUILTIN(F_AppSurfaceDrawEnable) { g_GRAppSurface.drawnAutomatically = ZKGetReal(args, 0) > 0.5; }
// Values above 0.5 count as true, so 0.5 itself is false and 1 is true.
ZK_BUILTIN(F_AppSurfaceEnable) { GR_AppSurface_SetEnabled(ZKGetReal(args, 0) > 0.5); }
// The enabled state becomes 1 or 0.
ZK_BUILTIN(F_AppSurfaceIsEnabled) { Function_SetReal(result, g_GRAppSurface.enabled ? 1 : 0); }
// The rectangle starts at zeros, so any side that GR_Window_GetAppSurfaceRect does not set stays
// 0.
ZK_BUILTIN(F_ApplicationGetPosition) {
    int left = 0, top = 0, right = 0, bottom = 0;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // The answer is the four numbers in the order left, top, right, bottom.
    Function_SetNumbers(result, {double(left), double(top), double(right), double(bottom)});
}

// Achievements: posts are checked, then dropped while no service is available (always, here).
bool PostArgsOk(int argc, const RValue* args) {
    // Exactly two arguments: a string name and a number or bool value.
    if (argc != 2) {
        Error_Report("Illegal argument count", false);
        return false;
    }
    // The value may be a real, a 32- or 64-bit integer, or a bool; any other kind fails.
    const uint32_t value = RValue_Kind(&args[1]);
    if (RValue_Kind(&args[0]) != VALUE_STRING ||
        (value != VALUE_REAL && value != VALUE_INT32 && value != VALUE_INT64 && value != VALUE_BOOL)) {
        Error_Report("Illegal argument type", false);
        return false;
    }
    return true;
}
// The answer is always 0. The value is read only when the checks pass and Achievement_Enabled is
// true.
void F_AchievementPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, 0);
    if (PostArgsOk(argc, args) && Achievement_Enabled()) ZKGetFloat(args, 1);
}
// Same as F_AchievementPost, but the value is read as an integer.
void F_AchievementPostScore(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, 0);
    if (PostArgsOk(argc, args) && Achievement_Enabled()) ZKGetInt32(args, 1);
}
// Availability becomes 1 or 0.
ZK_BUILTIN(F_AchievementAvailable) { Function_SetReal(result, Achievement_Enabled() ? 1 : 0); }
// The trace line is printed only while dbg_output_csol is set; the name is read and the answer is
// 0.
ZK_BUILTIN(F_AchievementEvent) {
    if (dbg_output_csol) dbg_output_csol->Output("Calling F_Zeko_AchievementEvent\n");
    ZKGetString(args, 0);
    Function_SetReal(result, 0);
}
// Reads three arguments even though the table registers achievement_show with two.
ZK_BUILTIN(F_AchievementShow) {
    ZKGetInt32(args, 0);
    ZKGetString(args, 1);
    ZKGetInt32(args, 2);
}
// Reads three integers, then a string; the answer is always 0.
ZK_BUILTIN(F_AchievementLoadLeaderboard) {
    for (int i = 0; i < 3; ++i) ZKGetInt32(args, i);
    ZKGetString(args, 3);
    Function_SetReal(result, 0);
}
// Reads a string and answers 0.
ZK_BUILTIN(F_ReadStringZero) {
    ZKGetString(args, 0);
    Function_SetReal(result, 0);
}
// Reads three strings, then two integers; the answer is always 0.
ZK_BUILTIN(F_AchievementSendChallenge) {
    for (int i = 0; i < 3; ++i) ZKGetString(args, i);
    ZKGetInt32(args, 3);
    ZKGetInt32(args, 4);
    Function_SetReal(result, 0);
}
// Reads the third argument before the first and keeps neither.
ZK_BUILTIN(F_AchievementChallengeNotifications) {
    ZKGetInt32(args, 2);
    ZKGetInt32(args, 0);
}

// Cloud files: the result is the id the next request will get; no request is made.
bool CloudArgsOk(int argc, const RValue* args) {
    // Needs exactly two arguments, or the count report is given and false returned.
    if (argc != 2) {
        Error_Report("Illegal argument count", false);
        return false;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING && RValue_Kind(&args[1]) != VALUE_STRING) {
        Error_Report("Illegal argument type", false);
        return false;
    }
    return true;
}
// The answer starts at 0 and stays 0 when a check or the open fails.
void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, 0);
    if (!CloudArgsOk(argc, args)) return;
    // A missing name is looked up as the empty text.
    ZKStringArg name = ZKGetString(args, 0);
    const char* n = name ? name.c_str() : "";
    const int fd = OpenFoundFile(n);
    // The failure is written to the console, and the answer stays 0.
    if (fd < 0) return (void)dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", n);
    close(fd);   // the file would go to the service's store: there is none
    // The id is only looked at, not taken, so calls without a request in between get the same id.
    Function_SetReal(result, Http_PeekNextId());
    // The second argument is read after the id is set.
    ZKGetString(args, 1);
}
// The answer is the next id when the checks pass, otherwise 0.
void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, 0);
    if (CloudArgsOk(argc, args)) Function_SetReal(result, Http_PeekNextId());
}
// Always answers with the id the next request would get.
ZK_BUILTIN(F_CloudSynchronise) { Function_SetReal(result, Http_PeekNextId()); }

// qvl_release_mode (flag): release mode on for a flag of 0.5 or more, which turns argument tests off.
ZK_BUILTIN(F_QvlReleaseMode) { Runner_SetReleaseMode(ZKGetReal(args, 0) < 0.5); }

// Each argument is read as a string; runs only when both are present.
ZK_BUILTIN(F_PlayerRun) {
    ZKStringArg game = ZKGetString(args, 0);
    ZKStringArg save = ZKGetString(args, 1);
    if (game && save) Runner_PlayerRun(game.c_str(), save.c_str());
}
// Sets what Runner_PlayerRestarted returns as the result.
ZK_BUILTIN(F_PlayerRestarted) { Function_SetReal(result, Runner_PlayerRestarted()); }
// With no launch arguments set, the answer is the empty text.
ZK_BUILTIN(F_PlayerLaunchArgs) { SetText(result, g_OptLaunchArgs ? g_OptLaunchArgs : ""); }

// One table entry, which Zeko_Functions_Init passes to Function_Add as it stands.
struct Registration {
    // The name scripts call.
    const char* name;
    // The routine that runs for that name; several names share one routine.
    TRoutine function;
    // The argument count given at registration. Entries whose routine reads a varying number of
    // arguments use -1.
    int argc;
    // Passed to Function_Add unchanged.
    uint8_t flag;
};

// The family in its fixed order.
const Registration kZeko[] = {
    {"Zeko_AddVirtualKey", F_VirtualKeyAdd, 5, 0},
    {"Zeko_DeleteVirtualKey", F_VirtualKeyDelete, 1, 0},
    {"Zeko_ShowVirtualKey", F_VirtualKeyShow, 1, 0},
    {"Zeko_HideVirtualKey", F_VirtualKeyHide, 1, 0},
    {"virtual_key_add", F_VirtualKeyAdd, 5, 0},
    {"virtual_key_delete", F_VirtualKeyDelete, 1, 0},
    {"virtual_key_show", F_VirtualKeyShow, 1, 0},
    {"virtual_key_hide", F_VirtualKeyHide, 1, 0},
    {"Zeko_LoginAchievements", F_Undefined, 0, 0},
    {"Zeko_LogoutAchievements", F_Undefined, 0, 0},
    {"Zeko_PostAchievement", F_AchievementPost, 2, 0},
    {"Zeko_PostScore", F_AchievementPostScore, 2, 0},
    {"Zeko_AchievementsAvailable", F_AchievementAvailable, 0, 0},
    {"achievement_available", F_AchievementAvailable, 0, 0},
    {"achievement_post_score", F_AchievementPostScore, 2, 0},
    {"achievement_post", F_AchievementPost, 2, 0},
    {"achievement_increment", F_AchievementPost, 2, 0},
    {"achievement_event", F_AchievementEvent, 1, 0},
    {"achievement_login", F_Undefined, 0, 0},
    {"achievement_logout", F_Undefined, 0, 0},
    {"achievement_reset", F_Undefined, 0, 0},
    {"achievement_show_achievements", F_Undefined, 0, 0},
    {"achievement_show", F_AchievementShow, 2, 0},
    {"achievement_show_leaderboards", F_Undefined, 0, 0},
    {"achievement_load_friends", F_Undefined, 0, 0},
    {"achievement_load_leaderboard", F_AchievementLoadLeaderboard, 4, 0},
    {"achievement_get_pic", F_ReadString, 1, 0},
    {"achievement_get_info", F_ReadStringZero, 1, 0},
    {"achievement_load_progress", F_Zero, 0, 0},
    {"achievement_send_challenge", F_AchievementSendChallenge, 5, 0},
    {"achievement_get_challenges", F_Undefined, 0, 0},
    {"achievement_show_challenge_notifications", F_AchievementChallengeNotifications, 3, 0},
    {"cloud_file_save", F_CloudFileSave, 2, 1},
    {"cloud_string_save", F_CloudStringSave, 2, 1},
    {"cloud_synchronise", F_CloudSynchronise, 0, 1},
    {"Zeko_OpenURL", F_UrlOpen, 1, 0},
    {"Zeko_OpenURL_ext", F_UrlOpenLonger, 2, 0},
    {"Zeko_OpenURL_full", F_UrlOpenLonger, 3, 0},
    {"url_open", F_UrlOpen, 1, 0},
    {"url_open_ext", F_UrlOpenLonger, 2, 0},
    {"url_open_full", F_UrlOpenLonger, 3, 0},
    {"url_get_domain", F_UrlGetDomain, 1, 0},
    {"Zeko_EnableAds", F_EnableAds, 5, 0},
    {"Zeko_DisableAds", F_AdsDisable, 0, 0},
    {"Zeko_LeaveRating", F_ReadFourStrings, 4, 0},
    {"ads_enable", F_ReadThreeInts, 3, 0},
    {"ads_disable", F_AdsDisable, 1, 0},
    {"ads_event", F_ReadString, 1, 0},
    {"ads_event_preload", F_ReadString, 1, 0},
    {"ads_get_display_width", F_AdsDisplaySize, 1, 0},
    {"ads_get_display_height", F_AdsDisplaySize, 1, 0},
    {"ads_move", F_AdsMove, 3, 0},
    {"ads_interstitial_available", F_Zero, 0, 0},
    {"ads_interstitial_display", F_Zero, 0, 0},
    {"ads_engagement_available", F_Zero, 1, 0},
    {"ads_engagement_launch", F_Undefined, 1, 0},
    {"ads_engagement_active", F_Zero, 1, 0},
    {"ads_setup", F_ReadString, 2, 0},
    {"ads_set_reward_callback", F_Undefined, 1, 0},
    {"clickable_add", F_Undefined, 6, 0},
    {"clickable_add_ext", F_Undefined, 8, 0},
    {"clickable_change", F_Undefined, 4, 0},
    {"clickable_change_ext", F_Undefined, 5, 0},
    {"clickable_delete", F_Undefined, 1, 0},
    {"clickable_exists", F_Undefined, 1, 0},
    {"clickable_set_style", F_Undefined, 2, 0},
    {"shop_leave_rating", F_ReadFourStrings, 4, 0},
    {"Zeko_GetTimer", F_GetTimer, 0, 0},
    {"Zeko_GetPlatform", F_Zero, 0, 0},
    {"Zeko_GetDevice", F_MinusOne, 0, 0},
    {"Zeko_GetCPUDetails", F_Zero, 0, 0},
    {"Zeko_GetConfig", F_GetConfig, 0, 0},
    {"Zeko_GetSessionKey", F_Zero, 0, 0},
    {"get_timer", F_GetTimer, 0, 0},
    {"os_get_config", F_GetConfig, 0, 0},
    {"os_get_info", F_OsGetInfo, 0, 0},
    {"os_get_language", F_OsGetLanguage, 0, 0},
    {"os_get_region", F_OsGetRegion, 0, 0},
    {"os_request_permission", F_Zero, 1, 0},
    {"os_check_permission", F_Zero, 1, 0},
    {"code_is_compiled", F_One, 0, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2, 0},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, 0},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, 0},
    {"Zeko_OF_StartDashboard", F_Undefined, 0, 0},
    {"Zeko_OF_AddAchievement", F_ReadTwoStrings, 2, 0},
    {"Zeko_OF_AddLeaderboard", F_AddLeaderboard, 3, 0},
    {"Zeko_OF_SendChallenge", F_ReadThreeStrings, 3, 0},
    {"Zeko_OF_SendInvite", F_ReadString, 1, 0},
    {"Zeko_OF_SendSocial", F_ReadThreeStrings, 3, 0},
    {"Zeko_OF_SetURL", F_ReadString, 1, 0},
    {"Zeko_OF_AcceptChallenge", F_EmptyText, 0, 0},
    {"Zeko_OF_IsOnline", F_Zero, 0, 0},
    {"Zeko_OF_SendChallengeResult", F_SendResult, 2, 0},
    {"openfeint_start", F_Undefined, 0, 0},
    {"achievement_map_achievement", F_ReadTwoStrings, 2, 0},
    {"achievement_map_leaderboard", F_AddLeaderboard, 3, 0},
    {"openfeint_send_challenge", F_ReadThreeStrings, 3, 0},
    {"openfeint_send_invite", F_ReadString, 1, 0},
    {"openfeint_send_social", F_ReadThreeStrings, 3, 0},
    {"openfeint_set_url", F_ReadString, 1, 0},
    {"openfeint_accept_challenge", F_EmptyText, 0, 0},
    {"achievement_login_status", F_Zero, 0, 0},
    {"openfeint_send_result", F_SendResult, 2, 0},
    {"Zeko_MouseCheckButton", F_DeviceMouseCheckButton, 2, 0},
    {"Zeko_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2, 0},
    {"Zeko_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2, 0},
    {"Zeko_MouseX", F_DeviceMouseX, 1, 0},
    {"Zeko_MouseY", F_DeviceMouseY, 1, 0},
    {"Zeko_MouseXRaw", F_DeviceMouseRawXBuiltin, 1, 0},
    {"Zeko_MouseYRaw", F_DeviceMouseRawYBuiltin, 1, 0},
    {"Zeko_GetTiltX", F_Zero, 0, 0},
    {"Zeko_GetTiltY", F_Zero, 0, 0},
    {"Zeko_GetTiltZ", F_Zero, 0, 0},
    {"Zeko_IsKeypadOpen", F_Zero, 0, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2, 0},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, 0},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, 0},
    {"device_mouse_x", F_DeviceMouseX, 1, 0},
    {"device_mouse_y", F_DeviceMouseY, 1, 0},
    {"device_mouse_raw_x", F_DeviceMouseRawXBuiltin, 1, 0},
    {"device_mouse_raw_y", F_DeviceMouseRawYBuiltin, 1, 0},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1, 0},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1, 0},
    {"device_get_tilt_x", F_Zero, 0, 0},
    {"device_get_tilt_y", F_Zero, 0, 0},
    {"device_get_tilt_z", F_Zero, 0, 0},
    {"device_is_keypad_open", F_Zero, 0, 0},
    {"facebook_init", F_Zero, 0, 0},
    {"facebook_login", F_FacebookLogin, 2, 0},
    {"facebook_status", F_FacebookStatus, 0, 0},
    {"facebook_graph_request", F_FacebookGraphRequest, 4, 0},
    {"facebook_dialog", F_FacebookDialog, 3, 0},
    {"facebook_logout", F_Zero, 0, 0},
    {"facebook_user_id", F_EmptyText, 0, 0},
    {"facebook_accesstoken", F_EmptyText, 0, 0},
    {"facebook_launch_offerwall", F_Zero, 1, 0},
    {"facebook_post_message", F_FacebookPostMessage, 7, 0},
    {"facebook_send_invite", F_FacebookSendInvite, 5, 0},
    {"facebook_check_permission", F_Zero, 1, 0},
    {"facebook_request_read_permissions", F_Zero, 1, 0},
    {"facebook_request_publish_permissions", F_Zero, 1, 0},
    {"Zeko_OSPauseEvent", F_OsIsPaused, 0, 0},
    {"os_is_paused", F_OsIsPaused, 0, 0},
    {"window_has_focus", F_WindowHasFocus, 0, 0},
    {"base64_encode", F_Base64Encode, 1, 0},
    {"base64_decode", F_Base64Decode, 1, 0},
    {"md5_string_unicode", F_Md5StringUnicode, 1, 0},
    {"md5_string_utf8", F_Md5StringUtf8, 1, 0},
    {"md5_file", F_Md5File, 1, 0},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1, 0},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1, 0},
    {"sha1_file", F_Sha1File, 1, 0},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0, 0},
    {"os_powersave_enable", F_ReadBool, 1, 0},
    {"os_lock_orientation", F_OsLockOrientation, 1, 0},
    {"analytics_event", F_ReadString, 1, 0},
    {"analytics_event_ext", F_AnalyticsEventExt, -1, 0},
    {"winphone_tile_title", F_TileTitle, 1, 0},
    {"winphone_tile_count", F_TileNotSupported, 1, 0},
    {"winphone_tile_back_title", F_TileBackTitle, 1, 0},
    {"winphone_tile_back_content", F_TileBackContent, 1, 0},
    {"winphone_tile_back_content_wide", F_TileBackContentWide, 1, 0},
    {"winphone_tile_front_image", F_TileFrontImage, 1, 0},
    {"winphone_tile_front_image_small", F_TileFrontImageSmall, 1, 0},
    {"winphone_tile_front_image_wide", F_TileFrontImageWide, 1, 0},
    {"winphone_tile_back_image", F_TileBackImage, 1, 0},
    {"winphone_tile_back_image_wide", F_TileBackImageWide, 1, 0},
    {"winphone_tile_background_color", F_TileNotSupported, 1, 0},
    {"winphone_tile_background_colour", F_TileNotSupported, 1, 0},
    {"winphone_tile_icon_image", F_TileIconImage, 1, 0},
    {"winphone_tile_small_icon_image", F_TileSmallIconImage, 1, 0},
    {"winphone_tile_wide_content", F_TileWideContent, 2, 0},
    {"winphone_tile_cycle_images", F_TileCycleImages, -1, 0},
    {"winphone_tile_small_background_image", F_TileSmallBackgroundImage, 1, 0},
    {"qvl_release_mode", F_QvlReleaseMode, 1, 1},
    {"application_surface_draw_enable", F_AppSurfaceDrawEnable, 1, 1},
    {"application_get_position", F_ApplicationGetPosition, 0, 0},
    {"application_surface_enable", F_AppSurfaceEnable, 1, 1},
    {"application_surface_is_enabled", F_AppSurfaceIsEnabled, 0, 1},
    {"zkg_player_run", F_PlayerRun, 4, 0},
    {"zkg_player_restarted", F_PlayerRestarted, 0, 0},
    {"zkg_player_launch_args", F_PlayerLaunchArgs, 0, 0},
    {"extension_stubfunc_real", F_Zero, 0, 0},
    {"extension_stubfunc_string", F_EmptyText, 0, 0},
};

// Console-platform names: one function, flag 1, -1 whatever is asked.
const std::pair<const char*, int> kConsoleNames[] = {
#include "Function/Zeko_ConsoleNames.inc"
};

// Each name with its argument count; Win8_Functions_Init registers them all to F_Win8 with flag 0.
const std::pair<const char*, int> kWin8Names[] = {
    {"win8_livetile_tile_notification", 4}, {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1}, {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1}, {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6}, {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3}, {"win8_share_screenshot", 2},
    {"win8_share_file", 3}, {"win8_share_url", 3},
    {"win8_share_text", 3}, {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3}, {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4}, {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1}, {"win8_search_enable", 1},
    {"win8_search_disable", 0}, {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0}, {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1}, {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1}, {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1}, {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1}, {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};

}  // namespace

std::string OpenURL_Normalise(const char* url) {
    std::string out;
    // A null url is read as the empty text.
    for (const char* p = url ? url : ""; *p; ++p) {
        const char c = *p == '\\' ? '/' : *p;
        // A second slash goes, unless the pair follows a ':' (the scheme's "//").
        if (c == '/' && !out.empty() && out.back() == '/' && !(out.size() >= 2 && out[out.size() - 2] == ':'))
            continue;
        // Every character is kept except the dropped slashes, and backslashes come through as '/'.
        out += c;
    }
    return out;
}

// Any control byte, including tab, newline and 127, refuses the whole URL.
bool OpenURL_Allowed(const std::string& url) {
    for (unsigned char c : url)
        if (c < 32 || c == 127) return false;
    const char* u = url.c_str();
    // Only these four schemes pass, in any letter case; the test runs on the normalised text.
    return HasPrefixNoCase(u, "http://") || HasPrefixNoCase(u, "https://") || HasPrefixNoCase(u, "mailto:") ||
           HasPrefixNoCase(u, "file:/");
}

// Returns 0 when the open started and 1 when it was refused or failed; each failure also reports
// "Could not launch openUrl".
double OpenURL(const char* url) {
    // Checks and launch both use the normalised text, never the caller's raw url.
    const std::string normal = OpenURL_Normalise(url);
    bool started = false;
    if (!OpenURL_Allowed(normal)) {
        Debug("OpenURL: refused URL.");
    } else if (g_OptHeadless && !HostProcess_HasRecorder()) {
        started = true;   // no desktop to open it on
    } else {
        // The URL is a separate argument of the opener, so its characters never reach a command
        // line; a negative return means the start failed.
        started = HostProcess_Start({"xdg-open", normal}, nullptr) >= 0;
        if (!started) Debug("OpenURL: ShellExecute failed.");
    }
    if (started) return 0;
    Error_Report("Could not launch openUrl", false);
    return 1;
}

// The raw pointer coordinates, exactly as IO_GetDeviceMouseX and IO_GetDeviceMouseY return them.
int F_DeviceMouseRawX(int device) { return IO_GetDeviceMouseX(device); }
int F_DeviceMouseRawY(int device) { return IO_GetDeviceMouseY(device); }

// Window coordinates are converted to GUI coordinates by the GUI layer.
void Display_WindowToGui(float x, float y, float* guiX, float* guiY) { GR_GUI_WindowToGui(x, y, guiX, guiY); }

// Only marks the request; g_paused changes at the next Platform_PauseEventStep.
void Platform_RegisterPauseEvent() { g_pauseRegistered = true; }

// Runs once per frame. A waiting registration turns into one paused frame and is used up; with
// none waiting, an earlier pause ends here.
void Platform_PauseEventStep() {
    if (g_pauseRegistered) {
        Debug("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pauseRegistered = false;
    } else if (g_paused) {
        Debug("Pause event has been unregistered\n");
        g_paused = false;
    }
}

// Reads the same flag that F_OsIsPaused reports.
bool Platform_IsPaused() { return g_paused; }

// Called once a step through the process hook: first the achievement queue, then the pause flags,
// then the dialogs.
void Platform_FrameStep() {
    AchievementQueue_Step();
    Platform_PauseEventStep();
    Dialog_Step();
}

// The pause flags are reset before anything is registered, so a repeated init starts unpaused.
void Zeko_Functions_Init() {
    g_pauseRegistered = false;
    g_paused = false;
    Achievement_Init();
    // Registers every table entry in table order, with its own count and flag.
    for (const Registration& r : kZeko) Function_Add(r.name, r.function, r.argc, r.flag);
    // Each console-platform name gets F_MinusOne with flag 1, so each returns -1 whatever it is
    // passed.
    for (const auto& [name, argc] : kConsoleNames) Function_Add(name, F_MinusOne, argc, 1);
    Function_JS_Init();
}

void Platform_SaveOnShutdown() {
    // The achievement cache is saved before the service is released.
    AchievementCache_Save();
    Achievement_Release();
}

void Win8_Functions_Init() {
    // Every name in kWin8Names leads to the same routine.
    for (const auto& [name, argc] : kWin8Names) Function_Add(name, F_Win8, argc, 0);
}

void Push_Functions_Init() {
    // The trace is printed only while dbg_csol is set.
    if (dbg_csol) dbg_csol->Output("InitPushFunctions...");
    // Only the first name prints the unsupported line; the three lookup names answer -1 through
    // F_MinusOne.
    Function_Add("push_local_notification", F_PushLocalNotification, 4, 0);
    Function_Add("push_get_first_local_notification", F_MinusOne, 1, 0);
    Function_Add("push_get_next_local_notification", F_MinusOne, 1, 0);
    Function_Add("push_cancel_local_notification", F_MinusOne, 1, 0);
}

namespace {
// The process steps the platform's services once a step.
[[maybe_unused]] const bool g_stepHookInstalled = (g_ProcessHooks.stepServices = Platform_FrameStep, true);
}  // namespace
