// The service groups against the double: stats, leaderboards, cloud files and publishing,
// screenshots, user and overlay, and workshop items.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Array.h"
#include "Files/Steam/SteamTestSupport.h"
#include "Services/LoadSave.h"

using namespace steamtest;

namespace {

// Exercises the Steam built-ins through the SteamTest fixture against the SteamDouble. A test may
// first swap in a freshly configured SteamDouble, then calls Start or StartReady, calls built-ins
// by name, and advances time with Frame. It then checks the double's recorded calls, the debug
// text gathered by TakeDebug and the asynchronous events that Frame returns. Frame is what
// delivers queued callbacks and call results, so the same query asked before and after a Frame
// checks different states, and the order of steps in each test matters. Two local helpers support
// the tests: Python runs a python3 one-liner on a written file so JSON text can be read by a real
// parser, and MixedArray builds an array value from a list of values.
std::string Python(const std::string& script, const std::string& file) {
    // The script sits inside single quotes so its double quotes reach python3 unchanged, and the
    // file path follows as the script's sys.argv[1].
    const std::string command = "python3 -c '" + script + "' " + file;
    std::string out;
    // Only standard output is captured; if the process cannot be started the result is an empty
    // string, which makes the caller's comparison fail.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Builds an array whose element i is items[i]; after each element is set in place, the item is
// released through a local copy because items is const, so the vector's values must not be used
// again by the caller.
RValue MixedArray(const std::vector<RValue>& items) {
    RValue arr = RValue_MakeUndefined();
    arr.kind = VALUE_ARRAY;
    arr.flags = 0;
    arr.pRefArray = RefDynamicArray_New(&arr);
    for (size_t i = 0; i < items.size(); ++i) {
        RValue_ArraySetInPlace(&arr, &items[i], ArrayIndex_Pack(0, static_cast<int32_t>(i)));
        RValue copy = items[i];
        RValue_Free(&copy);
    }
    return arr;
}

}  // namespace

// --- stats and achievements ---

TEST_F(SteamTest, StatChangesWaitForTheStatsThenAreStoredTogetherOnTheNextFrame) {
    // A fresh double is made before Start so the achievement and stat exist when the start-up
    // stats request is answered.
    steam = std::make_unique<SteamDouble>();
    steam->achievements["WIN"] = false;
    steam->intStats["kills"] = 7;
    Start(480);
    // Until the first Frame delivers the stats, reads answer 0 and writes are refused without
    // reaching Steam.
    EXPECT_EQ(Call("steam_stats_ready", {}), 0);
    EXPECT_EQ(Call("steam_set_achievement", {S("WIN")}), 0);
    EXPECT_EQ(Call("steam_get_stat_int", {S("kills")}), 0);
    EXPECT_EQ(steam->Count("SetAchievement"), 0);
    // Clearing the gathered debug text here means only the text printed by this Frame is compared.
    debug.pieces.clear();
    Frame();
    EXPECT_EQ(TakeDebug(), "Received stats and achievements from Steam\n");
    // After the stats arrive, reads come from Steam: kills reads 7, the value set in the double.
    EXPECT_EQ(Call("steam_stats_ready", {}), 1);
    EXPECT_EQ(Call("steam_get_stat_int", {S("kills")}), 7);
    EXPECT_EQ(Call("steam_set_achievement", {S("WIN")}), 1);
    EXPECT_EQ(Call("steam_set_stat_float", {S("speed"), N(2.5)}), 1);
    EXPECT_EQ(Call("steam_get_stat_float", {S("speed")}), 2.5);
    EXPECT_EQ(Call("steam_get_achievement", {S("WIN")}), 1);
    // NONE is not among the double's achievements, so the set is refused and returns 0.
    EXPECT_EQ(Call("steam_set_achievement", {S("NONE")}), 0);   // refused by Steam
    // The sets made since the last store are sent in one StoreStats call on this Frame.
    Frame();
    EXPECT_EQ(TakeDebug(), "StoreStats called\n");
    // With nothing changed since the store, this Frame sends nothing more, so the count stays at
    // one.
    Frame();
    EXPECT_EQ(steam->Count("StoreStats"), 1);
}

// Queued callbacks name app 999 and 481 besides this app 480; only the ones for 480 may be acted
// on.
TEST_F(SteamTest, StatsCallbacksOfAnotherAppAreIgnoredAndARefusedStoreIsTriedAgain) {
    Start(480);
    steam->Queue(UserStatsStored_t{999, 1});
    steam->Queue(UserStatsStored_t{480, 8});
    steam->Queue(UserStatsReceived_t{481, 1, 0});
    debug.pieces.clear();
    // Setting statsResult before the first Frame lets the start-up request be answered with
    // success.
    steam->statsResult = 1;
    Frame();
    // The start-up answer (this app) arrived before the others.
    EXPECT_EQ(TakeDebug(), "Received stats and achievements from Steam\nStoreStats - some failed to validate\n");
    // While the double refuses stores, the pending change stays pending and is sent again on later
    // frames.
    steam->storeAccepted = false;
    EXPECT_EQ(Call("steam_set_stat_int", {S("kills"), N(3)}), 1);
    Frame();
    Frame();
    steam->storeAccepted = true;
    Frame();
    Frame();
    // Three StoreStats calls in all across these frames: the refused attempts followed by the
    // accepted one, after which no store is left pending.
    EXPECT_EQ(steam->Count("StoreStats"), 3);
}

TEST_F(SteamTest, StatsThatNeverArriveStayNotReadyAndResetsDoNothing) {
    steam = std::make_unique<SteamDouble>();
    // A failing result for the stats request, set before Start so the start-up request gets it.
    steam->statsResult = 2;
    Start(480);
    debug.pieces.clear();
    Frame();
    EXPECT_EQ(TakeDebug(), "RequestStats - failed: 2\n");
    // The reset's own result is not checked; only its effect on the double matters here.
    builtintest::Call("steam_reset_all_stats", {});
    // While stats have not arrived, a reset does not reach Steam.
    EXPECT_EQ(steam->Count("ResetAllStats"), 0);
    EXPECT_EQ(Call("steam_stats_ready", {}), 0);
    // The failed request is not repeated, so stats stay not ready.
    EXPECT_EQ(steam->Count("RequestCurrentStats"), 1);
}

// --- leaderboards ---

TEST_F(SteamTest, QueuedPostsShareOneFindAndGoNewestFirstKeepingTheBetterScore) {
    steam = std::make_unique<SteamDouble>();
    // Registers the board under the handle the double answers its find with.
    steam->boards["hi"] = 0x77;
    StartReady(480);
    // Both posts are queued behind a single find and get post ids 1 and 2 in call order.
    EXPECT_EQ(Call("steam_upload_score_ext", {S("hi"), N(10), N(1)}), 1);
    EXPECT_EQ(Call("steam_upload_score", {S("hi"), N(20)}), 2);
    EXPECT_EQ(steam->Count("FindLeaderboard(hi)"), 1);
    // The first Frame delivers the find answer and sends the queued posts, but their results only
    // come back on the next Frame.
    EXPECT_TRUE(Frame().empty());
    ASSERT_EQ(steam->uploads.size(), 2u);
    // The newest post, 20, is sent first; both queued posts use method 1, even though the first
    // was made forced.
    EXPECT_EQ(steam->uploads[0].score, 20);
    EXPECT_EQ(steam->uploads[1].score, 10);
    EXPECT_EQ(steam->uploads[0].method, 1);
    EXPECT_EQ(steam->uploads[1].method, 1);
    const auto events = Frame();
    ASSERT_EQ(events.size(), 2u);
    // Events come back with the number 69, in the order the posts were sent, so post 2 reports
    // first.
    EXPECT_EQ(events[0].number, 69);
    EXPECT_EQ(Str(events[0].map, "event_type"), "leaderboard_upload");
    EXPECT_EQ(Str(events[0].map, "lb_name"), "hi");
    EXPECT_EQ(Num(events[0].map, "post_id"), 2);
    EXPECT_EQ(Num(events[0].map, "score"), 20);
    EXPECT_EQ(Num(events[0].map, "success"), 1);
    EXPECT_EQ(Num(events[0].map, "updated"), 1);
    EXPECT_EQ(Num(events[1].map, "post_id"), 1);
    // Once found, a forced post goes straight out with the force method.
    EXPECT_EQ(Call("steam_upload_score_ext", {S("hi"), N(5), N(1)}), 3);
    // With the board handle known, the forced post is sent at once with method 2 and needs no
    // further find.
    EXPECT_EQ(steam->uploads.back().method, 2);
    EXPECT_EQ(steam->Count("FindLeaderboard(hi)"), 1);
}

TEST_F(SteamTest, PostIdsLeaveRequestIdsAloneAndNotLoggedOnUsesNoId) {
    steam = std::make_unique<SteamDouble>();
    steam->boards["hi"] = 0x77;
    StartReady(480);
    // Download request ids and upload post ids are counted separately, so the uploads below start
    // again at 1.
    const double first = Call("steam_download_scores", {S("hi"), N(1), N(10)});
    EXPECT_EQ(Call("steam_upload_score", {S("hi"), N(1)}), 1);
    EXPECT_EQ(Call("steam_upload_score", {S("hi"), N(2)}), 2);
    // The next download id is first + 1: the two uploads in between did not use up a request id.
    EXPECT_EQ(Call("steam_download_scores_around_user", {S("hi"), N(-1), N(1)}), first + 1);
    // While not logged on, uploads and downloads answer -1 and creating a board answers 0, each
    // with its own message.
    steam->loggedOn = false;
    debug.pieces.clear();
    EXPECT_EQ(Call("steam_upload_score", {S("hi"), N(3)}), -1);
    EXPECT_EQ(Call("steam_download_friends_scores", {S("hi")}), -1);
    EXPECT_EQ(Call("steam_create_leaderboard", {S("new"), N(1), N(1)}), 0);
    EXPECT_EQ(TakeDebug(), "Upload score failed: must be logged on\nDownload scores failed: must be logged on\n"
                           "Create leaderboard failed: must be logged on\n");
    steam->loggedOn = true;
    // Refused calls took no ids: the next post is 3 and the next download is first + 2.
    EXPECT_EQ(Call("steam_upload_score", {S("hi"), N(4)}), 3);
    EXPECT_EQ(Call("steam_download_scores", {S("hi"), N(1), N(10)}), first + 2);
}

TEST_F(SteamTest, DetailBytesUpToThePositionBecomeZeroPaddedWords) {
    steam = std::make_unique<SteamDouble>();
    steam->boards["hi"] = 0x77;
    StartReady(480);
    // Creating the board and running one Frame gets its handle, so every upload below is sent at
    // once.
    Call("steam_create_leaderboard", {S("hi"), N(2), N(1)});
    Frame();
    const int buffer = Buffer_Create(512, 1, 1);
    IBuffer* b = Buffer_Find(buffer);
    // Bytes are 1, 2, 3 and onward, so a word's contents show which buffer bytes were copied.
    for (int i = 0; i < 512; ++i) b->data[i] = static_cast<unsigned char>(i + 1);
    struct Case {
        int position;
        size_t words;
        const char* warning;
    };
    // Bytes from the buffer start up to its position are sent as four-byte words: 300 bytes are
    // cut to 256 with a warning, giving 64 words; 5 bytes round up to 2 words; position 0 sends
    // none.
    const Case cases[] = {
        {300, 64, "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 bytes\n"},
        {5, 2, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        b->position = c.position;
        debug.pieces.clear();
        Call("steam_upload_score_buffer", {S("hi"), N(1), N(buffer)});
        EXPECT_EQ(TakeDebug(), c.warning) << c.position;
        EXPECT_EQ(steam->uploads.back().details.size(), c.words) << c.position;
    }
    // uploads[1] is the position-5 case, since the board creation made no upload before the first
    // case.
    const auto& five = steam->uploads[1].details;
    // The five copied bytes come first in memory, and the rest of the second word is zero.
    const unsigned char expected[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(five.data(), expected, 8), 0);
    debug.pieces.clear();
    // An unknown buffer still posts the score, with no detail words, and takes post id 4.
    EXPECT_EQ(Call("steam_upload_score_buffer_ext", {S("hi"), N(1), N(999), N(1)}), 4);
    EXPECT_EQ(TakeDebug(), "buffer index 999 does not exist - no data will be uploaded\n");
    EXPECT_TRUE(steam->uploads.back().details.empty());
    Buffer_Free(buffer);
}

TEST_F(SteamTest, MissingBoardEndsQueuedDownloadsWithStatusMinusOneAndDropsPosts) {
    // The default double has no boards, so the find for nope fails.
    StartReady(480);
    const double id = Call("steam_download_scores", {S("nope"), N(1), N(10)});
    EXPECT_EQ(Call("steam_upload_score", {S("nope"), N(1)}), 1);
    debug.pieces.clear();
    // The failed find ends the queued download with one event carrying status -1, a numeric
    // lb_name of 0 and no entries; the queued post is dropped without an event.
    const auto events = Frame();
    EXPECT_EQ(TakeDebug(), "Failed to find leaderboard \"nope\"\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Str(events[0].map, "event_type"), "leaderboard_download");
    EXPECT_EQ(Num(events[0].map, "id"), id);
    EXPECT_EQ(Num(events[0].map, "status"), -1);
    EXPECT_EQ(Num(events[0].map, "lb_name"), 0);
    EXPECT_EQ(Num(events[0].map, "entries"), 0);
    // Nothing about the failed name is left to report on later frames.
    EXPECT_TRUE(Frame().empty());
    // The name can be used again: a new find starts.
    Call("steam_upload_score", {S("nope"), N(1)});
    EXPECT_EQ(steam->Count("FindLeaderboard(nope)"), 2);
}

TEST_F(SteamTest, FindRetriesAfterEveryIoFailure) {
    steam = std::make_unique<SteamDouble>();
    steam->boards["hi"] = 0x77;
    StartReady(480);
    // The next two find answers are IO failures; each causes the find to be sent again on the
    // following frame.
    steam->ioFailures = 2;
    Call("steam_upload_score", {S("hi"), N(1)});
    debug.pieces.clear();
    Frame();
    Frame();
    Frame();
    // Three frames: two failed answers, then the found board, at which point the queued post is
    // sent.
    EXPECT_EQ(TakeDebug(), "IO Error finding leaderboard \"hi\" - retrying\nIO Error finding leaderboard \"hi\" - "
                           "retrying\nfound leaderboard: hi\nSending queued LB post: hi, 1 \n");
    EXPECT_EQ(steam->Count("FindLeaderboard(hi)"), 3);
    EXPECT_EQ(steam->uploads.size(), 1u);
}

TEST_F(SteamTest, LongBoardNamesAreStoredCutAndStillMatch) {
    StartReady(480);
    // A 200-character name; both calls below must end up using the same 127-character cut name.
    const std::string name(200, 'n');
    EXPECT_EQ(Call("steam_create_leaderboard", {S(name.c_str()), N(1), N(1)}), 1);
    // The upload shares the board being created rather than starting its own find.
    EXPECT_EQ(Call("steam_upload_score", {S(name.c_str()), N(9)}), 1);
    debug.pieces.clear();
    Frame();
    // The create is sent with the cut name and the create's two numeric arguments, and no plain
    // find is made.
    EXPECT_EQ(steam->Count("FindOrCreateLeaderboard(" + std::string(127, 'n') + ",1,1)"), 1);
    EXPECT_EQ(steam->Count("FindLeaderboard"), 0);
    EXPECT_EQ(TakeDebug(), "found leaderboard: " + std::string(127, 'n') + "\nSending queued LB post: " +
                               std::string(127, 'n') + ", 9 \n");
}

TEST_F(SteamTest, DownloadEntriesAreCutToAHundredAndTheirTextReadsAsJson) {
    steam = std::make_unique<SteamDouble>();
    steam->boards["hi"] = 0x77;
    // Each name holds a character that must be escaped in JSON: a quote, a backslash, a tab and a
    // newline.
    const char* names[] = {"a\"b", "c\\d", "tab\there", "line\nfeed"};
    for (int i = 0; i < 4; ++i) {
        steam->friendNames[100 + i] = names[i];
        // Entry i has rank i + 1 and score 1000 - i; only the first entry gets detail words.
        DownloadedEntry e{{static_cast<SteamId_t>(100 + i), i + 1, 1000 - i, 0, 0}, {}};
        if (i == 0) e.details = {0x64636261};   // "abcd"
        steam->entries.push_back(e);
    }
    StartReady(480);
    const double id = Call("steam_download_scores", {S("hi"), N(1), N(4)});
    // The first Frame finds the board; the queued download is answered on the second.
    Frame();
    auto events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Num(events[0].map, "id"), id);
    EXPECT_EQ(Num(events[0].map, "status"), 0);
    EXPECT_EQ(Str(events[0].map, "lb_name"), "hi");
    EXPECT_EQ(Num(events[0].map, "num_entries"), 4);
    const std::string file = folders.tmp / "entries.json";
    TempFolder::Write(file, Str(events[0].map, "entries"));
    // A real JSON parser reads the text back: names come out as given, and the first entry's
    // detail bytes appear under data in base64, while entries without details have no data key.
    EXPECT_EQ(Python("import json,sys; d=json.load(open(sys.argv[1]))[\"entries\"]; "
                     "print(json.dumps([[e[\"name\"], e[\"score\"], e[\"rank\"], e.get(\"data\")] for e in d]))",
                     file),
              "[[\"a\\\"b\", 1000, 1, \"YWJjZA==\"], [\"c\\\\d\", 999, 2, null], [\"tab\\there\", 998, 3, null], "
              "[\"line\\nfeed\", 997, 4, null]]\n");
    // The double now answers with 150 entries; the event lists only the first 100.
    steam->downloadedCount = 150;
    Call("steam_download_scores", {S("hi"), N(1), N(150)});
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Num(events[0].map, "num_entries"), 100);
    TempFolder::Write(file, Str(events[0].map, "entries"));
    EXPECT_EQ(Python("import json,sys; print(len(json.load(open(sys.argv[1]))[\"entries\"]))", file), "100\n");
    // No entries: the opening text is followed directly by the end.
    steam->downloadedCount = 0;
    Call("steam_download_scores", {S("hi"), N(1), N(0)});
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Str(events[0].map, "entries"), "{\n\"entries\": [\n]}");
}

TEST_F(SteamTest, DownloadIoFailureGivesStatusMinusOne) {
    steam = std::make_unique<SteamDouble>();
    steam->boards["hi"] = 0x77;
    StartReady(480);
    // Create and one Frame get the board handle, so the download below is sent at once.
    Call("steam_create_leaderboard", {S("hi"), N(0), N(0)});
    Frame();
    // The failure is set after the find so it hits the download answer, not the find.
    steam->ioFailures = 1;
    Call("steam_download_scores", {S("hi"), N(1), N(4)});
    debug.pieces.clear();
    const auto events = Frame();
    EXPECT_EQ(TakeDebug(), "Download leaderboard scores: IO Failure\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Num(events[0].map, "status"), -1);
}

// --- cloud files, publishing and screenshots ---

TEST_F(SteamTest, CloudFilesWriteWithinTheTextAndReadBack) {
    StartReady(480);
    // Writes the first N bytes of the text and records the file for sync platforms -1.
    EXPECT_EQ(Call("steam_file_write", {S("f"), S("hello"), N(5)}), 1);
    EXPECT_EQ(steam->files["f"], "hello");
    EXPECT_EQ(steam->syncPlatforms["f"], -1);
    EXPECT_EQ(Text("steam_file_read", {S("f")}), "hello");
    // A size beyond the text writes only the text's three bytes.
    EXPECT_EQ(Call("steam_file_write", {S("g"), S("abc"), N(100000)}), 1);
    EXPECT_EQ(steam->files["g"], "abc");
    // A negative size is refused and no file is made.
    EXPECT_EQ(Call("steam_file_write", {S("h"), S("abc"), N(-1)}), 0);
    EXPECT_EQ(steam->files.count("h"), 0u);
    EXPECT_EQ(Call("steam_file_size", {S("f")}), 5);
    // Quota and cloud settings are read straight from the double.
    EXPECT_EQ(Call("steam_get_quota_total", {}), 1000);
    EXPECT_EQ(Call("steam_get_quota_free", {}), 400);
    EXPECT_EQ(Call("steam_is_cloud_enabled_for_app", {}), 0);
    EXPECT_EQ(Call("steam_is_cloud_enabled_for_account", {}), 1);
    debug.pieces.clear();
    // A missing file gives an empty text with a message; an existing empty file also gives an
    // empty text, but with no message, so only one message is expected.
    EXPECT_EQ(Text("steam_file_read", {S("missing")}), "");
    steam->files["empty"] = "";
    EXPECT_EQ(Text("steam_file_read", {S("empty")}), "");
    EXPECT_EQ(TakeDebug(), "File read failed: file does not exist\n");
    EXPECT_EQ(Call("steam_file_delete", {S("f")}), 1);
    EXPECT_EQ(Call("steam_file_exists", {S("f")}), 0);
    // steam_file_write_file reads its local file from the save area.
    TempFolder::Write(folders.save() + "local.txt", "from disk");
    EXPECT_EQ(Call("steam_file_write_file", {S("cloud"), S("local.txt")}), 1);
    EXPECT_EQ(steam->files["cloud"], "from disk");
    EXPECT_EQ(Call("steam_file_write_file", {S("cloud"), S("nope.txt")}), 0);
    EXPECT_EQ(TakeDebug(), "Failed to find local file nope.txt\n");
}

TEST_F(SteamTest, PublishSharesThenPublishesAndRefusesASecondWhileBusy) {
    StartReady(480);
    steam->files["lvl"] = "data";
    // An empty preview name means only the content file is shared before the publish.
    EXPECT_EQ(Call("steam_publish_workshop_file", {S("lvl"), S(""), S("Title"), S("Desc")}), 1);
    EXPECT_EQ(steam->Count("FileShare"), 1);
    debug.pieces.clear();
    // While the first publish waits for its answers, a second is refused.
    EXPECT_EQ(Call("steam_publish_workshop_file", {S("lvl"), S(""), S("Title"), S("Desc")}), 0);
    EXPECT_EQ(TakeDebug(), "Workshop publish already in progress...\n");
    // The share answer on this Frame triggers the publish call, with the app id 480 filled in
    // between the preview and the title.
    Frame();
    EXPECT_EQ(steam->Count("PublishWorkshopFile(lvl,,480,Title,Desc,0,0)"), 1);
    Frame();
    EXPECT_EQ(TakeDebug(), "File share success\nworkshop publish success\n");
    // Once the publish answer has arrived, the state is idle again and a new publish is accepted.
    EXPECT_EQ(Call("steam_publish_workshop_file", {S("lvl"), S(""), S("T"), S("D")}), 1);
}

TEST_F(SteamTest, FailedShareReturnsThePublishToIdleOnceBothAnswered) {
    StartReady(480);
    steam->files["lvl"] = "data";
    steam->files["pic"] = "png";
    // Every share fails with result 2, so both the content share and the preview share fail.
    steam->shareResult = 2;
    EXPECT_EQ(Call("steam_publish_workshop_file", {S("lvl"), S("pic"), S("T"), S("D")}), 1);
    EXPECT_EQ(steam->Count("FileShare"), 2);
    debug.pieces.clear();
    // Both failure answers arrive on one Frame; no publish call follows either.
    Frame();
    EXPECT_EQ(TakeDebug(), "File share failed with error: 2\nFile share failed with error: 2\n");
    EXPECT_EQ(steam->Count("PublishWorkshopFile"), 0);
    // This call gets past the busy check and fails on the missing preview file instead, which
    // shows the earlier publish was left idle.
    EXPECT_EQ(Call("steam_publish_workshop_file", {S("lvl"), S("missing"), S("T"), S("D")}), 0);
    EXPECT_EQ(TakeDebug(), "Write file \"missing\" to remote storage first\n");
    // Not being logged on refuses both publishing and plain sharing before any call reaches the
    // double.
    steam->loggedOn = false;
    EXPECT_EQ(Call("steam_publish_workshop_file", {S("lvl"), S(""), S("T"), S("D")}), 0);
    EXPECT_EQ(Call("steam_file_share", {S("lvl")}), 0);
    EXPECT_EQ(TakeDebug(), "Workshop publish error - user must be logged on\nFile share failed: must be logged on\n");
}

TEST_F(SteamTest, ScreenshotRequestIsReadOnceAndSendingResolvesTheFile) {
    StartReady(480);
    // A request flag is set only by a ScreenshotRequested_t callback and reading it clears it, so
    // it answers 1 just once.
    EXPECT_EQ(Call("steam_is_screenshot_requested", {}), 0);
    steam->Queue(ScreenshotRequested_t{});
    Frame();
    EXPECT_EQ(Call("steam_is_screenshot_requested", {}), 1);
    EXPECT_EQ(Call("steam_is_screenshot_requested", {}), 0);
    debug.pieces.clear();
    // The screenshot file is looked for in the save area; if it is missing the call answers -1.
    EXPECT_EQ(Call("steam_send_screenshot", {S("shot.png"), N(4), N(3)}), -1);
    EXPECT_EQ(TakeDebug(), "steam_send_screenshot: failed to find file shot.png\n");
    TempFolder::Write(folders.save() + "shot.png", "png");
    // Once the file exists, its full save-area path and the given size are sent, and the double's
    // handle is returned.
    EXPECT_EQ(Call("steam_send_screenshot", {S("shot.png"), N(4), N(3)}), 4294967281.0);
    EXPECT_EQ(steam->screenshots.back(), folders.save() + "shot.png 4x3");
}

// --- user, friends, overlay ---

TEST_F(SteamTest, OverlayOpensKnownPagesAndFollowsTheOverlayCallback) {
    StartReady(480);
    // Only known page indexes open the overlay: 6 and -1 are refused without any call to the
    // double.
    EXPECT_EQ(Call("steam_activate_overlay", {N(6)}), 0);
    EXPECT_EQ(Call("steam_activate_overlay", {N(-1)}), 0);
    EXPECT_EQ(steam->Count("ActivateGameOverlay("), 0);
    EXPECT_EQ(Call("steam_activate_overlay", {N(5)}), 1);
    EXPECT_EQ(steam->calls.back(), "ActivateGameOverlay(Achievements)");
    EXPECT_EQ(Call("steam_activate_overlay_store", {N(99)}), 1);
    EXPECT_EQ(steam->calls.back(), "ActivateGameOverlayToStore(99,0)");
    // Whether the overlay is active follows GameOverlayActivated_t callbacks, not the activate
    // calls.
    EXPECT_EQ(Call("steam_is_overlay_enabled", {}), 1);
    EXPECT_EQ(Call("steam_is_overlay_activated", {}), 0);
    debug.pieces.clear();
    steam->Queue(GameOverlayActivated_t{1});
    Frame();
    EXPECT_EQ(Call("steam_is_overlay_activated", {}), 1);
    steam->Queue(GameOverlayActivated_t{0});
    Frame();
    EXPECT_EQ(Call("steam_is_overlay_activated", {}), 0);
    EXPECT_EQ(TakeDebug(), "Steam overlay now active\nSteam overlay now inactive\n");
}

TEST_F(SteamTest, UserIdsAppAndLanguagesComeFromSteam) {
    StartReady(480);
    RValue id = builtintest::Call("steam_get_user_steam_id", {});
    ASSERT_EQ(RValue_Kind(&id), VALUE_INT64);
    // The account id is the low 32 bits of the 64-bit user id.
    EXPECT_EQ(static_cast<uint32_t>(id.v64 & 0xFFFFFFFF), Call("steam_get_user_account_id", {}));
    EXPECT_EQ(Call("steam_get_app_id", {}), 480);
    EXPECT_EQ(Call("steam_is_user_logged_on", {}), 1);
    EXPECT_EQ(Text("steam_get_persona_name", {}), "Player One");
    EXPECT_EQ(Text("steam_current_game_language", {N(0)}), "english");
    EXPECT_EQ(Text("steam_available_languages", {N(0)}), "english,german");
}

TEST_F(SteamTest, PersonaNamesAtHandAnswerWithTheirOwnEvents) {
    steam = std::make_unique<SteamDouble>();
    steam->friendNames[5] = "Ann";
    steam->friendNames[6] = "Bob";
    // The double has names for 5 and 6 at hand, while 7 must be fetched, so only the first two
    // finish at once.
    steam->namesToFetch = {7};
    StartReady(480);
    const double a = Call("steam_get_user_persona_name", {I64(5)});
    const double b = Call("steam_get_user_persona_name", {I64(6)});
    const double c = Call("steam_get_user_persona_name", {I64(7)});
    // Each request gets its own id, including the one still waiting for its name.
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // Names at hand finish without a Frame, in the order they were asked.
    const auto events = TakeFinished();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Str(events[0].map, "event_type"), "user_persona_name");
    EXPECT_EQ(Num(events[0].map, "id"), a);
    EXPECT_EQ(Str(events[0].map, "persona_name"), "Ann");
    EXPECT_EQ(Int64(events[0].map, "steamid"), 5);
    EXPECT_EQ(Num(events[1].map, "id"), b);
    EXPECT_EQ(Str(events[1].map, "persona_name"), "Bob");
}

// --- workshop ---

TEST_F(SteamTest, ItemTagsAreTheArraysTextsInOrder) {
    StartReady(480);
    // Only the array's texts become tags, in order; the number between them is left out.
    EXPECT_EQ(Call("steam_ugc_set_item_tags", {I64(1), MixedArray({S("a"), N(1), S("b")})}), 1);
    EXPECT_EQ(steam->tagsSet, (std::vector<std::string>{"a", "b"}));
    // An array with no texts, or a value that is not an array, is refused without reaching the
    // double.
    EXPECT_EQ(Call("steam_ugc_set_item_tags", {I64(1), MixedArray({N(1), N(2)})}), 0);
    EXPECT_EQ(Call("steam_ugc_set_item_tags", {I64(1), S("a")}), 0);
    EXPECT_EQ(steam->Count("SetItemTags"), 1);
}

// Item content is a folder in the save area or the game folder; a link leading out of either is
// refused before the service hears of it.
TEST_F(SteamTest, ItemContentRefusesAFolderLinkLeadingOutOfItsPlace) {
    StartReady(480);
    // A folder outside both the save area and the game folder, which the links below lead to.
    const std::string outside = folders.tmp / "outside";
    mkdir(outside.c_str(), 0777);
    mkdir((folders.save() + "content").c_str(), 0777);
    mkdir((folders.game() + "shipped").c_str(), 0777);
    ASSERT_EQ(symlink(outside.c_str(), (folders.save() + "slink").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (folders.game() + "glink").c_str()), 0);
    // This link points at the temporary root, so up/outside walks out of the save area through it.
    ASSERT_EQ(symlink((folders.tmp / "").c_str(), (folders.save() + "up").c_str()), 0);
    struct Case {
        const char* folder;
        const char* given;   // the path the service gets, "" when it is not asked
    } cases[] = {
        {"slink", ""},
        {"glink", ""},
        {"up/outside", ""},
        {"content", "save/Game/content"},
        {"shipped", "game/shipped"},
    };
    // Refused folders answer 0 and make no call; accepted ones answer 1 and pass the folder's full
    // path.
    for (const Case& c : cases) {
        const int before = steam->Count("SetItemContent");
        EXPECT_EQ(Call("steam_ugc_set_item_content", {I64(1), S(c.folder)}), c.given[0] ? 1 : 0) << c.folder;
        ASSERT_EQ(steam->Count("SetItemContent"), before + (c.given[0] ? 1 : 0)) << c.folder;
        // Expected paths are relative to the temporary root, where the save area is save/Game/ and
        // the game folder is game/.
        if (c.given[0]) { EXPECT_EQ(steam->calls.back(), "SetItemContent(1," + (folders.tmp / c.given) + ")"); }
    }
}

TEST_F(SteamTest, ProgressAndSubscribedItemsFillOnlyTheStructuresAsked) {
    steam = std::make_unique<SteamDouble>();
    // Two subscribed items with ids above 32 bits, to check they survive as 64-bit values.
    steam->subscribed = {0x4000000000000001ull, 0x4000000000000002ull};
    StartReady(480);
    // With no map (-1) the call still answers 1 and fills nothing.
    EXPECT_EQ(Call("steam_ugc_get_item_update_progress", {I64(1), N(-1)}), 1);
    const int map = DS_CreateMap();
    EXPECT_EQ(Call("steam_ugc_get_item_update_progress", {I64(1), N(map)}), 1);
    EXPECT_EQ(Num(map, "status_code"), 3);
    EXPECT_EQ(Str(map, "status_string"), "UploadingContent");
    // A byte count above 32 bits comes through unchanged.
    EXPECT_EQ(Num(map, "bytes_processed"), 5e9);
    const int list = DS_CreateList();
    // Without a list nothing is added and the call answers 0; with the list it answers the number
    // added.
    EXPECT_EQ(Call("steam_ugc_get_subscribed_items", {N(-1)}), 0);
    EXPECT_EQ(DS_FindList(list)->Size(), 0);
    EXPECT_EQ(Call("steam_ugc_get_subscribed_items", {N(list)}), 2);
    ASSERT_EQ(DS_FindList(list)->Size(), 2);
    EXPECT_EQ(DS_FindList(list)->GetItem(1)->v64, 0x4000000000000002);
    EXPECT_EQ(Call("steam_ugc_num_subscribed_items", {}), 2);
    DS_DestroyMap(map);
    DS_DestroyList(list);
}

TEST_F(SteamTest, RequestEventsCarryTheirKeysAndIoFailuresGiveResultZero) {
    StartReady(480);
    struct Case {
        const char* event;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"ugc_create_item", {"id", "result", "legal_agreement_required", "published_file_id"}},
        {"ugc_update_item", {"id", "result", "legal_agreement_required"}},
        {"ugc_subscribe_item", {"id", "result", "published_file_id"}},
        {"ugc_unsubscribe_item", {"id", "result", "published_file_id"}},
        {"ugc_download", {"id", "result", "original_filename", "dest_filename", "ugc_handle"}},
    };
    // One request for each event type; each returns the id its event must carry.
    std::vector<double> ids = {
        Call("steam_ugc_create_item", {N(480), N(0)}),
        Call("steam_ugc_submit_item_update", {I64(1), S("note")}),
        Call("steam_ugc_subscribe_item", {I64(77)}),
        Call("steam_ugc_unsubscribe_item", {I64(77)}),
        Call("steam_ugc_download", {I64(55), S("levels/lvl.dat")}),
    };
    // One Frame answers every request, in call order.
    const auto events = Frame();
    ASSERT_EQ(events.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const int m = events[i].map;
        EXPECT_EQ(Str(m, "event_type"), cases[i].event);
        // Each map holds exactly the listed keys plus event_type.
        EXPECT_EQ(DS_FindMap(m)->Size(), static_cast<int>(cases[i].keys.size() + 1)) << cases[i].event;
        for (const std::string& k : cases[i].keys) EXPECT_NE(Find(m, k.c_str()), nullptr) << cases[i].event << k;
        EXPECT_EQ(Num(m, "id"), ids[i]);
        EXPECT_EQ(Num(m, "result"), 1);
    }
    EXPECT_EQ(Int64(events[0].map, "published_file_id"), 0x4000000000000123);
    EXPECT_EQ(Str(events[4].map, "dest_filename"), "levels/lvl.dat");
    // The original file name comes from the double, while dest_filename stays as the caller gave
    // it.
    EXPECT_EQ(Str(events[4].map, "original_filename"), "level.dat");
    EXPECT_EQ(Int64(events[4].map, "ugc_handle"), 55);
    // The download call itself is given the destination resolved inside the save area.
    EXPECT_EQ(steam->Count("UGCDownloadToLocation(55," + folders.save() + "levels/lvl.dat)"), 1);
    // An IO failure still posts the event, but with result 0.
    steam->ioFailures = 1;
    Call("steam_ugc_subscribe_item", {I64(77)});
    const auto failed = Frame();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(Num(failed[0].map, "result"), 0);
}

TEST_F(SteamTest, DownloadsOutsideTheSaveAreaAreRefusedWithoutACall) {
    StartReady(480);
    // Paths leaving the save area, by parent steps or as absolute paths, answer -1 before any call
    // is made.
    EXPECT_EQ(Call("steam_ugc_download", {I64(55), S("../x")}), -1);
    EXPECT_EQ(Call("steam_ugc_download", {I64(55), S("/etc/x")}), -1);
    EXPECT_EQ(steam->Count("UGCDownloadToLocation"), 0);
}

TEST_F(SteamTest, QueriesListTheirResultsOnlyWhenThereAreAny) {
    steam = std::make_unique<SteamDouble>();
    steam->totalMatching = 5;
    StartReady(480);
    // The query handle is a 64-bit value, read out before the returned value is freed.
    const int64_t handle = [&] {
        RValue h = builtintest::Call("steam_ugc_create_query_all", {N(0), N(0), N(1)});
        const int64_t v = h.v64;
        RValue_Free(&h);
        return v;
    }();
    // The double records the arguments along with the app id 480.
    EXPECT_EQ(steam->calls.back(), "CreateQueryAllUGCRequest(0,0,0,480,1)");
    EXPECT_EQ(Call("steam_ugc_query_add_required_tag", {I64(handle), S("maps")}), 1);
    const double id = Call("steam_ugc_send_query", {I64(handle)});
    auto events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Str(events[0].map, "event_type"), "ugc_query");
    EXPECT_EQ(Num(events[0].map, "id"), id);
    // With no results the event has num_results 0 and no results_list key, yet still reports
    // total_matching from the double.
    EXPECT_EQ(Num(events[0].map, "num_results"), 0);
    EXPECT_EQ(Num(events[0].map, "total_matching"), 5);
    EXPECT_EQ(Int64(events[0].map, "ugc_query_handle"), handle);
    EXPECT_EQ(Find(events[0].map, "results_list"), nullptr);
    // The query is released after its answer has been posted.
    EXPECT_EQ(steam->Count("ReleaseQueryUGCRequest"), 1);

    SteamUGCDetails_t d{};
    d.publishedFileId = 0x4000000000000009ull;
    d.result = 1;
    std::strcpy(d.title, "Castle");
    // The owner's low 32 bits, 0x42, are what account_id_owner reports.
    d.owner = 0x0110000100000042ull;
    steam->queryResults = {d};
    Call("steam_ugc_send_query", {I64(handle)});
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    // The results list is referred to by number from the event map, and each list item is in turn
    // the number of a detail map.
    const int list = static_cast<int>(Num(events[0].map, "results_list"));
    ASSERT_NE(DS_FindList(list), nullptr);
    ASSERT_EQ(DS_FindList(list)->Size(), 1);
    const int item = static_cast<int>(RValue_GetReal(DS_FindList(list)->GetItem(0)));
    EXPECT_EQ(Str(item, "title"), "Castle");
    EXPECT_EQ(Int64(item, "published_file_id"), 0x4000000000000009);
    EXPECT_EQ(Num(item, "account_id_owner"), 0x42);
    // Each result map carries 27 keys.
    EXPECT_EQ(DS_FindMap(item)->Size(), 27);
    // Item details carry the same keys beside their own.
    Call("steam_ugc_request_item_details", {I64(9), N(60)});
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Str(events[0].map, "event_type"), "ugc_item_details");
    EXPECT_EQ(Str(events[0].map, "title"), "Castle");
    EXPECT_EQ(Num(events[0].map, "cached_data"), 0);
}

TEST_F(SteamTest, BroadcastCallbacksOfThisAppPostEventsAndInstalledFoldersBecomeReadableOnly) {
    StartReady(480);
    const std::string folder = folders.tmp / "workshop";
    mkdir(folder.c_str(), 0777);
    TempFolder::Write(folder + "/item.txt", "content");
    // Item 42 is installed in folder with the double's flag value 4.
    steam->installed[42] = {folder, 4};
    // Callbacks naming app 999 are ignored: no events and nothing added to the whitelist.
    steam->Queue(RemoteStoragePublishedFileSubscribed_t{42, 999});
    steam->Queue(ItemInstalled_t{999, 42});
    EXPECT_TRUE(Frame().empty());
    debug.pieces.clear();
    steam->Queue(RemoteStoragePublishedFileSubscribed_t{42, 480});
    steam->Queue(RemoteStoragePublishedFileUnsubscribed_t{42, 480});
    steam->Queue(ItemInstalled_t{480, 42});
    const auto events = Frame();
    ASSERT_EQ(events.size(), 3u);
    const char* types[] = {"ugc_item_subscribed", "ugc_item_unsubscribed", "ugc_item_installed"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Str(events[i].map, "event_type"), types[i]);
        EXPECT_EQ(Int64(events[i].map, "published_file_id"), 42);
        // Each event holds only event_type and published_file_id.
        EXPECT_EQ(DS_FindMap(events[i].map)->Size(), 2);
    }
    // The install message prints the id in hexadecimal, 2a for 42, and the install folder is added
    // to the whitelist.
    EXPECT_EQ(TakeDebug(), "Steam UGC - an item was subscribed (42)\nSteam UGC - an item was unsubscribed (42)\n"
                           "SteamUGC - an item was installed (2a)\nAdding Workshop Item to whitelist: " +
                               folder + "\n");
    char out[1024];
    // Files in a whitelisted workshop folder can be read but are not accepted as save paths.
    EXPECT_TRUE(LoadSave_ResolveBundlePath(out, sizeof out, (folder + "/item.txt").c_str()));
    EXPECT_FALSE(LoadSave_ResolveSavePath(out, sizeof out, (folder + "/item.txt").c_str()));
    // Already covered: asked again, nothing more is added.
    const int map = DS_CreateMap();
    // The folder is already whitelisted, so asking for its install info prints nothing new.
    EXPECT_EQ(Call("steam_ugc_get_item_install_info", {I64(42), N(map)}), 1);
    EXPECT_EQ(Str(map, "folder"), folder);
    EXPECT_EQ(Num(map, "legacy_item"), 0);
    EXPECT_EQ(TakeDebug(), "");
    EXPECT_EQ(Call("steam_ugc_get_item_update_info", {I64(42), N(map)}), 1);
    EXPECT_EQ(Num(map, "is_installed"), 1);
    EXPECT_EQ(Num(map, "needs_update"), 0);
    // The size is the double's value for item 42.
    EXPECT_EQ(Num(map, "bytes_total"), 20);
    // An item with no install info answers 0 and leaves the map empty, clearing the keys set
    // above.
    EXPECT_EQ(Call("steam_ugc_get_item_install_info", {I64(43), N(map)}), 0);
    EXPECT_EQ(DS_FindMap(map)->Size(), 0);
    DS_DestroyMap(map);
}

TEST_F(SteamTest, SubscribedItemsInstalledAtStartUpAreMadeReadable) {
    steam = std::make_unique<SteamDouble>();
    // With these flags the install path names a file, and it is the file's folder that gets
    // whitelisted.
    const std::string legacy = folders.tmp / "legacy";
    mkdir(legacy.c_str(), 0777);
    steam->subscribed = {1, 2};
    steam->installed[2] = {legacy + "/file.bin", 2 | 4};
    // Start alone, without waiting for stats, is enough: subscribed items are listed during
    // start-up.
    Start(480);
    const std::string all = TakeDebug();
    // Item 1 has no install info, so only item 2's folder is added.
    EXPECT_NE(all.find("Found 2 subscribed items\nAdding Workshop Item to whitelist: " + legacy + "\n"),
              std::string::npos);
    // The folder goes on the open list only, not on the save list.
    EXPECT_TRUE(LoadSave_IsWhitelistedFolder(*LoadSave_OpenList(), legacy.c_str()));
    EXPECT_FALSE(LoadSave_IsWhitelistedFolder(*LoadSave_SaveList(), legacy.c_str()));
}
