// The interaction family: splash and high-score settings, keyboard, mouse and joystick built-ins,
// and the names this platform answers with a console line or nothing. Each reads its arguments and
// asks the owning module.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Tags.h"
#include "Debug/InputQuery.h"
#include "Function/Function_Families.h"
#include "Function/Function_Math.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_HighScore.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Dialog.h"
#include "Support/Support_Text.h"
#include "Runner/Runner_Splash.h"
#include "Run/Run_Values.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Main.h"
#include "Services/RunSettings.h"
#include "Services/Process.h"

namespace {

// Answers 1 when IO_GetNumLock is true and 0 otherwise, so the script always sees a number and
// never a bool.
ZK_BUILTIN(F_KeyboardGetNumlock) {
    Function_SetReal(result, IO_GetNumLock() ? 1 : 0);
}
// The first argument is read as a bool and handed to IO_SetNumLock; the result is left as the
// caller set it.
ZK_BUILTIN(F_KeyboardSetNumlock) {
    IO_SetNumLock(ZKGetBool(args, 0));
}
// The true flag makes this a key-down; keyboard_key_release below passes false for the same key
// code, so a press and a release share IO_InjectKey.
ZK_BUILTIN(F_KeyboardKeyPress) {
    IO_InjectKey(true, ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_KeyboardKeyRelease) {
    IO_InjectKey(false, ZKGetInt32(args, 0));
}
// The two key codes go to IO_SetKeyMap in argument order; keyboard_get_map looks a map up by a
// single code, and keyboard_unset_map takes no argument and resets every map at once through
// IO_ResetKeyMap.
ZK_BUILTIN(F_KeyboardSetMap) {
    IO_SetKeyMap(ZKGetInt32(args, 0), ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_KeyboardGetMap) {
    Function_SetReal(result, IO_GetKeyMap(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_KeyboardUnsetMap) {
    IO_ResetKeyMap();
}
// The three keyboard checks share IO_CheckKey and differ only in the state they ask for: IO_HELD,
// IO_PRESSED or IO_RELEASED. The result is IO_CheckKey's own value turned into a number.
ZK_BUILTIN(F_KeyboardCheck) {
    Function_SetReal(result, IO_CheckKey(ZKGetInt32(args, 0), IO_HELD));
}
ZK_BUILTIN(F_KeyboardCheckPressed) {
    Function_SetReal(result, IO_CheckKey(ZKGetInt32(args, 0), IO_PRESSED));
}
ZK_BUILTIN(F_KeyboardCheckReleased) {
    Function_SetReal(result, IO_CheckKey(ZKGetInt32(args, 0), IO_RELEASED));
}
// Unlike the three checks above, this asks IO_KeyHeldNow rather than IO_CheckKey, and folds its
// answer to 1 or 0.
ZK_BUILTIN(F_KeyboardCheckDirect) {
    Function_SetReal(result, IO_KeyHeldNow(ZKGetInt32(args, 0)) ? 1 : 0);
}
// The mouse checks mirror the keyboard ones over IO_CheckButton, with the same three states and
// the button number as the only argument.
ZK_BUILTIN(F_MouseCheckButton) {
    Function_SetReal(result, IO_CheckButton(ZKGetInt32(args, 0), IO_HELD));
}
ZK_BUILTIN(F_MouseCheckButtonPressed) {
    Function_SetReal(result, IO_CheckButton(ZKGetInt32(args, 0), IO_PRESSED));
}
ZK_BUILTIN(F_MouseCheckButtonReleased) {
    Function_SetReal(result, IO_CheckButton(ZKGetInt32(args, 0), IO_RELEASED));
}
// Both wheel queries take no script argument and always pass a fixed 0 to the IO layer.
ZK_BUILTIN(F_MouseWheelUp) {
    Function_SetReal(result, IO_WheelUp(0));
}
ZK_BUILTIN(F_MouseWheelDown) {
    Function_SetReal(result, IO_WheelDown(0));
}
// The on-screen keyboard does not exist here; the result stays as the caller set it.
ZK_BUILTIN(F_KeyboardVirtualNothing) {}

// Each joystick built-in reads the joystick id from argument 0; the yes/no queries fold their
// answer to 1 or 0.
ZK_BUILTIN(F_JoystickExists) {
    Function_SetReal(result, Joystick_Exists(ZKGetInt32(args, 0)) ? 1 : 0);
}
ZK_BUILTIN(F_JoystickDirection) {
    Function_SetReal(result, Joystick_Direction(ZKGetInt32(args, 0)));
}
// Joystick_Name fills a local string, and RValue_SetString is handed its text while that string
// still lives, before the built-in returns.
ZK_BUILTIN(F_JoystickName) {
    std::string name;
    Joystick_Name(ZKGetInt32(args, 0), &name);
    RValue_SetString(&result, name.c_str());
}
ZK_BUILTIN(F_JoystickAxes) {
    Function_SetReal(result, Joystick_Axes(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_JoystickButtons) {
    Function_SetReal(result, Joystick_Buttons(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_JoystickHasPov) {
    Function_SetReal(result, Joystick_HasPov(ZKGetInt32(args, 0)) ? 1 : 0);
}
ZK_BUILTIN(F_JoystickCheckButton) {
    Function_SetReal(result, Joystick_CheckButton(ZKGetInt32(args, 0), ZKGetInt32(args, 1)) ? 1 : 0);
}
// One instantiation per axis number: the registration below binds joystick_xpos through
// joystick_vpos to Axis 0 through 5, in that order.
template <int Axis>
ZK_BUILTIN(F_JoystickAxis) {
    Function_SetReal(result, Joystick_Axis(ZKGetInt32(args, 0), Axis));
}
ZK_BUILTIN(F_JoystickPov) {
    Function_SetReal(result, Joystick_Pov(ZKGetInt32(args, 0)));
}

// keyboard_clear, mouse_clear, io_clear and io_handle each call Platform_ProcessMessages first;
// io_handle does nothing else.
ZK_BUILTIN(F_KeyboardClear) {
    Platform_ProcessMessages();
    IO_ClearKey(ZKGetInt32(args, 0));
}
// A button of -1 clears buttons 1, 2 and 3 in turn; any other value clears just that one button.
// Both paths pass 0 as IO_ClearButton's second argument.
ZK_BUILTIN(F_MouseClear) {
    Platform_ProcessMessages();
    int button = ZKGetInt32(args, 0);
    if (button == -1) {
        for (int b = 1; b <= 3; ++b) IO_ClearButton(b, 0);
    } else {
        IO_ClearButton(button, 0);
    }
}
ZK_BUILTIN(F_IOClear) {
    Platform_ProcessMessages();
    IO_Clear();
}
ZK_BUILTIN(F_IOHandle) {
    Platform_ProcessMessages();
}
// keyboard_wait and mouse_wait take no arguments and leave the result untouched; all they do is
// call the IO wait for a key or a button.
ZK_BUILTIN(F_KeyboardWait) {
    IO_WaitForKey();
}
ZK_BUILTIN(F_MouseWait) {
    IO_WaitForButton();
}

// --- splash and show-file settings ---

ZK_BUILTIN(F_SplashSetCaption) {
    // The caption text is read into a ZKStringArg that lives until the built-in returns, so
    // c_str() stays valid for the whole Splash_SetCaption call.
    ZKStringArg text = ZKGetString(args, 0);
    Splash_SetCaption(text.c_str());
}
// One body serves every boolean splash setting: the template argument is a pointer to a bool
// member, so splash_set_border writes g_SplashSettings.border, splash_set_top writes .top, and so
// on. The registration below supplies each member.
template <bool SplashSettings::*Field>
ZK_BUILTIN(F_SplashSetFlag) {
    g_SplashSettings.*Field = ZKGetBool(args, 0);
}
// Width comes from argument 0 and height from argument 1; neither is range-checked here.
ZK_BUILTIN(F_SplashSetSize) {
    g_SplashSettings.width = ZKGetInt32(args, 0);
    g_SplashSettings.height = ZKGetInt32(args, 1);
}
ZK_BUILTIN(F_SplashSetColor) {
    g_SplashSettings.colour = ZKGetInt32(args, 0);
}
ZK_BUILTIN(F_SplashSetScale) {
    g_SplashSettings.scale = ZKGetReal(args, 0);
}
// Each of the three splash_show_* built-ins runs its show first and calls IO_Clear after the show
// returns. The second argument is a bool for video and an int for image and text.
ZK_BUILTIN(F_SplashShowVideo) {
    ZKStringArg file = ZKGetString(args, 0);
    Splash_ShowVideo(file.c_str(), ZKGetBool(args, 1));
    IO_Clear();
}
ZK_BUILTIN(F_SplashShowImage) {
    ZKStringArg file = ZKGetString(args, 0);
    Splash_ShowImage(file.c_str(), ZKGetInt32(args, 1));
    IO_Clear();
}
ZK_BUILTIN(F_SplashShowText) {
    ZKStringArg file = ZKGetString(args, 0);
    Splash_ShowText(file.c_str(), ZKGetInt32(args, 1));
    IO_Clear();
}
// A full-screen show is no main-window show.
void SetShowMode(bool full) {
    // The two flags always end up opposite after this call, even though splash_set_fullscreen and
    // splash_set_main can still set them independently of each other.
    g_SplashSettings.fullscreen = full;
    g_SplashSettings.main = !full;
}
// Argument 1 picks full screen or main window through SetShowMode before the show starts, so the
// mode is set when Splash_ShowImage reads the settings; argument 2 is passed on to
// Splash_ShowImage.
ZK_BUILTIN(F_ShowImage) {
    ZKStringArg file = ZKGetString(args, 0);
    SetShowMode(ZKGetBool(args, 1));
    Splash_ShowImage(file.c_str(), ZKGetInt32(args, 2));
    IO_Clear();
}
ZK_BUILTIN(F_ShowVideo) {
    ZKStringArg file = ZKGetString(args, 0);
    SetShowMode(ZKGetBool(args, 1));
    Splash_ShowVideo(file.c_str(), ZKGetBool(args, 2));
    IO_Clear();
}
// show_text also writes the colour from argument 2 into g_SplashSettings. That value replaces
// whatever splash_set_color stored, and it stays in effect for later shows too.
ZK_BUILTIN(F_ShowText) {
    ZKStringArg file = ZKGetString(args, 0);
    SetShowMode(ZKGetBool(args, 1));
    g_SplashSettings.colour = ZKGetInt32(args, 2);
    Splash_ShowText(file.c_str(), ZKGetInt32(args, 3));
    IO_Clear();
}

// --- high scores ---

ZK_BUILTIN(F_HighscoreShow) {
    // The place argument goes to HighScore_Show, and input is cleared once the table has been
    // shown.
    HighScore_Show(ZKGetInt32(args, 0));
    IO_Clear();
}
ZK_BUILTIN(F_HighscoreSetBackground) {
    g_HighScoreDisplay.background = ZKGetInt32(args, 0);
}
ZK_BUILTIN(F_HighscoreSetBorder) {
    g_HighScoreDisplay.border = ZKGetBool(args, 0);
}
// The size is read before the name check, but it is stored only after the font name has been set.
// A name that tests false leaves both the font and the size as they were.
ZK_BUILTIN(F_HighscoreSetFont) {
    ZKStringArg name = ZKGetString(args, 0);
    const int32_t size = ZKGetInt32(args, 1);
    if (!name) return;
    HighScore_SetText(HIGHSCORE_FONT, name.c_str());
    g_HighScoreDisplay.fontSize = size;
}
// The three texts fill fixed slots in order: caption, the text for an empty entry, and the hint.
ZK_BUILTIN(F_HighscoreSetStrings) {
    ZKStringArg caption = ZKGetString(args, 0), nobody = ZKGetString(args, 1), hint = ZKGetString(args, 2);
    HighScore_SetText(HIGHSCORE_CAPTION, caption.c_str());
    HighScore_SetText(HIGHSCORE_NOBODY, nobody.c_str());
    HighScore_SetText(HIGHSCORE_HINT, hint.c_str());
}
ZK_BUILTIN(F_HighscoreSetColors) {
    g_HighScoreDisplay.backColour = ZKGetInt32(args, 0);
    g_HighScoreDisplay.newColour = ZKGetInt32(args, 1);
    g_HighScoreDisplay.otherColour = ZKGetInt32(args, 2);
}
// Every display setting is stored before HighScore_Show runs, so the show uses them all. The font
// is replaced only when argument 5 is present, while the size from argument 6 is always stored.
ZK_BUILTIN(F_HighscoreShowExt) {
    const int32_t place = ZKGetInt32(args, 0);
    g_HighScoreDisplay.background = ZKGetInt32(args, 1);
    g_HighScoreDisplay.border = ZKGetBool(args, 2);
    g_HighScoreDisplay.newColour = ZKGetInt32(args, 3);
    g_HighScoreDisplay.otherColour = ZKGetInt32(args, 4);
    ZKStringArg font = ZKGetString(args, 5);
    if (font) HighScore_SetText(HIGHSCORE_FONT, font.c_str());
    g_HighScoreDisplay.fontSize = ZKGetInt32(args, 6);
    HighScore_Show(place);
    IO_Clear();
}
ZK_BUILTIN(F_HighscoreClear) {
    HighScore_Clear();
}
ZK_BUILTIN(F_HighscoreAdd) {
    ZKStringArg name = ZKGetString(args, 0);
    HighScore_Add(name.c_str(), ZKGetInt32(args, 1));
}
// The current score is added under the fixed name "DEFAULT". The static_cast to int32_t drops any
// fraction, so a score of 1234.9 is added as 1234.
ZK_BUILTIN(F_HighscoreAddCurrent) {
    HighScore_Add("DEFAULT", static_cast<int32_t>(g_RunValues.score));
    IO_Clear();
}
// highscore_value and highscore_name take a place number and pass it straight to the high-score
// module; the draw below uses places 1 through 10.
ZK_BUILTIN(F_HighscoreValue) {
    Function_SetReal(result, HighScore_GetValue(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_HighscoreName) {
    RValue_SetString(&result, HighScore_GetName(ZKGetInt32(args, 0)));
}
// Ten rows from y1, (y2 - y1) / 10 apart: the name at x1, the value right-aligned at x2.
ZK_BUILTIN(F_DrawHighscore) {
    // Integer division sets the row spacing. For example, y1 = 100 and y2 = 400 give a step of 30,
    // so rows sit at 100, 130, …, 370. With y2 below y1 the step is negative and the rows run
    // upward.
    const int32_t x1 = ZKGetInt32(args, 0), y1 = ZKGetInt32(args, 1), x2 = ZKGetInt32(args, 2), y2 = ZKGetInt32(args, 3);
    const int32_t step = (y2 - y1) / 10;
    int32_t y = y1;
    for (int place = 1; place <= 10; ++place, y += step) {
        GR_Text_Draw(static_cast<float>(x1), static_cast<float>(y), HighScore_GetName(place), -1, -1);
        char value[16];
        // The value is formatted into a 16-byte buffer, and snprintf cuts off anything longer.
        std::snprintf(value, sizeof value, "%d", HighScore_GetValue(place));
        // The value's right edge lands on x2. For example, x2 = 300 with a text width of 40 draws
        // the value at x = 260.
        GR_Text_Draw(static_cast<float>(x2 - GR_Text_Width(value, -1, -1)), static_cast<float>(y), value, -1, -1);
    }
}

// --- console-line stubs and do-nothing names ---

// The stubs' texts are the system's own, misspellings included.
template <const char* const* Text, int Result, bool Clears>
ZK_BUILTIN(F_ConsoleStub) {
    // Text points to one of the named constants below, so each stub passes the address of a
    // constant, such as &kShowInfo, as its template argument. The text is printed through "%s" so
    // that it is never read as a format. A negative Result leaves the result as the caller set it.
    dbg_csol->Output("%s", *Text);
    if (Result >= 0) Function_SetReal(result, Result);
    if (Clears) IO_Clear();
}
// These stubs always answer the empty text and always clear input, after printing their line to
// the console.
template <const char* const* Text>
ZK_BUILTIN(F_ConsoleStubEmptyText) {
    dbg_csol->Output("%s", *Text);
    RValue_SetString(&result, "");
    IO_Clear();
}
// The texts are namespace-scope constants so that their addresses can serve as template arguments
// to F_ConsoleStub.
constexpr const char* kShowInfo = "show_info(str) not supported\n";
constexpr const char* kLoadInfo = "load_info(str) not supported\n";
constexpr const char* kShowMessageExt = "show_message_ext(str,but1,but2,but3) not impleneted\n";
constexpr const char* kMessageBackground = "message_background(back) not impleneted\n";
constexpr const char* kMessageButton = "message_button(spr) not impleneted\n";
constexpr const char* kMessageAlpha = "message_alpha(alpha) not impleneted\n";
constexpr const char* kMessageTextFont = "message_text_font(name,size,color,style) not impleneted\n";
constexpr const char* kMessageButtonFont = "message_button_font(name,size,color,style) not impleneted\n";
constexpr const char* kMessageInputFont = "message_input_font(name,size,color,style) not impleneted\n";
constexpr const char* kMessageMouseColor = "message_mouse_color(col) not impleneted\n";
constexpr const char* kMessageInputColor = "message_input_color(col) not impleneted\n";
constexpr const char* kMessagePosition = "message_position(x,y) not impleneted\n";
constexpr const char* kMessageSize = "message_size(w,h)not impleneted\n";
constexpr const char* kMessageCaption = "message_caption(show,str) not impleneted\n";
constexpr const char* kShowMenu = "show_menu(str,default) not implemented.\n";
constexpr const char* kShowMenuPos = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr const char* kGetColor = "get_color(def) is not implemented\n";
constexpr const char* kGetDirectory = "get_directory(dname) not implemented.\n";
constexpr const char* kGetDirectoryAlt = "get_directory_alt(capt,root) not implemented.\n";

// Serves browser_input_capture and the gpio names: it reads no arguments and leaves the result
// untouched.
ZK_BUILTIN(F_Nothing) {}

// Dialogs. Shown texts are the value's display text with '#' as a line break in older game data.
struct DisplayText {
    // The buffer from RValue_ToNewText has its '#' characters turned into line breaks in place and
    // is released with MM_Free when the object dies. Copying is deleted so that the buffer is
    // freed exactly once.
    explicit DisplayText(const RValue* value) : text(RValue_ToNewText(value)) { Text_HashToNewline(text); }
    ~DisplayText() { MM_Free(text); }
    DisplayText(const DisplayText&) = delete;
    DisplayText& operator=(const DisplayText&) = delete;
    char* text;
};

// The debugger's tag for a modal dialog, in newer game data that allows the debugger, connected or
// not. The modal dialogs themselves run inside the debugger's modal wait, so a connected debugger
// stays served.
void TagForDebugger(const char* tag) {
    // Tags are added only when Debug_TagsWanted says so; otherwise this does nothing.
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_MESSAGE, "%s", tag);
}

// The text is built and the tag added before the dialog opens. The DebugModalWait lives only in
// the inner block, so it has ended before IO_Clear runs. The result is not set.
ZK_BUILTIN(F_ShowMessage) {
    DisplayText text(&args[0]);
    TagForDebugger("Show modal dialog");
    {
        DebugModalWait wait;
        Platform_ShowMessage(text.text);
    }
    IO_Clear();
}
// The answer is captured inside the wait's block and turned into 1 or 0 only after the wait has
// ended.
ZK_BUILTIN(F_ShowQuestion) {
    DisplayText text(&args[0]);
    TagForDebugger("Show modal dialog");
    bool yes;
    {
        DebugModalWait wait;
        yes = Dialog_Question(GR_Window_GetCaption(), text.text);
    }
    Function_SetReal(result, yes ? 1 : 0);
    IO_Clear();
}
// A missing text becomes the empty string, and argument 1 goes to Error_Report as a bool. Here the
// tag comes after the report, whereas the dialogs tag first.
ZK_BUILTIN(F_ShowError) {
    ZKStringArg text = ZKGetString(args, 0);
    Error_Report(text ? text.c_str() : "", ZKGetBool(args, 1));
    TagForDebugger("Show error");
}
// The async dialogs open no DebugModalWait; the result is whatever number the dialog module
// returns for the request.
ZK_BUILTIN(F_ShowMessageAsync) {
    DisplayText text(&args[0]);
    Function_SetReal(result, Dialog_ShowMessageAsync(GR_Window_GetCaption(), text.text));
    IO_Clear();
}
ZK_BUILTIN(F_ShowQuestionAsync) {
    DisplayText text(&args[0]);
    Function_SetReal(result, Dialog_ShowQuestionAsync(GR_Window_GetCaption(), text.text));
    IO_Clear();
}
// get_string and get_integer: the typed text, or for get_integer its number; Cancel gives the
// empty text and undefined.
template <bool Number>
ZK_BUILTIN(F_GetInput) {
    // typed starts null, and MM_Free is called on it on every path once the answer has been built,
    // whether or not the query succeeded.
    ZKStringArg prompt = ZKGetString(args, 0);
    DisplayText defaultText(&args[1]);
    char* typed = nullptr;
    bool ok;
    {
        DebugModalWait wait;
        ok = Dialog_InputQuery(GR_Window_GetCaption(), prompt ? prompt.c_str() : "", defaultText.text, &typed);
    }
    // Number is fixed per instantiation, so only one branch exists in each built-in. atof turns
    // "12.5" into 12.5, and text with no leading number into 0.
    if (Number) {
        if (ok) Function_SetReal(result, std::atof(typed));
        else result = RValue_MakeUndefined();
    } else {
        RValue_SetString(&result, ok ? typed : "");
    }
    MM_Free(typed);
    IO_Clear();
}
// get_string_async and get_integer_async are both registered with this one handler; missing text
// becomes the empty string.
ZK_BUILTIN(F_GetStringAsync) {
    ZKStringArg prompt = ZKGetString(args, 0);
    DisplayText defaultText(&args[1]);
    Function_SetReal(result,
                     Dialog_GetStringAsync(GR_Window_GetCaption(), prompt ? prompt.c_str() : "", defaultText.text));
}
// Each missing argument becomes the empty text before it reaches Dialog_GetLoginAsync.
ZK_BUILTIN(F_GetLoginAsync) {
    ZKStringArg user = ZKGetString(args, 0);
    ZKStringArg password = ZKGetString(args, 1);
    Function_SetReal(result, Dialog_GetLoginAsync(user ? user.c_str() : "", password ? password.c_str() : ""));
}
// The file dialogs: the chosen path, or the empty text. None exist here, so nothing is chosen and
// nothing joins the path lists.
template <bool Save>
void F_GetFileName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The folder and title are read only when argc exceeds 2 and 3. The two-argument
    // get_*_filename forms therefore pass default ZKStringArg values for both.
    ZKStringArg filter = ZKGetString(args, 0);
    ZKStringArg name = ZKGetString(args, 1);
    ZKStringArg folder = argc > 2 ? ZKGetString(args, 2) : ZKStringArg();
    ZKStringArg title = argc > 3 ? ZKGetString(args, 3) : ZKStringArg();
    // Save is fixed per instantiation and picks the save or the open dialog with the same four
    // texts.
    const char* chosen = Save ? Dialog_GetSaveFileName(filter.c_str(), name.c_str(), folder.c_str(), title.c_str())
                              : Dialog_GetOpenFileName(filter.c_str(), name.c_str(), folder.c_str(), title.c_str());
    // A null choice becomes the empty text, and input is cleared in both cases.
    RValue_SetString(&result, chosen ? chosen : "");
    IO_Clear();
}

// Stored for the mouse layer; nothing reads it. Registered with no argument and reads one.
bool g_mouseDoubleClick = false;
void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> in(argc, args);
    // The value is read through BuiltinArgs<1> rather than straight from args.
    g_mouseDoubleClick = ZKGetBool(in.v, 0);
}

#undef ZK_BUILTIN

}  // namespace

// The table indices of the family follow from this order; the dialog built-ins take their places
// between these rows as they arrive.
void Function_Interaction_Init() {
    // Registration order fixes each name's index in the built-in table. The splash and show rows
    // pass 1 as their last value; every row from show_message on passes 0.
    Function_Add("splash_set_caption", F_SplashSetCaption, 1, 1);
    Function_Add("splash_set_fullscreen", F_SplashSetFlag<&SplashSettings::fullscreen>, 1, 1);
    Function_Add("splash_set_border", F_SplashSetFlag<&SplashSettings::border>, 1, 1);
    Function_Add("splash_set_size", F_SplashSetSize, 2, 1);
    Function_Add("splash_set_adapt", F_SplashSetFlag<&SplashSettings::adapt>, 1, 1);
    Function_Add("splash_set_top", F_SplashSetFlag<&SplashSettings::top>, 1, 1);
    Function_Add("splash_set_color", F_SplashSetColor, 1, 1);
    Function_Add("splash_set_main", F_SplashSetFlag<&SplashSettings::main>, 1, 1);
    Function_Add("splash_set_scale", F_SplashSetScale, 1, 1);
    Function_Add("splash_set_cursor", F_SplashSetFlag<&SplashSettings::cursor>, 1, 1);
    Function_Add("splash_set_interrupt", F_SplashSetFlag<&SplashSettings::interrupt>, 1, 1);
    Function_Add("splash_set_stop_key", F_SplashSetFlag<&SplashSettings::stopKey>, 1, 1);
    Function_Add("splash_set_stop_mouse", F_SplashSetFlag<&SplashSettings::stopMouse>, 1, 1);
    Function_Add("splash_show_video", F_SplashShowVideo, 2, 1);
    Function_Add("splash_show_image", F_SplashShowImage, 2, 1);
    Function_Add("splash_show_text", F_SplashShowText, 2, 1);
    Function_Add("show_image", F_ShowImage, 3, 1);
    Function_Add("show_video", F_ShowVideo, 3, 1);
    Function_Add("show_text", F_ShowText, 4, 1);
    // The dialog, high-score and stub rows come next, in the order that the table indices expect.
    Function_Add("show_message", F_ShowMessage, 1, 0);
    Function_Add("show_question", F_ShowQuestion, 1, 0);
    Function_Add("show_message_async", F_ShowMessageAsync, 1, 0);
    Function_Add("show_question_async", F_ShowQuestionAsync, 1, 0);
    Function_Add("show_error", F_ShowError, 2, 0);
    // show_info leaves the result alone and clears input; load_info answers 0 and does not clear.
    Function_Add("show_info", F_ConsoleStub<&kShowInfo, -1, true>, 0, 0);
    Function_Add("load_info", F_ConsoleStub<&kLoadInfo, 0, false>, 1, 0);
    Function_Add("highscore_show", F_HighscoreShow, 1, 0);
    Function_Add("highscore_set_background", F_HighscoreSetBackground, 1, 0);
    Function_Add("highscore_set_border", F_HighscoreSetBorder, 1, 0);
    Function_Add("highscore_set_font", F_HighscoreSetFont, 3, 0);
    Function_Add("highscore_set_strings", F_HighscoreSetStrings, 3, 0);
    Function_Add("highscore_set_colors", F_HighscoreSetColors, 3, 0);
    Function_Add("highscore_show_ext", F_HighscoreShowExt, 7, 0);
    Function_Add("highscore_clear", F_HighscoreClear, 0, 0);
    Function_Add("highscore_add", F_HighscoreAdd, 2, 0);
    Function_Add("highscore_add_current", F_HighscoreAddCurrent, 0, 0);
    Function_Add("highscore_value", F_HighscoreValue, 1, 0);
    Function_Add("highscore_name", F_HighscoreName, 1, 0);
    Function_Add("draw_highscore", F_DrawHighscore, 4, 0);
    // show_message_ext answers 1 and clears input; the message_* rows that follow only print their
    // console line.
    Function_Add("show_message_ext", F_ConsoleStub<&kShowMessageExt, 1, true>, 4, 0);
    Function_Add("message_background", F_ConsoleStub<&kMessageBackground, -1, false>, 1, 0);
    Function_Add("message_button", F_ConsoleStub<&kMessageButton, -1, false>, 1, 0);
    Function_Add("message_alpha", F_ConsoleStub<&kMessageAlpha, -1, false>, 1, 0);
    Function_Add("message_text_font", F_ConsoleStub<&kMessageTextFont, -1, false>, 4, 0);
    Function_Add("message_button_font", F_ConsoleStub<&kMessageButtonFont, -1, false>, 4, 0);
    Function_Add("message_input_font", F_ConsoleStub<&kMessageInputFont, -1, false>, 4, 0);
    Function_Add("message_mouse_color", F_ConsoleStub<&kMessageMouseColor, -1, false>, 1, 0);
    Function_Add("message_input_color", F_ConsoleStub<&kMessageInputColor, -1, false>, 1, 0);
    Function_Add("message_position", F_ConsoleStub<&kMessagePosition, -1, false>, 2, 0);
    Function_Add("message_size", F_ConsoleStub<&kMessageSize, -1, false>, 2, 0);
    Function_Add("message_caption", F_ConsoleStub<&kMessageCaption, -1, false>, 2, 0);
    // show_menu, show_menu_pos and get_color answer 0 and clear input.
    Function_Add("show_menu", F_ConsoleStub<&kShowMenu, 0, true>, 2, 0);
    Function_Add("show_menu_pos", F_ConsoleStub<&kShowMenuPos, 0, true>, 4, 0);
    // get_integer and get_string share the F_GetInput template and differ only in Number.
    Function_Add("get_integer", F_GetInput<true>, 2, 0);
    Function_Add("get_integer_async", F_GetStringAsync, 2, 0);
    Function_Add("get_string", F_GetInput<false>, 2, 0);
    Function_Add("get_string_async", F_GetStringAsync, 2, 0);
    Function_Add("get_login_async", F_GetLoginAsync, 2, 0);
    Function_Add("get_color", F_ConsoleStub<&kGetColor, 0, true>, 1, 0);
    // The same handler serves the two-argument and four-argument names; the argc tests inside
    // F_GetFileName tell the two forms apart.
    Function_Add("get_open_filename", F_GetFileName<false>, 2, 0);
    Function_Add("get_save_filename", F_GetFileName<true>, 2, 0);
    Function_Add("get_open_filename_ext", F_GetFileName<false>, 4, 0);
    Function_Add("get_save_filename_ext", F_GetFileName<true>, 4, 0);
    // get_directory and get_directory_alt print their line, answer the empty text and clear input.
    Function_Add("get_directory", F_ConsoleStubEmptyText<&kGetDirectory>, 1, 0);
    Function_Add("get_directory_alt", F_ConsoleStubEmptyText<&kGetDirectoryAlt>, 2, 0);
    // The keyboard and mouse rows sit before the mode-dependent block, so their indices are the
    // same in both modes.
    Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0, 0);
    Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1, 0);
    Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, 0);
    Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, 0);
    Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, 0);
    Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, 0);
    Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, 0);
    Function_Add("keyboard_check", F_KeyboardCheck, 1, 0);
    Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, 0);
    Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, 0);
    Function_Add("keyboard_check_direct", F_KeyboardCheckDirect, 1, 0);
    Function_Add("mouse_check_button", F_MouseCheckButton, 1, 0);
    Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 0);
    Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1, 0);
    Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, 0);
    Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, 0);
    // In layer mode, the four virtual-keyboard names are registered with the do-nothing handler
    // and the joystick names are absent. Otherwise the 14 joystick names take their place. Every
    // row after this block is therefore shifted by the branch taken.
    if (g_General.layerMode) {
        Function_Add("keyboard_virtual_show", F_KeyboardVirtualNothing, 4, 0);
        Function_Add("keyboard_virtual_hide", F_KeyboardVirtualNothing, 0, 0);
        Function_Add("keyboard_virtual_status", F_KeyboardVirtualNothing, 0, 0);
        Function_Add("keyboard_virtual_height", F_KeyboardVirtualNothing, 0, 0);
    } else {
        Function_Add("joystick_exists", F_JoystickExists, 1, 0);
        Function_Add("joystick_direction", F_JoystickDirection, 1, 0);
        Function_Add("joystick_name", F_JoystickName, 1, 0);
        Function_Add("joystick_axes", F_JoystickAxes, 1, 0);
        Function_Add("joystick_buttons", F_JoystickButtons, 1, 0);
        Function_Add("joystick_has_pov", F_JoystickHasPov, 1, 0);
        Function_Add("joystick_check_button", F_JoystickCheckButton, 2, 0);
        // Axes 0 to 5 back the x, y, z, r, u and v positions, respectively.
        Function_Add("joystick_xpos", F_JoystickAxis<0>, 1, 0);
        Function_Add("joystick_ypos", F_JoystickAxis<1>, 1, 0);
        Function_Add("joystick_zpos", F_JoystickAxis<2>, 1, 0);
        Function_Add("joystick_rpos", F_JoystickAxis<3>, 1, 0);
        Function_Add("joystick_upos", F_JoystickAxis<4>, 1, 0);
        Function_Add("joystick_vpos", F_JoystickAxis<5>, 1, 0);
        Function_Add("joystick_pov", F_JoystickPov, 1, 0);
    }
    // The clear, handle and wait rows follow the mode-dependent block, so their indices depend on
    // which branch ran.
    Function_Add("keyboard_clear", F_KeyboardClear, 1, 0);
    Function_Add("mouse_clear", F_MouseClear, 1, 0);
    Function_Add("io_clear", F_IOClear, 0, 0);
    Function_Add("io_handle", F_IOHandle, 0, 0);
    // Registered with an argument count of 0.
    Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, 0);
    Function_Add("keyboard_wait", F_KeyboardWait, 0, 0);
    Function_Add("mouse_wait", F_MouseWait, 0, 0);
    // These five names do nothing at all; the last one is registered under the name
    // "F_GPIO_Set_Function" exactly as written.
    Function_Add("browser_input_capture", F_Nothing, 1, 0);
    Function_Add("gpio_set", F_Nothing, 2, 0);
    Function_Add("gpio_clear", F_Nothing, 1, 0);
    Function_Add("gpio_get", F_Nothing, 1, 0);
    Function_Add("gpio_set_mode", F_Nothing, 2, 0);
    Function_Add("F_GPIO_Set_Function", F_Nothing, 2, 0);
    // The gesture family registers only in layer mode and only after every row above, so its rows
    // come last in this family.
    if (g_General.layerMode) Function_Gesture_Init();
}
