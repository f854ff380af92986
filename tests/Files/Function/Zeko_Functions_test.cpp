// The platform family: registration, the one-frame pause, virtual keys, device pointers and the GUI
// size, digests and Base64 of texts, the stubs of other platforms' services, and the platform
// constants.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Code/Code_Constant.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Function/Function_Families.h"
#include "Files/IO/FileFamilyTest.h"
#include "Function/Zeko_Achievements.h"
#include "Function/Zeko_Functions.h"
#include "Graphics_API/GR_Surface.h"
#include "IO/IO_Http.h"
#include "Platform/MemoryManager.h"
#include "Support/Host/Support_System.h"
#include "Support/Support_Data_Structures.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "IO/IO_Main.h"
#include "IO/IO_VirtualButtons.h"
#include "Host/Process/HostProcess.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Support/Support_Platform.h"

namespace ZK_UNITY_ID {

using builtintest::Call;
using builtintest::Entry;
using builtintest::N;
using builtintest::PieceConsole;

namespace {

RValue S(const char* text) {
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}

// What one call gave: the result as text ("undefined", a number or a quoted text).
std::string Shown(RValue r) {
    std::string out;
    // The kind decides the text: undefined and strings are shown as words or quoted text, and
    // every other kind goes through RValue_GetReal and a default ostringstream. So whole numbers
    // print bare, 41 as "41", and halves keep their fraction, 20.5 as "20.5".
    const uint32_t kind = RValue_Kind(&r);
    if (kind == VALUE_UNDEFINED) {
        out = "undefined";
    } else if (kind == VALUE_STRING) {
        out = "\"" + std::string(RValue_GetCString(&r)) + "\"";
    } else {
        std::ostringstream s;
        s << RValue_GetReal(&r);
        out = s.str();
    }
    // Shown takes the value by copy and frees it here, so a result passed straight from Call is
    // released after use. The text has already been copied into out, so the free cannot affect
    // what is returned.
    RValue_Free(&r);
    return out;
}

// This fixture brings up a headless runtime and empties the function table. It then registers only
// the Push, Zeko and Win8 families. Debug console output goes into a PieceConsole, and error
// dialogs are suppressed while g_ErrorOccurred still records each report.
class ZekoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options_Reset();
        g_OptHeadless = true;
        RunWide_Init();
        // Emptying the table first means the names walked by NamesFrom(0) are only the ones
        // registered by the three Init calls below.
        Function_FreeAll();
        // The previous debug console is kept so TearDown can put it back once the test's console
        // is no longer needed.
        savedDebug = dbg_csol;
        dbg_csol = &debug;
        g_ErrorSuppressed = true;
        g_OptNoErrors = true;
        // The flag is cleared after the error switches are set, so Reported() sees only what the
        // test's own calls raise.
        g_ErrorOccurred = false;
        Push_Functions_Init();
        Zeko_Functions_Init();
        Win8_Functions_Init();
    }
    // TearDown undoes SetUp in reverse: it frees the table, restores the console, clears the error
    // switches and releases the runtime.
    void TearDown() override {
        Function_FreeAll();
        dbg_csol = savedDebug;
        g_ErrorSuppressed = false;
        g_OptNoErrors = false;
        g_ErrorOccurred = false;
        RunWide_Release();
    }
    // TakeDebug returns everything printed since the last call and clears it. Each check therefore
    // compares only the lines produced by the call just made.
    std::string TakeDebug() {
        std::string all = debug.All();
        debug.pieces.clear();
        return all;
    }
    // Reported reads and clears the flag in one step. Consecutive checks cannot inherit a report
    // from an earlier call.
    static bool Reported() {
        const bool was = g_ErrorOccurred;
        g_ErrorOccurred = false;
        return was;
    }
    PieceConsole debug;
    tagIConsole* savedDebug = nullptr;
};

// Each row names a built-in and its arguments, then gives the expected registered argc and flag,
// the result as Shown prints it, the exact debug output and whether an error was reported. For
// example, ads_get_display_width with 2 answers 0 silently. With 5 it still answers 0 but reports,
// so the argument is range-checked.
TEST_F(ZekoTest, StubsAnswerTheirFixedValuesReadTheirArgumentsAndPrintTheirLines) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        int argc;
        int flag;
        const char* result;
        const char* debugLine;
        bool reported;
    };
    // Several of the Windows Phone stubs print this same line when given valid arguments.
    const char* tileLine = "Windows Phone functionality not supported on this platform\n";
    const Case cases[] = {
        {"ads_get_display_width", {N(2)}, 1, 0, "0", "", false},
        {"ads_get_display_width", {N(5)}, 1, 0, "0", "", true},
        {"ads_move", {N(0), N(0), N(-1)}, 3, 0, "undefined", "", true},
        {"ads_disable", {N(4)}, 1, 0, "undefined", "", false},
        {"facebook_status", {}, 0, 0, "\"IDLE\"", "", false},
        {"facebook_user_id", {}, 0, 0, "\"\"", "", false},
        {"openfeint_accept_challenge", {}, 0, 0, "\"\"", "", false},
        {"achievement_login_status", {}, 0, 0, "0", "", false},
        {"winphone_tile_title", {S("t")}, 1, 0, "0", tileLine, false},
        {"winphone_tile_title", {N(1)}, 1, 0, "0", "incorrect arguments to winphone_tile_title( title )\n", false},
        {"winphone_tile_count", {N(1)}, 1, 0, "undefined", tileLine, false},
        {"winphone_tile_cycle_images", {S("a"), S("b")}, -1, 0, "0", tileLine, false},
        {"winphone_tile_cycle_images",
         {},
         -1,
         0,
         "0",
         "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n",
         true},
        {"xboxone_get_user_count", {}, 0, 1, "-1", "", false},
        {"switch_bnvib_get_sampling_rate", {N(1)}, 1, 1, "-1", "", false},
        {"xboxlive_fire_event", {N(1), N(2)}, -1, 1, "-1", "", false},
        {"win8_share_url", {N(0), N(0), N(0)}, 3, 0, "0", "Windows8 functionality not supported\n", false},
        {"push_local_notification", {N(0), N(0), N(0), N(0)}, 4, 0, "0",
         "Push notification functionality not supported on this platform\n", false},
        {"push_get_first_local_notification", {N(0)}, 1, 0, "-1", "", false},
        {"code_is_compiled", {}, 0, 0, "1", "", false},
        {"Zeko_GetDevice", {}, 0, 0, "-1", "", false},
        {"extension_stubfunc_string", {}, 0, 0, "\"\"", "", false},
        {"qvl_release_mode", {N(0)}, 1, 1, "undefined", "", false},
        {"analytics_event_ext", {S("e"), S("k"), N(1)}, -1, 0, "undefined", "", false},
        {"analytics_event_ext", {S("e"), N(1), N(1)}, -1, 0, "undefined", "", true},
        {"achievement_available", {}, 0, 0, "0", "", false},
        {"achievement_post", {S("a"), N(50)}, 2, 0, "0", "", false},
        {"achievement_post", {S("a"), N(50), N(1)}, 2, 0, "0", "", true},
        {"achievement_post_score", {N(1), N(50)}, 2, 0, "0", "", true},
        {"achievement_increment", {S("a"), S("b")}, 2, 0, "0", "", true},
        {"achievement_get_info", {S("a")}, 1, 0, "0", "", false},
        {"achievement_load_leaderboard", {N(0), N(1), N(2), S("b")}, 4, 0, "0", "", false},
        {"cloud_string_save", {N(1), N(2)}, 2, 1, "0", "", true},
        {"cloud_string_save", {S("a")}, 2, 1, "0", "", true},
        {"cloud_file_save", {S("nowhere.txt"), S("d")}, 2, 1, "0", "ERROR!!! :: Failed to open file: nowhere.txt\n",
         false},
    };
    // This drops anything printed during SetUp, so the first row starts from an empty console.
    TakeDebug();
    // For each row the entry is checked first, then the call, its console output and the error
    // flag. Both TakeDebug and Reported reset their state, which keeps the rows independent of
    // their order.
    for (const Case& c : cases) {
        const FunctionEntry* e = Entry(c.name);
        // The assertion stops the loop before a missing name would be dereferenced on the next
        // line.
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->argc, c.argc) << c.name;
        EXPECT_EQ(e->flag, c.flag) << c.name;
        EXPECT_EQ(Shown(Call(c.name, c.args)), c.result) << c.name;
        EXPECT_EQ(TakeDebug(), c.debugLine) << c.name;
        EXPECT_EQ(Reported(), c.reported) << c.name;
    }
}

// Each pair must point at the very same function pointer, not merely behave alike. The second half
// checks that a sample of names keeps its relative order in the table.
TEST_F(ZekoTest, AliasesShareOneFunctionAndNamesKeepTheirOrder) {
    const std::pair<const char*, const char*> aliases[] = {
        {"Zeko_OSPauseEvent", "os_is_paused"},    {"Zeko_GetTimer", "get_timer"},
        {"Zeko_AddVirtualKey", "virtual_key_add"}, {"Zeko_HideVirtualKey", "virtual_key_hide"},
        {"Zeko_MouseXRaw", "device_mouse_raw_x"}, {"Zeko_MouseY", "device_mouse_y"},
        {"display_set_gui_maximise", "display_set_gui_maximize"},
        {"Zeko_OF_IsOnline", "achievement_login_status"}, {"Zeko_LeaveRating", "shop_leave_rating"},
        {"xboxone_get_user_count", "psn_tick"},   {"win8_share_url", "win8_search_disable"},
    };
    // The function pointers are compared, so two separately registered copies of identical code
    // would fail here.
    for (const auto& [a, b] : aliases) EXPECT_EQ(Entry(a)->function, Entry(b)->function) << a << " " << b;
    // The relative order of a sample of the family's names.
    const std::vector<std::string> order = {"Zeko_AddVirtualKey", "Zeko_HideVirtualKey", "virtual_key_add",
                                            "virtual_key_delete", "virtual_key_show", "virtual_key_hide",
                                            "Zeko_EnableAds", "clickable_set_style", "shop_leave_rating",
                                            "Zeko_GetTimer", "code_is_compiled", "display_get_dpi_y",
                                            "display_set_gui_size", "display_get_gui_width", "display_get_gui_height",
                                            "display_set_gui_maximise", "display_set_gui_maximize",
                                            "Zeko_OF_StartDashboard", "openfeint_send_result",
                                            "Zeko_MouseCheckButton", "Zeko_MouseCheckButtonReleased", "Zeko_MouseX",
                                            "Zeko_MouseY", "Zeko_MouseXRaw", "Zeko_MouseYRaw", "Zeko_GetTiltX",
                                            "Zeko_IsKeypadOpen", "device_mouse_check_button",
                                            "device_mouse_check_button_pressed",
                                            "device_mouse_check_button_released", "device_mouse_x", "device_mouse_y",
                                            "device_mouse_raw_x", "device_mouse_raw_y", "device_mouse_x_to_gui",
                                            "device_mouse_y_to_gui", "device_get_tilt_x", "device_is_keypad_open",
                                            "facebook_init", "os_is_paused", "base64_encode",
                                            "winphone_tile_small_background_image", "qvl_release_mode",
                                            "extension_stubfunc_string", "ps4_share_screenshot_enable",
                                            "switch_bnvib_get_sampling_rate"};
    // The whole table, in order, is filtered down to the sample's names. Names in between are
    // ignored. A sample name that is missing, moved or registered twice changes seen and fails the
    // comparison.
    std::vector<std::string> seen;
    for (const std::string& name : builtintest::NamesFrom(0))
        if (std::find(order.begin(), order.end(), name) != order.end()) seen.push_back(name);
    EXPECT_EQ(seen, order);
}

// The sample starts at virtual_key_hide, so the achievement, cloud, digest and surface names are
// also pinned to come after the virtual key names.
TEST_F(ZekoTest, TheAchievementCloudDigestAndSurfaceNamesTakeTheirPlaces) {
    const std::vector<std::string> order = {
        "virtual_key_hide", "Zeko_LoginAchievements", "Zeko_LogoutAchievements", "Zeko_PostAchievement",
        "Zeko_PostScore", "Zeko_AchievementsAvailable", "achievement_available", "achievement_post_score",
        "achievement_post", "achievement_increment", "achievement_event", "achievement_login", "achievement_logout",
        "achievement_reset", "achievement_show_achievements", "achievement_show", "achievement_show_leaderboards",
        "achievement_load_friends", "achievement_load_leaderboard", "achievement_get_pic", "achievement_get_info",
        "achievement_load_progress", "achievement_send_challenge", "achievement_get_challenges",
        "achievement_show_challenge_notifications", "cloud_file_save", "cloud_string_save", "cloud_synchronise",
        "Zeko_OpenURL", "os_get_config", "os_get_info", "os_get_language", "md5_string_utf8", "md5_file",
        "sha1_string_unicode", "sha1_string_utf8", "sha1_file", "os_is_network_connected", "qvl_release_mode",
        "application_surface_draw_enable", "application_get_position", "application_surface_enable",
        "application_surface_is_enabled", "zkg_player_run"};
    std::vector<std::string> seen;
    for (const std::string& name : builtintest::NamesFrom(0))
        if (std::find(order.begin(), order.end(), name) != order.end()) seen.push_back(name);
    EXPECT_EQ(seen, order);
    // The older Zeko_ names are aliases of the achievement_ functions, sharing one pointer.
    EXPECT_EQ(Entry("Zeko_PostScore")->function, Entry("achievement_post_score")->function);
    EXPECT_EQ(Entry("Zeko_AchievementsAvailable")->function, Entry("achievement_available")->function);
}

// Three calls in a row all give the same number, which equals Http_PeekNextId. Answering the id
// therefore does not advance the counter.
TEST_F(ZekoTest, CloudSavesAnswerTheNextRequestIdWithoutTakingIt) {
    const std::string first = Shown(Call("cloud_string_save", {S("data"), S("about")}));
    // A number as the second argument still answers the id here. The table test shows that a
    // number as the first argument, or a missing second one, gives 0 and a report instead.
    EXPECT_EQ(Shown(Call("cloud_string_save", {S("data"), N(1)})), first);
    EXPECT_EQ(Shown(Call("cloud_synchronise", {})), first);
    EXPECT_EQ(first, std::to_string(Http_PeekNextId()));
}

// Nine values of mixed kinds are queued: texts, negative and large numbers, and small whole
// numbers.
TEST_F(ZekoTest, TheCallbackQueueRunsEachCallAndSkipsWhatIsNoScriptIndex) {
    const int q = DS_CreateQueue();
    CDS_Queue* queue = DS_FindQueue(q);
    ASSERT_NE(queue, nullptr);
    std::vector<RValue> values = {S("not an index"), N(-1), N(9999), N(2), S("a"), N(1), N(9998), N(3), S("short")};
    for (RValue& v : values) {
        // The local value is freed right after it is queued, and the size check below still counts
        // all nine entries.
        queue->Enqueue(&v);
        RValue_Free(&v);
    }
    CallbackQueue_Step();   // none set: nothing runs
    // With no callback queue set, the step leaves every entry in place.
    EXPECT_EQ(DS_QueueSize(q), static_cast<int32_t>(values.size()));
    CallbackQueue_Set(q);
    // A single step empties the whole queue, not just one entry.
    CallbackQueue_Step();
    EXPECT_EQ(DS_QueueSize(q), 0);
    EXPECT_TRUE(Reported()) << "a call of a missing script is reported";
    // The callback queue is unset before it is destroyed, so no later step looks up a destroyed
    // queue index.
    CallbackQueue_Set(-1);
    DS_DestroyQueue(q);
}

// Status -1 puts the bytes into errorString. Status 0 splits them at the first zero byte, with the
// part before the zero going into description and the part after into resultString. Any other
// status, 200 here, puts the whole response into resultString. Keys a case does not fill read as
// the number 0.
TEST(CloudResult, TheStatusChoosesWhichTextsTheMapHolds) {
    struct Case {
        int status;
        const char* bytes;
        size_t size;
        const char* error;         // null: the number 0
        const char* result;
        const char* description;
    } cases[] = {
        {-1, "broken", 6, "broken", nullptr, nullptr},
        {0, "about\0content", 13, nullptr, "content", "about"},
        {0, "only", 4, nullptr, "", "only"},
        {200, "whole", 5, nullptr, "whole", nullptr},
    };
    // This is a plain TEST without the fixture, so the runtime is started and released here.
    RunWide_Init();
    for (const Case& c : cases) {
        HttpRequest r;
        r.id = 7;
        r.httpStatus = c.status;
        // The bytes are copied with an explicit size so the zero inside "about\0content" (13
        // bytes, the zero at index 5) is kept.
        r.response.assign(c.bytes, c.bytes + c.size);
        int map = -1;
        // Every status returns the same 67 and creates a fresh map, whose index is written into
        // map.
        EXPECT_EQ(Cloud_OnResult(&r, &map), 67);
        CDS_Map* m = DS_FindMap(map);
        ASSERT_NE(m, nullptr);
        // The helper returns "(missing)" for an absent key and "0" for a present non-text value,
        // because RValue_GetCString gives null for it. This tells an absent key apart from a
        // numeric one.
        auto text = [&](const char* key) -> std::string {
            RValue k = RValue_MakeUndefined();
            RValue_SetString(&k, key);
            const MapEntry* e = m->FindEntry(&k);
            RValue_Free(&k);
            if (!e) return "(missing)";
            const char* t = RValue_GetCString(&e->value);
            return t ? t : "0";
        };
        EXPECT_EQ(text("errorString"), c.error ? c.error : "0") << c.status;
        EXPECT_EQ(text("resultString"), c.result ? c.result : "0") << c.status;
        EXPECT_EQ(text("description"), c.description ? c.description : "0") << c.status;
        // The status is stored as a number, so the text helper reads it as "0" whatever the status
        // was.
        EXPECT_EQ(text("status"), "0") << "a number";
        DS_DestroyMap(map);
    }
    RunWide_Release();
}

// The application surface settings are a global, so they are saved here and restored at the end.
TEST_F(ZekoTest, TheApplicationSurfaceSwitches) {
    const GR_AppSurfaceSettings saved = g_GRAppSurface;
    Call("application_surface_enable", {N(0)});
    EXPECT_EQ(Shown(Call("application_surface_is_enabled", {})), "0");
    Call("application_surface_enable", {N(1)});
    EXPECT_EQ(Shown(Call("application_surface_is_enabled", {})), "1");
    // 0.4 counts as false and 0.6 as true, so the argument is not tested merely for being nonzero.
    Call("application_surface_draw_enable", {N(0.4)});
    EXPECT_FALSE(g_GRAppSurface.drawnAutomatically);
    Call("application_surface_draw_enable", {N(0.6)});
    EXPECT_TRUE(g_GRAppSurface.drawnAutomatically);
    g_GRAppSurface = saved;
}

// A registered pause becomes visible only after the next frame step, lasts exactly that one frame,
// and prints one line when it takes effect and one when it is cleared. A further step prints
// nothing.
TEST_F(ZekoTest, APauseEventLastsOneFrame) {
    TakeDebug();
    // A first frame step clears any pause left from before, so the check starts from 0.
    Platform_FrameStep();
    EXPECT_EQ(Shown(Call("os_is_paused", {})), "0");
    Platform_RegisterPauseEvent();
    EXPECT_EQ(Shown(Call("os_is_paused", {})), "0") << "not before the next frame";
    Platform_FrameStep();
    EXPECT_EQ(Shown(Call("os_is_paused", {})), "1");
    EXPECT_EQ(TakeDebug(), "Pause event has been registered for this frame\n");
    Platform_FrameStep();
    EXPECT_EQ(Shown(Call("os_is_paused", {})), "0");
    EXPECT_EQ(TakeDebug(), "Pause event has been unregistered\n");
    Platform_FrameStep();
    EXPECT_EQ(TakeDebug(), "");
}

TEST_F(ZekoTest, DigestsAndBase64OfTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"md5_string_utf8", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1_string_utf8", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    // These two "abc" digests are the same values the file digest tests later expect for files
    // holding "abc".
    for (const auto& [name, digest] : cases) EXPECT_EQ(Shown(Call(name, {S("abc")})), std::string("\"") + digest + "\"");
    // Two bytes per character, low byte first.
    EXPECT_EQ(Shown(Call("md5_string_unicode", {S("a")})), "\"4144e195f46de78a3623da7364d04f11\"");
    // This checks sha1_string_unicode on a text whose one character takes two UTF-8 bytes.
    EXPECT_EQ(Shown(Call("sha1_string_unicode", {S("\xc3\xa9")})), "\"29cb44b6fba6968e58a7088a126fedc445f76645\"");
    EXPECT_EQ(Shown(Call("base64_encode", {S("hello")})), "\"aGVsbG8=\"");
    // The decoded bytes stop at the first zero byte.
    EXPECT_EQ(Shown(Call("base64_decode", {S("aGVsbG8AeA==")})), "\"hello\"");
    // Empty input decodes to an empty text, not to undefined.
    EXPECT_EQ(Shown(Call("base64_decode", {S("")})), "\"\"");
}

// Major version 1 registers os_psp but not kbv_returnkey_emergency, and version 2 does the
// opposite. The other two constants exist in both, with the same values.
TEST(PlatformConstants, TheMajorVersionChoosesBetweenOsPspAndTheKeyboardKinds) {
    const uint32_t saved = g_General.major;
    for (uint32_t major : {1u, 2u}) {
        g_General.major = major;
        // The table is freed before each registration, so constants from the previous round cannot
        // satisfy a lookup.
        Code_Constant_Free();
        Platform_RegisterConstants();
        EXPECT_EQ(Code_Constant_Find("os_psp") != nullptr, major < 2) << major;
        EXPECT_EQ(Code_Constant_Find("kbv_returnkey_emergency") != nullptr, major >= 2) << major;
        const RValue* v = Code_Constant_Find("os_llvm_winphone");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->val, 65543);
        ASSERT_NE(Code_Constant_Find("achievement_stat_event"), nullptr);
        EXPECT_EQ(Code_Constant_Find("achievement_stat_event")->val, 1015);
    }
    // The table is freed once more and the version restored, so later tests do not see version 2's
    // constants.
    Code_Constant_Free();
    g_General.major = saved;
}

// The built-ins over the input layer and the GUI transform: a fresh input state that has taken its
// first step, the GUI state as after room start, and a 100 x 60 back buffer.
class ZekoInputTest : public ZekoTest {
protected:
    // The back buffer is forced to 100 x 60, and the old size is kept for TearDown.
    void SetUp() override {
        ZekoTest::SetUp();
        IO_Init();
        IO_StartStep();
        GR_GUI_ResetDisplay();
        savedWidth = g_D3D.backBufferWidth;
        savedHeight = g_D3D.backBufferHeight;
        g_D3D.backBufferWidth = 100;
        g_D3D.backBufferHeight = 60;
    }
    void TearDown() override {
        g_D3D.backBufferWidth = savedWidth;
        g_D3D.backBufferHeight = savedHeight;
        GR_GUI_ResetDisplay();
        IO_End();
        // The step hooks are reset to a default-constructed set, so anything a test installed does
        // not leak into the next one.
        g_IOHooks = IO_StepHooks{};
        ZekoTest::TearDown();
    }
    // One step whose pointer copy holds a contact at the point, or none.
    static void StepWithTouch(bool touching, int x, int y) {
        // Only this flag value marks a contact in this helper. A zero clears it, and IO_StartStep
        // then takes the pointer state into the step.
        g_IOPointersStep[0].flags = touching ? static_cast<int32_t>(0x80000000u) : 0;
        g_IOPointersStep[0].x = x;
        g_IOPointersStep[0].y = y;
        IO_StartStep();
    }
    int savedWidth = 0, savedHeight = 0;
};

// The key is added at 10,10 with size 20 by 20, so it covers x and y from 10 to 29. A touch at
// 40,40 misses it, while 29,12 lands on its last column. It is pressed on the first touching step,
// held on the next, and neither after it is deleted.
TEST_F(ZekoInputTest, AScriptVirtualKeyIsPressedByATouchInsideUntilDeleted) {
    GR_GUI_SetMaximise(0, nullptr);   // GUI units are window pixels
    // The first key goes into slot 0, which returns handle 1.
    ASSERT_EQ(Shown(Call("virtual_key_add", {N(10), N(10), N(20), N(20), N(65)})), "1");
    StepWithTouch(true, 40, 40);
    EXPECT_EQ(IO_KeyPressed(65), 0) << "outside: right and bottom are x + width, y + height, exclusive";
    StepWithTouch(true, 29, 12);
    EXPECT_EQ(IO_KeyPressed(65), 1);
    StepWithTouch(true, 29, 12);
    EXPECT_EQ(IO_KeyDown(65), 1);
    Call("virtual_key_delete", {N(1)});
    EXPECT_FALSE(Reported());
    StepWithTouch(true, 29, 12);
    EXPECT_EQ(IO_KeyDown(65), 0);
    EXPECT_EQ(IO_KeyPressed(65), 0);
}

// Handles are slot plus one. The handles 0, -1 and 129 each return undefined and report an error
// for show, hide and delete, and leave slot 0's flags as they were.
TEST_F(ZekoInputTest, VirtualKeyHandlesAreSlotPlusOneAndBadOnesAreReported) {
    ASSERT_EQ(Shown(Call("Zeko_AddVirtualKey", {N(0), N(0), N(5), N(5), N(66)})), "1");
    Call("virtual_key_show", {N(1)});
    EXPECT_FALSE(Reported());
    // Showing adds IO_VB_SHOWN to the in-use flag, and hiding removes only that bit.
    EXPECT_EQ(IO_VirtualButton(0)->flags, IO_VB_IN_USE | IO_VB_SHOWN);
    Call("virtual_key_hide", {N(1)});
    EXPECT_EQ(IO_VirtualButton(0)->flags, IO_VB_IN_USE);
    for (double bad : {0.0, -1.0, 129.0}) {
        for (const char* name : {"virtual_key_show", "virtual_key_hide", "virtual_key_delete"}) {
            EXPECT_EQ(Shown(Call(name, {N(bad)})), "undefined");
            EXPECT_TRUE(Reported()) << name << "(" << bad << ")";
        }
    }
    EXPECT_EQ(IO_VirtualButton(0)->flags, IO_VB_IN_USE);
    // Slots 1 to the last take handles 2 to kIOVirtualButtonSlots. One more add finds no slot and
    // answers -1.
    for (int i = 2; i <= kIOVirtualButtonSlots; ++i)
        ASSERT_EQ(Shown(Call("virtual_key_add", {N(0), N(0), N(1), N(1), N(1)})), std::to_string(i));
    EXPECT_EQ(Shown(Call("virtual_key_add", {N(0), N(0), N(1), N(1), N(1)})), "-1");
    Call("virtual_key_delete", {N(7)});
    // After handle 7 is deleted, the next add reuses slot 6 and answers 7, because the search
    // takes the first free slot.
    EXPECT_EQ(Shown(Call("virtual_key_add", {N(0), N(0), N(1), N(1), N(1)})), "7") << "the first free slot";
}

// The raw and room coordinates come from the per-device step arrays, here device 3 at 41,7. An
// out-of-range device such as 10 reads 0 for raw_x.
TEST_F(ZekoInputTest, DevicePointersInWindowRoomAndGuiUnits) {
    g_IOStep.mouseX[3] = 41;
    g_IOStep.mouseY[3] = 7;
    EXPECT_EQ(Shown(Call("device_mouse_raw_x", {N(3)})), "41");
    EXPECT_EQ(Shown(Call("device_mouse_raw_y", {N(3)})), "7");
    EXPECT_EQ(Shown(Call("device_mouse_raw_x", {N(10)})), "0");
    EXPECT_EQ(Shown(Call("device_mouse_x", {N(3)})), "41") << "no room: the window position";
    EXPECT_EQ(Shown(Call("device_mouse_y", {N(3)})), "7");
    // A GUI drawn at twice the window scale: half the window position, rounded down.
    Call("display_set_gui_maximise", {N(2), N(2)});
    EXPECT_EQ(Shown(Call("device_mouse_x_to_gui", {N(3)})), "20");
    EXPECT_EQ(Shown(Call("device_mouse_y_to_gui", {N(3)})), "3");
    // The to_gui forms answer undefined for a bad device, unlike raw_x, which answers 0.
    EXPECT_EQ(Shown(Call("device_mouse_x_to_gui", {N(10)})), "undefined");
    EXPECT_EQ(Shown(Call("device_mouse_y_to_gui", {N(-1)})), "undefined");
    float gx = 0, gy = 0;
    // Display_WindowToGui itself keeps the fractions, 20.5 and 3.5, so the rounding down happens
    // in the built-ins.
    Display_WindowToGui(41, 7, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 20.5f);
    EXPECT_FLOAT_EQ(gy, 3.5f);
    // These direct calls repeat the raw reads, including 0 for an out-of-range device 11.
    EXPECT_EQ(F_DeviceMouseRawX(3), 41);
    EXPECT_EQ(F_DeviceMouseRawY(11), 0);
}

// The button arrays are indexed as device times kIOMouseButtons plus button minus one, so index 2
// * kIOMouseButtons + 1 is device 2, button 2.
TEST_F(ZekoInputTest, DeviceButtonChecksReadTheirOwnDevice) {
    g_IOStep.mouseDown[2 * kIOMouseButtons + 1] = 1;   // device 2, button 2 held
    g_IOStep.mousePressed[2 * kIOMouseButtons + 1] = 1;
    struct Case { const char* name; int device; int button; const char* result; };
    // Button -1 answers 1 when any button of the device is held. Button 0 answers 1 when none is
    // held, so device 0 gives 1 and device 2 gives 0. Device 10 answers 0 even for -1.
    const Case cases[] = {
        {"device_mouse_check_button", 2, 2, "1"},           {"device_mouse_check_button", 2, 1, "0"},
        {"device_mouse_check_button", 2, -1, "1"},          {"device_mouse_check_button", 2, 0, "0"},
        {"device_mouse_check_button", 0, 2, "0"},           {"device_mouse_check_button", 0, 0, "1"},
        {"device_mouse_check_button_pressed", 2, 2, "1"},   {"device_mouse_check_button_released", 2, 2, "0"},
        {"device_mouse_check_button", 10, -1, "0"},         {"Zeko_MouseCheckButton", 2, 2, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(Call(c.name, {N(c.device), N(c.button)})), c.result) << c.name << "(" << c.device << ", "
                                                                             << c.button << ")";
}

// An explicit size is returned as set and turns maximising off. Maximising turns it on, keeps the
// given scales and offset, and makes the getters follow the window again. Setting a size
// afterwards turns maximising off and puts the scale back to 1 and the offset back to its "not
// given" value.
TEST_F(ZekoInputTest, TheGuiSizeIsSetOrFollowsTheWindow) {
    // No window here: its client area reads as 0 by 0.
    EXPECT_EQ(Shown(Call("display_get_gui_width", {})), "0");
    EXPECT_EQ(Shown(Call("display_set_gui_size", {N(320), N(240)})), "0");
    EXPECT_EQ(Shown(Call("display_get_gui_width", {})), "320");
    EXPECT_EQ(Shown(Call("display_get_gui_height", {})), "240");
    EXPECT_FALSE(g_GUIDisplay.maximise);
    // Only three of the four values are passed, so the y offset keeps the "not given" value
    // checked next.
    Call("display_set_gui_maximize", {N(1.5), N(3), N(4)});
    EXPECT_TRUE(g_GUIDisplay.maximise);
    EXPECT_FLOAT_EQ(g_GUIDisplay.maximiseXScale, 1.5f);
    EXPECT_FLOAT_EQ(g_GUIDisplay.maximiseYScale, 3.0f);
    EXPECT_FLOAT_EQ(g_GUIDisplay.maximiseXOffset, 4.0f);
    EXPECT_EQ(g_GUIDisplay.maximiseYOffset, 2147483648.0f) << "not given";
    EXPECT_EQ(Shown(Call("display_get_gui_height", {})), "0") << "maximised: the window's size";
    Call("display_set_gui_size", {N(10), N(20)});
    EXPECT_FALSE(g_GUIDisplay.maximise);
    EXPECT_EQ(g_GUIDisplay.maximiseXOffset, 2147483648.0f);
    EXPECT_FLOAT_EQ(g_GUIDisplay.maximiseXScale, 1.0f);
}

}  // namespace

namespace {

// The video subsystem stays up for the test, as it does while the game window exists: the
// clipboard of the offscreen driver lives only that long.
class ClipboardTest : public ZekoTest {
protected:
    // Function_Misc_Init adds the clipboard and window built-ins on top of the families that
    // ZekoTest registers. The video subsystem is started first so the clipboard exists.
    void SetUp() override {
        ZekoTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Function_Misc_Init();
    }
    void TearDown() override {
        // The video subsystem is shut down before the base TearDown frees the function table.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ZekoTest::TearDown();
    }
};

TEST_F(ClipboardTest, SetTextIsReadBackAndTheEmptyTextClearsIt) {
    Call("clipboard_set_text", {S("caf\xc3\xa9")});
    EXPECT_EQ(Shown(Call("clipboard_has_text", {})), "1");
    EXPECT_EQ(Shown(Call("clipboard_get_text", {})), "\"caf\xc3\xa9\"");
    // Setting the empty text leaves has_text at 0 and get_text at "", rather than storing an empty
    // clip.
    Call("clipboard_set_text", {S("")});
    EXPECT_EQ(Shown(Call("clipboard_has_text", {})), "0");
    EXPECT_EQ(Shown(Call("clipboard_get_text", {})), "\"\"");
    // Without a window there is no focus, and the handles are null.
    EXPECT_EQ(Shown(Call("window_has_focus", {})), "0");
    RValue handle = Call("window_handle", {});
    // With no window, the handle still comes back as a pointer kind, holding null.
    EXPECT_EQ(RValue_Kind(&handle), VALUE_PTR);
    EXPECT_EQ(handle.ptr, nullptr);
}

}  // namespace

namespace {

// g_opened holds each argv handed to the recorder, one vector per opening, so a test can check
// exactly what would be run.
std::vector<std::vector<std::string>> g_opened;
void RecordOpen(const std::vector<std::string>& argv) { g_opened.push_back(argv); }

class UrlTest : public FileFamilyTest {
protected:
    // The recorder is installed and the list emptied after the file fixture and the Zeko functions
    // are set up.
    void SetUp() override {
        FileFamilyTest::SetUp();
        savedDebug = dbg_csol;
        dbg_csol = &debug;
        Zeko_Functions_Init();
        HostProcess_SetRecorder(RecordOpen);
        g_opened.clear();
    }
    void TearDown() override {
        // The recorder is removed first, so nothing run during the base TearDown is recorded into
        // g_opened.
        HostProcess_SetRecorder(nullptr);
        dbg_csol = savedDebug;
        FileFamilyTest::TearDown();
    }
    PieceConsole debug;
    tagIConsole* savedDebug = nullptr;
};

TEST_F(UrlTest, TheOpenerGetsTheUrlAsOneArgument) {
    { std::ofstream(Save("doc.txt")) << "x"; }
    struct Case {
        const char* url;
        const char* opened;   // null: nothing opened
        const char* result;
        bool reported;
    };
    // Save gives an absolute path, and its leading slash is dropped after "file:/". A save path of
    // "/t/doc.txt" is therefore expected as "file:/t/doc.txt".
    const std::string file = "file:/" + Save("doc.txt").substr(1);
    // Doubled slashes and backslashes are collapsed in http URLs. Quotes, spaces and semicolons
    // pass through untouched as one argument. ftp, a newline and javascript answer 1 with a
    // report. A FILE: URL, a missing file and a drive path answer 0 with a report, and nothing is
    // opened for any of these.
    const Case cases[] = {
        {"http://a.b/c//d\\e", "http://a.b/c/d/e", "0", false},
        {"HTTPS://x.y/?q=\"a b\";ls", "HTTPS://x.y/?q=\"a b\";ls", "0", false},
        {"mailto:a@b.c", "mailto:a@b.c", "0", false},
        {"doc.txt", file.c_str(), "0", false},
        {"ftp://x.y/", nullptr, "1", true},
        {"http://a\nb", nullptr, "1", true},
        {"javascript:alert(1)", nullptr, "1", true},
        {"FILE:/etc/passwd", nullptr, "0", true},
        {"missing.txt", nullptr, "0", true},
        {"C:\\\\x.txt", nullptr, "0", true},
    };
    for (const Case& c : cases) {
        // The list is cleared per case, so the size check sees only what this URL opened.
        g_opened.clear();
        EXPECT_EQ(Shown(Call("url_open", {S(c.url)})), c.result) << c.url;
        if (c.opened) {
            ASSERT_EQ(g_opened.size(), 1u) << c.url;
            EXPECT_EQ(g_opened[0], (std::vector<std::string>{"xdg-open", c.opened}));
        } else {
            EXPECT_TRUE(g_opened.empty()) << c.url;
        }
        EXPECT_EQ(Reported(), c.reported) << c.url;
    }
    // url_open_ext opens the URL too, and its second argument does not change the argument given
    // to the opener.
    EXPECT_EQ(Shown(Call("url_open_ext", {S("http://x/"), S("_blank")})), "0");
    EXPECT_EQ(g_opened.back()[1], "http://x/");
    // A number instead of a text answers 0 and is reported.
    EXPECT_EQ(Shown(Call("url_open", {N(3)})), "0");
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Shown(Call("url_get_domain", {N(0)})), "\"localhost\"");
}

// The achievement cache, file digests and os_get_info read and write real files.
class ZekoFileTest : public UrlTest {
protected:
    // The achievement cache file lives in the save area under this fixed name.
    std::string Cache() const { return Save("playerachievementcache.dat"); }
    // Bytes reads the whole file in binary mode, so zero bytes inside are kept. A missing file
    // gives an empty string.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Little-endian kind, the name and its zero, the value.
std::string CacheEntry(uint32_t kind, const std::string& name, int32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(kind >> (8 * i)));
    out += name;
    out.push_back('\0');
    // The value is cast to unsigned first, so -5 is written as FB FF FF FF and each shift is well
    // defined.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
    return out;
}

TEST_F(ZekoFileTest, TheAchievementCacheIsReadAtStartAndWrittenBackUnchanged) {
    const std::string file = CacheEntry(1, "first_win", 100) + CacheEntry(2, "high", -5);
    { std::ofstream(Cache(), std::ios::binary) << file; }
    // SetUp already ran Zeko_Functions_Init before the file existed, so this second call is the
    // one that reads the cache.
    Zeko_Functions_Init();
    const std::vector<AchievementEntry>& q = AchievementQueue_Entries();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].name, "first_win");
    EXPECT_EQ(q[0].kind, 1);
    EXPECT_EQ(q[1].value, -5);
    // Reading at start leaves the file's bytes exactly as written.
    EXPECT_EQ(Bytes(Cache()), file);
    // Shut-down writes it once more, then frees the queue.
    std::remove(Cache().c_str());
    // The file is removed first, so matching bytes here prove that shut-down wrote it again.
    Platform_SaveOnShutdown();
    EXPECT_EQ(Bytes(Cache()), file);
    EXPECT_TRUE(AchievementQueue_Entries().empty());
}

// One entry of kind 2 named "ccc" is 12 bytes: 4 for the kind, 3 for the name, 1 zero and 4 for
// the value. A cut at 9 keeps 1 value byte and a cut at 6 leaves the name unterminated. In each
// case only the whole entries before the cut are kept.
TEST(AchievementCache, ACutOrOverfullFileKeepsWhatFits) {
    const std::string two = CacheEntry(1, "a", 1) + CacheEntry(3, "bb", 2);
    struct Case {
        std::string bytes;
        size_t entries;
    } cases[] = {
        {two, 2},
        {two + CacheEntry(2, "ccc", 3).substr(0, 9), 2},   // the value is cut
        {two + CacheEntry(2, "ccc", 3).substr(0, 6), 2},   // the name has no terminator
        {two + "\x01\x00", 2},                              // the kind is cut
        {"", 0},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(AchievementCache_Decode(p, c.bytes.size()).size(), c.entries) << c.bytes.size();
    }
    std::string many;
    // Of 3000 entries only 2049 are kept, n0 to n2048.
    for (int i = 0; i < 3000; ++i) many += CacheEntry(1, "n" + std::to_string(i), i);
    const auto* p = reinterpret_cast<const uint8_t*>(many.data());
    const std::vector<AchievementEntry> kept = AchievementCache_Decode(p, many.size());
    ASSERT_EQ(kept.size(), 2049u);
    EXPECT_EQ(kept.back().name, "n2048");
    // Encoding the first two kept entries reproduces the first bytes of the input, so decode and
    // encode agree on the layout.
    const std::vector<uint8_t> again = AchievementCache_Encode({kept[0], kept[1]});
    EXPECT_EQ(std::string(again.begin(), again.end()), many.substr(0, again.size()));
}

TEST_F(ZekoFileTest, FileDigestsReadTheSaveAreaFirstThenTheGameFolder) {
    // At 5000 bytes the file spans three chunks, the last one partial, and its digest must equal
    // the digest of the same text.
    const std::string big(5000, 'x');   // more than one 2,048-byte chunk
    { std::ofstream(Save("big.bin"), std::ios::binary) << big; }
    { std::ofstream(Game("abc.txt"), std::ios::binary) << "abc"; }
    { std::ofstream(Game("both.txt"), std::ios::binary) << "game"; }
    { std::ofstream(Save("both.txt"), std::ios::binary) << "abc"; }
    EXPECT_EQ(Shown(Call("md5_file", {S("big.bin")})), Shown(Call("md5_string_utf8", {S(big.c_str())})));
    EXPECT_EQ(Shown(Call("sha1_file", {S("big.bin")})), Shown(Call("sha1_string_utf8", {S(big.c_str())})));
    EXPECT_EQ(Shown(Call("md5_file", {S("abc.txt")})), "\"900150983cd24fb0d6963f7d28e17f72\"");
    EXPECT_EQ(Shown(Call("sha1_file", {S("both.txt")})), "\"a9993e364706816aba3e25717850c26c9cd0d89d\"");
    // A missing file gives an empty text, not undefined.
    EXPECT_EQ(Shown(Call("md5_file", {S("missing.txt")})), "\"\"");
    EXPECT_EQ(Shown(Call("sha1_file", {S("missing.txt")})), "\"\"");
}

// Digests and cloud saves read no file through a link leading out of the save area or the game folder.
TEST_F(ZekoFileTest, FileReadsRefuseLinksLeadingOutOfTheirFolder) {
    const std::string outside = folders.tmp / "outside";
    // The target lies under the temporary folder, outside both the save area and the game folder.
    mkdir(outside.c_str(), 0777);
    { std::ofstream(outside + "/secret.txt", std::ios::binary) << "abc"; }
    // Links to the outside file and to the outside folder are made in both the save area and the
    // game folder.
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), Save("slink.txt").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), Game("glink.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), Save("sdir").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), Game("gdir").c_str()), 0);
    { std::ofstream(Save("plain.txt"), std::ios::binary) << "abc"; }
    const std::string md5 = "\"900150983cd24fb0d6963f7d28e17f72\"";
    const std::string sha1 = "\"a9993e364706816aba3e25717850c26c9cd0d89d\"";
    struct Case {
        const char* name;
        bool read;
    } cases[] = {
        {"slink.txt", false}, {"glink.txt", false}, {"sdir/secret.txt", false},
        {"gdir/secret.txt", false}, {"plain.txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(Call("md5_file", {S(c.name)})), c.read ? md5 : "\"\"") << c.name;
        EXPECT_EQ(Shown(Call("sha1_file", {S(c.name)})), c.read ? sha1 : "\"\"") << c.name;
        // cloud_file_save answers the next request id when it could read the file, and 0 when it
        // refused.
        const std::string id = Shown(Call("cloud_file_save", {S(c.name), S("d")}));
        EXPECT_EQ(id, c.read ? std::to_string(Http_PeekNextId()) : "0") << c.name;
    }
}

// The file is checked and read through one handle: swapping the name for a link leading out while
// digests are taken never yields the outside file's digest.
TEST_F(ZekoFileTest, AFileSwappedForALinkWhileReadIsNeverReadThroughTheLink) {
    const std::string outside = folders.tmp / "secret.txt";
    { std::ofstream(outside, std::ios::binary) << "abc"; }
    const std::string name = Save("swap.txt"), asLink = Save("swap.link"), asFile = Save("swap.file");
    { std::ofstream(name, std::ios::binary) << "inside"; }
    // The swapper keeps replacing the name, alternately with a regular file holding "inside" and
    // with a link to the outside file. rename replaces the name in one step, so the name always
    // exists while the loop runs.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load()) {
            { std::ofstream(asFile, std::ios::binary) << "inside"; }
            std::rename(asFile.c_str(), name.c_str());
            if (symlink(outside.c_str(), asLink.c_str()) == 0) std::rename(asLink.c_str(), name.c_str());
        }
    });
    int outsideReads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // The test takes up to 20000 digests or runs for one second, whichever comes first. Any digest
    // equal to the outside file's counts as a read through the link.
    for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < end; ++i)
        if (Shown(Call("md5_file", {S("swap.txt")})) == "\"900150983cd24fb0d6963f7d28e17f72\"") ++outsideReads;
    // The thread is stopped and joined before the check, so it is not still renaming files when
    // the fixture removes them.
    stop = true;
    swapper.join();
    EXPECT_EQ(outsideReads, 0);
}

TEST_F(ZekoFileTest, OsGetInfoListsTheAdaptersAndTheMachineIdentifier) {
    AdapterRecord adapters[1] = {};
    std::snprintf(adapters[0].description, sizeof adapters[0].description, "%s", "Test GL");
    std::snprintf(adapters[0].deviceName, sizeof adapters[0].deviceName, "%s", "Display 1");
    AdapterRecord* savedAdapters = g_D3D.adapters;
    const int savedCount = g_D3D.adapterCount;
    g_D3D.adapters = adapters;
    // The fake adapter array lives on the stack, so the real pointer and count are restored right
    // after the call and before any ASSERT below can return early.
    g_D3D.adapterCount = 1;
    RValue index = Call("os_get_info", {});
    const int map = static_cast<int>(RValue_GetReal(&index));
    g_D3D.adapters = savedAdapters;
    g_D3D.adapterCount = savedCount;
    CDS_Map* m = DS_FindMap(map);
    ASSERT_NE(m, nullptr);
    std::map<std::string, std::string> got;
    m->ForEachEntry([&](const MapEntry* e) {
        const char* t = RValue_GetCString(&e->value);
        // Text values are kept as they are, and non-text values are shown as whole numbers.
        got[RValue_GetCString(&e->key)] = t ? t : std::to_string(static_cast<int>(e->value.val));
    });
    char* id = nullptr;
    OS_GetMachineId(&id);
    std::map<std::string, std::string> expected = {
        {"video_adapter_0_name", "Test GL"},
        {"video_adapter_0_device_name", "Display 1"},
        {"video_adapter_0_driver_version_high", "0"},
        {"video_adapter_0_driver_version_low", "0"},
        {"video_adapter_0_device_identifier", "{00000000-0000-0000-0000-000000000000}"},
    };
    // The udid key is expected only when OS_GetMachineId gives a real identifier. The identifier
    // is then released with MM_Free.
    if (std::string(id) != "NOT SUPPORTED") expected["udid"] = id;
    MM_Free(id);
    EXPECT_EQ(got, expected);
    DS_DestroyMap(map);
}

// Runs of slashes, and backslashes, become one slash. After a colon, "///" shrinks to "//" rather
// than "/". On its own, "//" becomes "/", and empty text stays empty.
TEST(UrlNormalise, SlashesCollapseExceptAfterAColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://a//b///c", "http://a/b/c"}, {"a\\\\b", "a/b"}, {"x:///y", "x://y"}, {"", ""}, {"//", "/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(OpenURL_Normalise(in), out) << in;
}

}  // namespace

}  // namespace ZK_UNITY_ID
