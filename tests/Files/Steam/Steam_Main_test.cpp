// Start-up, states, the interface table, the warning hook and the registration of the family.
#include <dirent.h>

#include <sstream>

#include "Files/Steam/SteamTestSupport.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Paths.h"

using namespace steamtest;

namespace {

// The 82 names in the order the family must register them; the index matters, since ArgsFor gives
// a text first argument only below index 30.
const char* const kNames[] = {
    "steam_activate_overlay", "steam_is_overlay_enabled", "steam_is_overlay_activated", "steam_get_persona_name",
    "steam_initialised", "steam_is_cloud_enabled_for_app", "steam_is_cloud_enabled_for_account",
    "steam_file_persisted", "steam_get_quota_total", "steam_get_quota_free", "steam_file_write",
    "steam_file_write_file", "steam_file_read", "steam_file_delete", "steam_file_exists", "steam_file_size",
    "steam_file_share", "steam_publish_workshop_file", "steam_is_screenshot_requested", "steam_send_screenshot",
    "steam_is_user_logged_on", "steam_get_user_steam_id", "steam_current_game_language", "steam_available_languages",
    "steam_activate_overlay_browser", "steam_activate_overlay_user", "steam_activate_overlay_store",
    "steam_get_user_persona_name", "steam_set_achievement", "steam_get_achievement", "steam_clear_achievement",
    "steam_set_stat_int", "steam_set_stat_float", "steam_set_stat_avg_rate", "steam_get_stat_int",
    "steam_get_stat_float", "steam_get_stat_avg_rate", "steam_reset_all_stats", "steam_reset_all_stats_achievements",
    "steam_stats_ready", "steam_create_leaderboard", "steam_upload_score", "steam_download_scores_around_user",
    "steam_download_scores", "steam_download_friends_scores", "steam_upload_score_buffer", "steam_upload_score_ext",
    "steam_upload_score_buffer_ext", "steam_get_app_id", "steam_get_user_account_id", "steam_ugc_download",
    "steam_ugc_create_item", "steam_ugc_start_item_update", "steam_ugc_set_item_title",
    "steam_ugc_set_item_description", "steam_ugc_set_item_visibility", "steam_ugc_set_item_tags",
    "steam_ugc_set_item_content", "steam_ugc_set_item_preview", "steam_ugc_submit_item_update",
    "steam_ugc_get_item_update_progress", "steam_ugc_subscribe_item", "steam_ugc_unsubscribe_item",
    "steam_ugc_num_subscribed_items", "steam_ugc_get_subscribed_items", "steam_ugc_get_item_install_info",
    "steam_ugc_get_item_update_info", "steam_ugc_request_item_details", "steam_ugc_create_query_user",
    "steam_ugc_create_query_user_ex", "steam_ugc_create_query_all", "steam_ugc_create_query_all_ex",
    "steam_ugc_query_set_cloud_filename_filter", "steam_ugc_query_set_match_any_tag",
    "steam_ugc_query_set_search_text", "steam_ugc_query_set_ranked_by_trend_days", "steam_ugc_query_add_required_tag",
    "steam_ugc_query_add_excluded_tag", "steam_ugc_query_set_return_long_description",
    "steam_ugc_query_set_return_total_only", "steam_ugc_query_set_allow_cached_response", "steam_ugc_send_query",
};

// Parallel to kNames, 27 + 27 + 28 = 82 entries: the argument count each name must be registered
// with.
const int kArgc[] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 3, 2, 1, 1, 1, 1, 1, 4, 0, 3, 0, 0, 1, 1, 1, 2, 1,
                     1, 1, 1, 1, 2, 2, 3, 1, 1, 1, 0, 0, 0, 3, 2, 3, 3, 1, 3, 3, 4, 0, 0, 2, 2, 2, 2,
                     2, 2, 2, 2, 2, 2, 1, 1, 1, 0, 1, 2, 2, 2, 4, 7, 3, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};

// What a call gave: "undefined", "int64 n", a quoted text or a number.
std::string Shown(RValue r) {
    // Takes the result by value and frees it at the end, so the caller passes a fresh call result
    // and must not free it again.
    std::ostringstream s;
    switch (RValue_Kind(&r)) {
        case VALUE_UNDEFINED: s << "undefined"; break;
        case VALUE_INT64: s << "int64 " << r.v64; break;
        case VALUE_STRING: s << '"' << RValue_GetCString(&r) << '"'; break;
        // Every other kind goes through RValue_GetReal with default stream formatting, so -1 shows
        // as -1 and 0 as 0.
        default: s << RValue_GetReal(&r);
    }
    RValue_Free(&r);
    return s.str();
}

// Arguments of the right kinds for any of the built-ins.
std::vector<RValue> ArgsFor(int argc, int index) {
    std::vector<RValue> args;
    // Example: index 10, steam_file_write with argc 3, gets {"x", 1, 1}; index 50,
    // steam_ugc_download with argc 2, gets {1, 1}.
    for (int i = 0; i < argc; ++i) args.push_back(i == 0 && index < 30 ? S("x") : N(1));
    return args;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Skips every name starting with a dot, which drops . and .. along with hidden files; the
    // order is readdir's, and the tests compare two reads of the same folder.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string ExecutableFolder() {
    // The directory text is copied into s before MM_Free releases it.
    char* dir = File_GetDirectory(Platform_GetExecutablePath());
    std::string s = dir;
    MM_Free(dir);
    return s;
}

}  // namespace

TEST_F(SteamTest, RegistersItsNamesInOrderWithTheirCountsAndFlagZero) {
    // Counting from before limits the check to the entries this start appends, whatever was
    // registered earlier.
    const int before = Function_Count();
    // App id 0 and no double installed.
    Start(0, false);
    ASSERT_EQ(Function_Count() - before, 82);
    for (int i = 0; i < 82; ++i) {
        const FunctionEntry* e = Function_Entry(before + i);
        EXPECT_STREQ(e->name, kNames[i]) << i;
        EXPECT_EQ(e->argc, kArgc[i]) << kNames[i];
        EXPECT_EQ(e->flag, 0) << kNames[i];
    }
}

TEST_F(SteamTest, AbsentLayerPrintsNothingWritesNothingAndGivesEveryNotInitialisedResult) {
    const auto exeFiles = FilesIn(ExecutableFolder());
    Start(0, false);
    EXPECT_EQ(TakeDebug(), "");
    EXPECT_EQ(FilesIn(ExecutableFolder()), exeFiles);
    EXPECT_EQ(FilesIn(folders.save()), std::vector<std::string>{});
    const std::set<std::string> text = {"steam_get_persona_name", "steam_file_read", "steam_current_game_language",
                                        "steam_available_languages"};
    const std::set<std::string> zero = {"steam_initialised", "steam_activate_overlay_browser",
                                        "steam_activate_overlay_user", "steam_activate_overlay_store",
                                        "steam_get_user_persona_name"};
    const std::set<std::string> int64 = {"steam_get_user_steam_id", "steam_ugc_create_query_user",
                                         "steam_ugc_create_query_user_ex", "steam_ugc_create_query_all",
                                         "steam_ugc_create_query_all_ex"};
    const std::set<std::string> none = {"steam_reset_all_stats", "steam_reset_all_stats_achievements",
                                        "steam_ugc_start_item_update"};
    // Each built-in falls in one group: the four text answers give an empty string, the five zero
    // answers 0, the five handle answers int64 -1, the three with no value undefined, and every
    // other -1.
    for (int i = 0; i < 82; ++i) {
        const std::string name = kNames[i];
        const std::string expected = text.count(name)    ? "\"\""
                                     : zero.count(name)  ? "0"
                                     : int64.count(name) ? "int64 -1"
                                     : none.count(name)  ? "undefined"
                                                         : "-1";
        EXPECT_EQ(Shown(builtintest::Call(kNames[i], ArgsFor(kArgc[i], i))), expected) << name;
    }
    EXPECT_EQ(TakeDebug(), "");
}

TEST_F(SteamTest, FailedLoadPrintsItsLinesAndIsNeverRetriedInTheProcess) {
    const auto exeFiles = FilesIn(ExecutableFolder());
    Start(480, false);
    // With no double the loader reports error 0; the next test's double, whose load fails, reports
    // 126.
    EXPECT_EQ(debug.pieces, (std::vector<std::string>{"Steam_Init\n", "ERROR: Failed to load steam_api.dll error 0\n",
                                                      "Failed LoadSteamLib() call: Error loading steam_api.dll\n",
                                                      "SteamInit failed: Error loading steam_api.dll\n"}));
    // Nothing is written beside the executable or in the save area.
    EXPECT_EQ(FilesIn(ExecutableFolder()), exeFiles);
    EXPECT_EQ(FilesIn(folders.save()), std::vector<std::string>{});
    EXPECT_EQ(Call("steam_initialised", {}), 0);
    EXPECT_EQ(Call("steam_get_stat_int", {S("kills")}), -1);
    debug.pieces.clear();
    // Later starts in the same process print Steam already initialised, even after Steam_Shutdown,
    // instead of loading again.
    Steam_Init();
    // A restart shuts the layer down and starts it again through the registration.
    Steam_Shutdown();
    Steam_Init();
    EXPECT_EQ(TakeDebug(), "Steam already initialised\nSteam already initialised\n");
}

TEST_F(SteamTest, DoubleWhoseLoadFailsTakesTheFailedPathWithItsErrorNumber) {
    steam = std::make_unique<SteamDouble>();
    steam->loadFails = true;
    Start(480);
    EXPECT_NE(TakeDebug().find("ERROR: Failed to load steam_api.dll error 126\n"), std::string::npos);
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(SteamTest, MissingExportsAreEachReportedAndTheLibraryIsReleased) {
    steam = std::make_unique<SteamDouble>();
    // Two missing names: both must be reported before the load gives up, not only the first.
    steam->missingExports = {"SteamAPI_Init", "SteamAPI_UnregisterCallResult"};
    Start(480);
    EXPECT_EQ(debug.pieces,
              (std::vector<std::string>{"Steam_Init\n", "ERROR: Failed to find function SteamAPI_Init error 127\n",
                                        "ERROR: Failed to find function SteamAPI_UnregisterCallResult error 127\n",
                                        "Failed LoadSteamLib() call: Failed to find steam api functions\n",
                                        "SteamInit failed: Failed to find steam api functions\n"}));
    EXPECT_FALSE(steam->loaded);
    EXPECT_EQ(steam->Count("SteamAPI_InitSafe"), 0);
}

TEST_F(SteamTest, InitSafeFailureReleasesTheLibraryAndLeavesNoCallbackObject) {
    steam = std::make_unique<SteamDouble>();
    steam->initSafeResult = false;
    Start(480);
    EXPECT_EQ(debug.pieces,
              (std::vector<std::string>{
                  "Steam_Init\n", "Steam - SteamAPI_InitSafe\n", "SteamAPI_InitSafe() failed\n", "Steam_Init\n",
                  "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"}));
    EXPECT_FALSE(steam->loaded);
    EXPECT_EQ(steam->registeredCallbacks(), 0u);
    // The not-initialised answer, -1, once SteamAPI_InitSafe has failed.
    EXPECT_EQ(Call("steam_is_user_logged_on", {}), -1);
}

TEST_F(SteamTest, SuccessfulStartAsksTheInterfacesInTableOrderAndStartsTheGroups) {
    Start(480);
    EXPECT_EQ(debug.pieces, (std::vector<std::string>{"Steam_Init\n",
                                                      "Steam - SteamAPI_InitSafe\n",
                                                      "Steam - SteamClient()->SetWarningMessageHook()\n",
                                                      "Steam - Steam_UserStats_Init()\n",
                                                      "Steam - Steam_RemoteStorage_Init()\n",
                                                      "Steam - Steam_Screenshots_Init()\n",
                                                      "Steam - Steam_Friends_Init()\n",
                                                      "Steam - Steam_UGC_Init()\n",
                                                      "Logged in steam user id 76561197971525103\n",
                                                      "Found 0 subscribed items\n",
                                                      "g_bSteamInitialised being set to true",
                                                      "Steam_Init\n",
                                                      "LoadSteamLib and _steamInit both ok\n"}));
    // Twenty versions, each accessor once, in the layer's table order; another order or an extra
    // ask fails here.
    EXPECT_EQ(steam->askedVersions,
              (std::vector<std::string>{
                  "SteamUser018", "SteamFriends015", "SteamUtils007", "SteamMatchMaking009",
                  "SteamMatchMakingServers002", "STEAMUSERSTATS_INTERFACE_VERSION011", "STEAMAPPS_INTERFACE_VERSION007",
                  "SteamNetworking005", "STEAMREMOTESTORAGE_INTERFACE_VERSION013",
                  "STEAMSCREENSHOTS_INTERFACE_VERSION002", "STEAMHTTP_INTERFACE_VERSION002",
                  "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", "SteamController003", "STEAMUGC_INTERFACE_VERSION007",
                  "STEAMAPPLIST_INTERFACE_VERSION001", "STEAMMUSIC_INTERFACE_VERSION001",
                  "STEAMMUSICREMOTE_INTERFACE_VERSION001", "STEAMHTMLSURFACE_INTERFACE_VERSION_003",
                  "STEAMINVENTORY_INTERFACE_V001", "STEAMVIDEO_INTERFACE_V001"}));
    EXPECT_TRUE(steam->hooked);
    // Stats, achievements, overlay, screenshots and three workshop callbacks.
    EXPECT_EQ(steam->registeredCallbacks(), 8u);
    EXPECT_EQ(Call("steam_initialised", {}), 1);
    debug.pieces.clear();
    // A second start while initialised only prints the notice; after Steam_Shutdown the double
    // must be shut down, released and cleared of callbacks.
    Steam_Init();
    EXPECT_EQ(TakeDebug(), "Steam already initialised\n");
    Steam_Shutdown();
    EXPECT_EQ(TakeDebug(), "Steam_Shutdown\n");
    EXPECT_TRUE(steam->shutDown);
    EXPECT_FALSE(steam->loaded);
    EXPECT_EQ(steam->registeredCallbacks(), 0u);
    EXPECT_EQ(Call("steam_initialised", {}), 0);
    // An initialised layer starts again after a restart.
    Steam_Init();
    EXPECT_TRUE(Steam_IsInitialised());
}

TEST_F(SteamTest, NullInterfaceStopsTheTableAndItsBuiltInsGiveNotInitialisedResults) {
    steam = std::make_unique<SteamDouble>();
    steam->nullVersion = "SteamMatchMaking009";
    Start(480);
    // Four asks: user, friends and utils succeed, the fourth is null and nothing after it is
    // asked.
    EXPECT_EQ(steam->askedVersions.size(), 4u);
    EXPECT_EQ(steam->askedVersions.back(), "SteamMatchMaking009");
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(Call("steam_is_user_logged_on", {}), 1);   // asked before the null one
    // Stats, storage, leaderboards, apps and workshop come after the null entry in the table, so
    // their built-ins give not-initialised answers while the user one works.
    EXPECT_EQ(Call("steam_get_stat_int", {S("kills")}), -1);
    EXPECT_EQ(Call("steam_file_exists", {S("a")}), -1);
    EXPECT_EQ(Call("steam_upload_score", {S("b"), N(3)}), -1);
    EXPECT_EQ(Text("steam_current_game_language", {N(0)}), "");
    EXPECT_EQ(Call("steam_ugc_num_subscribed_items", {}), -1);
    // The stats request is never sent, since the stats interface's version was never asked.
    EXPECT_EQ(steam->Count("RequestCurrentStats"), 0);
    EXPECT_NE(TakeDebug().find("SteamUGC is NULL, stopping init\n"), std::string::npos);
}

TEST_F(SteamTest, WarningHookPrintsTheClientsTextAsData) {
    Start(480);
    ASSERT_NE(steam->warningHook, nullptr);
    debug.pieces.clear();
    // Format-like text must come out unchanged, showing it is printed as data and not used as a
    // format.
    steam->warningHook(1, "%s%n%x");
    EXPECT_EQ(TakeDebug(), "%s%n%x");
}

TEST_F(SteamTest, ZeroCallHandleIsNeverRegisteredAndAHeldCallIsClearedBeforeItsOwnerRuns) {
    Start(480);
    struct Owner {
        void On(LeaderboardFindResult_t*, bool) {
            activeInside = call.IsActive();
            ++runs;
        }
        CCallResult<Owner, LeaderboardFindResult_t> call;
        bool activeInside = true;
        int runs = 0;
    } owner;
    const size_t before = steam->registeredCallResults();
    // A zero handle leaves the count unchanged.
    owner.call.Set(0, &owner, &Owner::On);
    EXPECT_EQ(steam->registeredCallResults(), before);
    // The second Set replaces this one, so two answers are queued but only one registration
    // remains.
    owner.call.Set(steam->Answer(LeaderboardFindResult_t{1, 1}), &owner, &Owner::On);
    // A second call replaces the first, which is unregistered.
    owner.call.Set(steam->Answer(LeaderboardFindResult_t{2, 1}), &owner, &Owner::On);
    EXPECT_EQ(steam->registeredCallResults(), before + 1);
    // One pump delivers both queued answers; the owner runs once, for the handle it still holds.
    Frame();
    EXPECT_EQ(owner.runs, 1);
    // IsActive is false inside the handler: the hold is cleared before the owner's method runs.
    EXPECT_FALSE(owner.activeInside);
}
