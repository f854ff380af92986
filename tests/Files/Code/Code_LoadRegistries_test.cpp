// The resource registries as the data file fills them: lookups and their out-of-range answers, name
// lookups with their tie-breaks, the room order, the object table's order and parents, the language
// table, the option defaults and a game-shaped file loaded twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "Files/Code/LoadTest.h"
#include "Files/Steam/SteamDouble.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/Graphics_Options.h"
#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Object/Event_Class.h"
#include "Object/Object_Class.h"
#include "Object/TimeLine_Class.h"
#include "Run/Run_Event.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Main.h"
#include "Path/Path_Main.h"
#include "Platform/Hash.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_StartUp.h"
#include "Script/Script_Main.h"
#include "Script/Script_Options.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {
using Block = std::vector<uint8_t>;

// One registry described by its lookup functions, so each test can run the same checks over every
// resource kind; found goes through the pointer-returning lookup, exists through the boolean one.
struct Kind {
    const char* tag;
    bool (*exists)(int);
    bool (*found)(int);
    const char* (*name)(int);
    int (*count)();
    int (*byName)(const char*);
    int twin;  // which of the two slots named "twin" a name lookup answers
};

// Eight registries, each written by FourSlotsOfEveryKind in this order; for a duplicated name,
// scripts answer with the later slot 3 and every other kind with the earlier slot 2.
const Kind kKinds[] = {
    {"ROOM", Room_Exists, [](int i) { return Room_Find(i) != nullptr; }, Room_GetName, Room_GetCount,
     Room_FindByName, 2},
    {"FONT", Font_Exists, [](int i) { return Font_Find(i) != nullptr; }, Font_GetName, Font_GetCount,
     Font_FindByName, 2},
    {"SCPT", Script_Exists, [](int i) { return Script_Find(i) != nullptr; }, Script_GetName, Script_GetCount,
     Script_FindByName, 3},
    {"SPRT", Sprite_Exists, [](int i) { return Sprite_Find(i) != nullptr; }, Sprite_GetName, Sprite_GetCount,
     Sprite_FindByName, 2},
    {"OBJT", Object_Exists, [](int i) { return Object_Lookup(i) != nullptr; }, Object_GetName, Object_GetCount,
     Object_FindByName, 2},
    {"TMLN", TimeLine_Exists, [](int i) { return TimeLine_Find(i) != nullptr; }, TimeLine_GetName,
     TimeLine_GetCount, TimeLine_FindByName, 2},
    {"PATH", Path_Exists, [](int i) { return Path_Find(i) != nullptr; }, Path_GetName, Path_GetCount,
     Path_FindByName, 2},
    {"BGND", Background_Exists, [](int i) { return Background_Find(i) != nullptr; }, Background_GetName,
     Background_GetCount, Background_FindByName, 2},
};

// Every registry gets four slots: "first", an empty slot, and two named "twin".
Block FourSlotsOfEveryKind() {
    DataFileWriter w;
    w.GeneralChunk(General{});
    // The false flag writes slot 1 as an empty record, which the registries still count but
    // otherwise treat like an index outside the list.
    const std::vector<NamedEntry> slots = {{"first"}, {"", false}, {"twin"}, {"twin"}};
    for (const Kind& k : kKinds) {
        const std::string tag = k.tag;
        // Scripts and time lines have writers of their own, with a code index or a moment list per
        // slot, so they get the same four slots written by hand.
        if (tag == "SCPT") w.ScriptChunk({{"first", 0}, {"", 0, false}, {"twin", 0}, {"twin", 0}});
        else if (tag == "TMLN") w.TimeLineChunk({{"first", {}}, {"", {}, false}, {"twin", {}}, {"twin", {}}});
        else w.NamedListChunk(tag, slots);
    }
    w.StringPoolChunk();
    return w.Finish();
}

// Splits on '\n' and keeps each line that begins with prefix, since rfind from position 0 can only
// match at the start. A last line without a newline is still checked, and a trailing newline adds
// no empty line because at then reaches the size.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}
}  // namespace

TEST_F(LoadTest, EveryRegistryAnswersLookupsAndNamesByItsOwnRules) {
    Block b = FourSlotsOfEveryKind();
    ASSERT_TRUE(Load(b));
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.tag);
        EXPECT_EQ(k.count(), 4);  // the empty slot counts
        // Minus one, one past the last slot and a far index must all answer like the empty slot:
        // not found, not existing, named "<undefined>".
        for (int outside : {-1, 4, 1 << 30}) {
            EXPECT_FALSE(k.found(outside));
            EXPECT_FALSE(k.exists(outside));
            EXPECT_STREQ(k.name(outside), "<undefined>");
        }
        EXPECT_FALSE(k.found(1));
        EXPECT_FALSE(k.exists(1));
        EXPECT_STREQ(k.name(1), "<undefined>");
        EXPECT_TRUE(k.exists(0));
        EXPECT_STREQ(k.name(0), "first");
        EXPECT_EQ(k.byName("first"), 0);
        EXPECT_EQ(k.byName("twin"), k.twin);
        EXPECT_EQ(k.byName("missing"), -1);
        // The empty string finds nothing, even though slot 1 was written with an empty name.
        EXPECT_EQ(k.byName(""), -1);
    }
    // Stored sprites carry their index and the registry's copy of their name.
    CSprite* twin = Sprite_Find(3);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->index, 3);
    EXPECT_EQ(twin->name, Sprite_GetName(3));
}

// The general chunk carries an app id, and the load starts Steam for it; SteamDouble's loaded flag
// must follow the same state. The second pass shows that a load after a shut-down starts Steam
// again.
TEST_F(LoadTest, ASteamGameStartsSteamWhileLoadingAndTheRunnersShutDownStopsIt) {
    SteamDouble steam;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        DataFileWriter w;
        General g;
        g.steamAppId = 480;
        w.GeneralChunk(g);
        w.StringPoolChunk();
        Block b = w.Finish();
        ASSERT_TRUE(Load(b));
        EXPECT_TRUE(Steam_IsInitialised());
        EXPECT_TRUE(steam.loaded);
        Runner_Shutdown();
        EXPECT_FALSE(Steam_IsInitialised());
        EXPECT_FALSE(steam.loaded);
    }
    // Clears the process-wide Steam state the passes left, so later tests do not inherit it.
    Steam_ResetProcessState();
}

TEST_F(LoadTest, ARegistryWhoseChunkIsAbsentOrEmptyStaysEmpty) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.RawChunk("ROOM", {});  // length 0: skipped
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(Load(b));
    // A missing chunk and the zero-length ROOM chunk give the same answer: count 0 and no slot 0.
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.tag);
        EXPECT_EQ(k.count(), 0);
        EXPECT_FALSE(k.found(0));
    }
}

TEST_F(LoadTest, AListThatDoesNotFitItsChunkOrARecordOutsideTheFileFailsTheLoad) {
    for (const char* tag : {"ROOM", "SPRT", "OBJT", "TMLN", "FONT", "PATH", "BGND"}) {
        SCOPED_TRACE(tag);
        {
            DataFileWriter w;
            w.GeneralChunk(General{});
            w.NamedListChunk(tag, {{"a"}, {"b"}});
            w.StringPoolChunk();
            Block b = w.Finish();
            // A chunk header is tag and length, so +8 is the start of the list, whose first word
            // is the slot count; 1000 slot offsets cannot fit in a chunk written for two.
            WriteU32(b, FindChunk(b, tag).value() + 8, 1000);  // more slots than the chunk holds
            EXPECT_FALSE(Load(b));
            // The message names the chunk and may land in either log, so both are searched.
            EXPECT_NE((DebugLog() + MainLog()).find(std::string("Game file damaged: contents (chunk ") + tag),
                      std::string::npos);
        }
        {
            DataFileWriter w;
            w.GeneralChunk(General{});
            w.NamedListChunk(tag, {{"a"}, {"b"}});
            w.StringPoolChunk();
            Block b = w.Finish();
            // Payload +4 is the first record's offset; pointing it 2 bytes before the end leaves
            // no room for a whole record.
            WriteU32(b, FindChunk(b, tag).value() + 12, static_cast<uint32_t>(b.size() - 2));  // record at the end
            EXPECT_FALSE(Load(b));
        }
    }
}

TEST_F(LoadTest, ObjectsAreWalkedInTableOrder) {
    std::vector<NamedEntry> objects;
    for (int i = 0; i < 600; ++i) objects.push_back({"obj_" + std::to_string(i)});
    // Three objects share a name: 3 and 515 are walked together, and 4 comes after both, so the
    // name lookup shows the same order as the walk.
    objects[3].name = objects[515].name = objects[4].name = "shared";
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.NamedListChunk("OBJT", objects);
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(Object_GetCount(), 600);
    EXPECT_EQ(Object_FindByName("shared"), 3);  // bucket 3 holds 3, then 515
    objects[3].name = "other";
    DataFileWriter w2;
    w2.GeneralChunk(General{});
    w2.NamedListChunk("OBJT", objects);
    w2.StringPoolChunk();
    Block b2 = w2.Finish();
    ASSERT_TRUE(Load(b2));
    EXPECT_EQ(Object_FindByName("shared"), 515);  // 515 (bucket 3) comes before 4 (bucket 4)

    // The logs are cleared so only Object_Prepare's lines are searched below.
    ClearLogs();
    SetLogs();
    ASSERT_TRUE(Object_Prepare());
    const std::vector<std::string> lines = LinesStartingWith(DebugLog(), "\tObjects ");
    ASSERT_EQ(lines.size(), 600u);
    EXPECT_EQ(lines[0], "\tObjects 0: obj_0");
    EXPECT_EQ(lines[1], "\tObjects 512: obj_512");
    EXPECT_EQ(lines[2], "\tObjects 1: obj_1");
    EXPECT_EQ(lines[3], "\tObjects 513: obj_513");
    EXPECT_EQ(lines[175], "\tObjects 599: obj_599");  // bucket 87: 87, then 599
    EXPECT_EQ(lines[599], "\tObjects 511: obj_511");
    EXPECT_NE(DebugLog().find("Preparing 600 objects:\n"), std::string::npos);
}

TEST_F(LoadTest, RoomNeighboursFollowTheOrderOfTheGeneralChunk) {
    // The room order as the general chunk holds it, the room asked about and its expected
    // neighbours, where -1 means none.
    struct Case {
        std::vector<uint32_t> order;
        int room;
        int previous, next;
    } cases[] = {
        {{0, 1, 2}, 0, -1, 1},  {{0, 1, 2}, 2, 1, -1}, {{0, 1, 2}, 1, 0, 2},
        {{0, 1, 2}, 7, -1, -1}, {{5}, 5, -1, -1},      {{5}, 0, -1, -1},
        {{}, 0, -1, -1},
        {{3, 4, 3, 6}, 3, 4, 6},  // previous from its first place after 0, next from its last before the end
        {{3, 4, 6, 3}, 3, 6, 4},
    };
    // For {3, 4, 6, 3}: the first 3 after position 0 sits at position 3, giving previous 6, and
    // the last 3 before the end sits at 0, giving next 4; a room missing from the order, or an
    // empty order, gives -1 both ways.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.order) + " room " + std::to_string(c.room));
        DataFileWriter w;
        General g;
        g.roomOrder = c.order;
        w.GeneralChunk(g);
        w.StringPoolChunk();
        Block b = w.Finish();
        ASSERT_TRUE(Load(b));
        EXPECT_EQ(Room_GetPrevious(c.room), c.previous);
        EXPECT_EQ(Room_GetNext(c.room), c.next);
        // First and last are the two ends of the order, even when that room also appears elsewhere
        // in it.
        EXPECT_EQ(Room_GetFirst(), c.order.empty() ? -1 : static_cast<int>(c.order.front()));
        EXPECT_EQ(Room_GetLast(), c.order.empty() ? -1 : static_cast<int>(c.order.back()));
    }
}

TEST_F(LoadTest, TheRoomOrderIsFoundForEveryFormatVersion) {
    // The writer builds the general chunk for each format version from 7 to 16, and the same order
    // must come out of every one.
    for (uint8_t version = 7; version <= 16; ++version) {
        SCOPED_TRACE(static_cast<int>(version));
        DataFileWriter w;
        General g;
        g.version = version;
        g.roomOrder = {4, 2, 9};
        w.GeneralChunk(g);
        w.StringPoolChunk();
        Block b = w.Finish();
        ASSERT_TRUE(Load(b));
        EXPECT_EQ(Room_OrderCount(), 3);
        EXPECT_EQ(Room_GetFirst(), 4);
        EXPECT_EQ(Room_GetNext(4), 2);
        EXPECT_EQ(Room_GetLast(), 9);
    }
}

TEST_F(LoadTest, LoadingRoomsPutsTheGuiDisplayStateBack) {
    // Non-default values are set first, so the asserts prove the load writes the defaults back
    // rather than leaving them.
    g_GUIDisplay.width = 320;
    g_GUIDisplay.maximise = true;
    g_GUIDisplay.transformXScale = 3.0f;
    g_GUIDisplay.changed = true;
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(g_GUIDisplay.width, -1);
    EXPECT_EQ(g_GUIDisplay.height, -1);
    EXPECT_FALSE(g_GUIDisplay.maximise);
    EXPECT_EQ(g_GUIDisplay.maximiseXOffset, 2147483648.0f);
    EXPECT_EQ(g_GUIDisplay.transformXScale, 1.0f);
    EXPECT_FALSE(g_GUIDisplay.changed);
}

TEST_F(LoadTest, SpritesWithCollidingNamesAreToldApart) {
    // A pair whose 31-bit name hashes are equal, found once by brute force.
    using NameMap = CHashMap<const char*, int32_t>;
    // Checks the premise first: without equal hashes the lookups below would not exercise a
    // collision at all.
    ASSERT_EQ(NameMap::HashString("spr_64232"), NameMap::HashString("spr_73307"));
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.NamedListChunk("SPRT", {{"spr_64232"}, {"spr_73307"}, {"spr_73307"}, {"plain"}});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(Sprite_FindByName("spr_64232"), 0);
    // Slot 1 wins over its duplicate in slot 2, and the colliding name keeps its own slot 0.
    EXPECT_EQ(Sprite_FindByName("spr_73307"), 1);
    // Taking one name's entry out leaves the colliding name and the equal one found.
    Sprite_RemoveNameEntry(1);
    EXPECT_EQ(Sprite_FindByName("spr_73307"), 2);
    EXPECT_EQ(Sprite_FindByName("spr_64232"), 0);
    Sprite_RemoveNameEntry(0);
    // With slot 0's entry gone its name finds nothing, while the colliding name and the unrelated
    // one still resolve.
    EXPECT_EQ(Sprite_FindByName("spr_64232"), -1);
    EXPECT_EQ(Sprite_FindByName("spr_73307"), 2);
    EXPECT_EQ(Sprite_FindByName("plain"), 3);
    Sprite_RemoveNameEntry(7);  // nothing there: nothing happens
    EXPECT_EQ(Sprite_FindByName("plain"), 3);
}

TEST_F(LoadTest, TheLanguageTableReadsItsOffsets) {
    {
        DataFileWriter w;
        w.GeneralChunk(General{});
        w.LanguageChunk({}, {});
        w.StringPoolChunk();
        Block b = w.Finish();
        ASSERT_TRUE(Load(b));
        // An empty table leaves no current language, so current is -1.
        EXPECT_EQ(g_Languages.languageCount, 0);
        EXPECT_EQ(g_Languages.entryCount, 0);
        EXPECT_EQ(g_Languages.current, -1);
    }
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.LanguageChunk({"e0", "e1", "e2"}, {{"English", "GB", {"a0", "a1", "a2"}}, {"Deutsch", "DE", {"b0", "b1", "b2"}}});
    w.StringPoolChunk();
    Block b = w.Finish();
    const size_t body = FindChunk(b, "LANG").value() + 8;
    // The second language's name at 12 + 4E + (8 + 4E) = 44, its texts at 52, 56 and 60.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + ReadU32(b, body + 44))), "Deutsch");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + ReadU32(b, body + 60))), "b2");
    ASSERT_TRUE(Load(b));
    ASSERT_EQ(g_Languages.languageCount, 2);
    ASSERT_EQ(g_Languages.entryCount, 3);
    // Once languages are loaded, the first one becomes current.
    EXPECT_EQ(g_Languages.current, 0);
    EXPECT_STREQ(g_Languages.entryNames[2], "e2");
    EXPECT_STREQ(g_Languages.languages[1].name, "Deutsch");
    EXPECT_STREQ(g_Languages.languages[1].region, "DE");
    EXPECT_STREQ(g_Languages.languages[1].texts[0], "b0");
    EXPECT_STREQ(g_Languages.languages[1].texts[2], "b2");
    EXPECT_STREQ(g_Languages.languages[0].texts[1], "a1");

    // Counts that promise more than the chunk holds fail the load instead of reading past it.
    for (uint32_t languages : {3u, 0x7fffffffu}) {
        Block bad = b;
        // body + 4 holds the language count: 3 promises one language more than was written, and
        // 0x7fffffff promises far more than the block holds.
        WriteU32(bad, body + 4, languages);
        EXPECT_FALSE(Load(bad));
    }
}

TEST_F(LoadTest, WithoutAnOptionsChunkTheCursorShowsAndAltEnterToggles) {
    // Non-default values are set first, so each assert shows the load wrote the default.
    g_GROptions.showCursorOption = false;
    g_GROptions.fullscreenKeyOption = false;
    g_OptionAbortOnError = true;
    g_GameOptions.changeDisplayMode = true;
    g_GameOptions.freezeOnLostFocus = true;
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(Load(b));
    EXPECT_TRUE(g_GROptions.showCursorOption);
    EXPECT_TRUE(g_GROptions.fullscreenKeyOption);
    EXPECT_FALSE(g_OptionAbortOnError);
    EXPECT_FALSE(g_GameOptions.changeDisplayMode);
    EXPECT_EQ(g_GameOptions.resolutionCode, 0);
    EXPECT_FALSE(g_GameOptions.freezeOnLostFocus);
    EXPECT_TRUE(g_GameOptions.showErrorDialogs);
    EXPECT_FALSE(Option_UseNewAudio());
}

TEST_F(LoadTest, AGameShapedFileLoadsAgainAfterShutDown) {
    auto build = [] {
        DataFileWriter w;
        w.GeneralChunk(General{});
        w.NamedListChunk("FONT", {}, 512);
        w.TimeLineChunk({});
        w.ExtensionChunk({});
        w.LanguageChunk({}, {});
        std::vector<NamedEntry> objects;
        for (int i = 0; i < 548; ++i) objects.push_back({"obj_" + std::to_string(i)});
        w.NamedListChunk("OBJT", objects);
        w.NamedListChunk("SPRT", {{"spr_a"}, {"spr_b"}});
        w.NamedListChunk("ROOM", {{"rm_title"}});
        w.StringPoolChunk();
        return w.Finish();
    };
    // The second pass shows that Runner_Shutdown leaves nothing behind that stops the same file
    // from loading again.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Block b = build();
        ASSERT_TRUE(Load(b));
        EXPECT_EQ(DebugLog().find("unknown Chunk"), std::string::npos);
        EXPECT_EQ(MainLog().find("unknown Chunk"), std::string::npos);
        EXPECT_EQ(Object_GetCount(), 548);
        EXPECT_STREQ(Object_GetName(547), "obj_547");
        EXPECT_EQ(Sprite_FindByName("spr_b"), 1);
        EXPECT_EQ(Font_GetCount(), 0);
        EXPECT_EQ(g_Languages.current, -1);
        Runner_Shutdown();
        // After shut-down every registry is empty and names fall back to "<undefined>".
        EXPECT_EQ(Object_GetCount(), 0);
        EXPECT_EQ(Sprite_GetCount(), 0);
        EXPECT_EQ(Room_GetCount(), 0);
        EXPECT_STREQ(Object_GetName(0), "<undefined>");
        // The logs are cleared and attached again, so the second pass checks only its own "unknown
        // Chunk" lines.
        ClearLogs();
        SetLogs();
    }
}

TEST_F(LoadTest, ParentLinkingSkipsNoParentAndKeepsAStalePointerForAMissingOne) {
    // The table is built by hand instead of from a file: construct, set parentIndex, insert, and
    // only then link.
    Object_Init();
    CObject* base = Object_Construct(0);
    CObject* child = Object_Construct(1);
    CObject* orphan = Object_Construct(2);
    CObject* none = Object_Construct(3);
    child->parentIndex = 0;
    orphan->parentIndex = 40;  // no such object
    // A pointer set before linking, to see what linking does to it when the parent index names no
    // object.
    orphan->parent = base;
    none->parentIndex = -100;
    for (CObject* o : {base, child, orphan, none}) Object_Insert(o);
    Object_LinkParents();
    EXPECT_EQ(child->parent, base);
    // Index 40 has no object, so linking leaves the earlier pointer in place; a negative index
    // gives nullptr.
    EXPECT_EQ(orphan->parent, base);
    EXPECT_EQ(none->parent, nullptr);
    // Accepted parent indices run from 0 up to 99999; 100000 and -100 are refused.
    EXPECT_TRUE(Object_IsParentIndex(0));
    EXPECT_TRUE(Object_IsParentIndex(99999));
    EXPECT_FALSE(Object_IsParentIndex(100000));
    EXPECT_FALSE(Object_IsParentIndex(-100));
    Object_Free();
}

TEST_F(LoadTest, PreparingRefusesAnObjectThatIsItsOwnAncestor) {
    struct Case {
        const char* shape;
        std::vector<int> parents;  // parent index per object
        bool prepared;
    } cases[] = {
        {"A->A", {0}, false},
        {"A->B->A", {1, 0}, false},
        {"C->A->B->A", {1, 0, 0}, false},
        {"chain", {-100, 0, 1}, true},
    };
    // "C->A->B->A" fails even though C itself is outside the cycle, because its chain reaches one;
    // the plain chain of three prepares.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Object_Init();
        for (size_t i = 0; i < c.parents.size(); ++i) {
            CObject* o = Object_Construct(static_cast<int32_t>(i));
            o->parentIndex = c.parents[i];
            Object_Insert(o);
        }
        Object_LinkParents();
        EXPECT_EQ(Object_Prepare(), c.prepared);
        // A refusal is logged as "is its own ancestor", and a success logs no such line.
        EXPECT_EQ((DebugLog() + MainLog()).find("is its own ancestor") != std::string::npos, !c.prepared);
        ClearLogs();
        SetLogs();
        // Every case frees the table and starts from Object_Init, so no objects carry over between
        // cases.
        Object_Free();
    }
}

// ---- Time lines and events ------------------------------------------------------------------------

namespace {
// A module of three event functions: 0 records the relative flag it finds and sets it, 1 counts its
// runs, 2 does nothing.
bool g_relativeSeen = true;
int g_runs = 0;
// Stores the flag it finds and then sets it, so a caller can check the event put the earlier value
// back; g_relativeSeen starts true, so a cleared flag shows up.
void SetsRelative(CInstance*, CInstance*) {
    g_relativeSeen = g_ArgumentRelative;
    g_ArgumentRelative = true;
}
void Counts(CInstance*, CInstance*) { ++g_runs; }
void Nothing(CInstance*, CInstance*) {}
// A moment's code index selects from this table: 0 is SetsRelative, 1 is Counts, 2 is Nothing.
CompiledFunction g_eventFunctions[3] = {
    {"qvl_Object_obj_a_Step_0", SetsRelative},
    {"qvl_Object_obj_a_Create_0", Counts},
    {"qvl_Object_obj_a_Destroy_0", Nothing},
};
// Both lists hold only a null entry, as the module declares no variables or built-ins.
CompiledVariable* g_noVariables[] = {nullptr};
CompiledBuiltin* g_noBuiltins[] = {nullptr};
// The descriptor is zeroed first, so every field not set below keeps its zero value.
void DescribeEvents(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = 3;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    d->functions = g_eventFunctions;
    d->callStackHead = &g_CallStackHead;
}

Block TimeLines(const std::vector<TimeLineEntry>& timeLines) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.TimeLineChunk(timeLines);
    w.StringPoolChunk();
    return w.Finish();
}
}  // namespace

TEST_F(LoadTest, TimeLineMomentsLoadInStepOrderWithTheirEvents) {
    // The module is loaded before the file, so moments can name code 0 to 2.
    ASSERT_TRUE(CompiledModule_Load(DescribeEvents));
    // Out of order in the file, with two moments at step 10 and one without an event.
    Block b = TimeLines({{"tl_empty", {}}, {"tl", {{30, 2}, {10, 1}, {20, -1}, {10, 0}}}});
    ASSERT_TRUE(Load(b));
    ASSERT_EQ(TimeLine_GetCount(), 2);
    EXPECT_EQ(TimeLine_Find(0)->GetCount(), 0);
    CTimeLine* t = TimeLine_Find(1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetCount(), 4);
    const int steps[] = {10, 10, 20, 30};
    // Sorted by step, the two step-10 moments keep their file order (code 1, then code 0), the -1
    // moment holds an event with no code, and step 30 comes last.
    const CompiledFunction* code[] = {&g_eventFunctions[1], &g_eventFunctions[0], nullptr, &g_eventFunctions[2]};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->GetTime(i), steps[i]);
        const uintptr_t word = t->GetEvent(i);
        ASSERT_NE(word, 0u);
        // An event word is never a script word; IsScript tells them apart, and EventOf gives the
        // event back.
        EXPECT_FALSE(CTimeLine::IsScript(word));
        CEvent* event = CTimeLine::EventOf(word);
        if (code[i] == nullptr) {
            EXPECT_EQ(event->GetCode(), nullptr);
        } else {
            ASSERT_NE(event->GetCode(), nullptr);
            EXPECT_EQ(event->GetCode()->m_pCompiled, code[i]);
        }
    }
    g_runs = 0;
    // Moment 0 holds Counts, so one execution adds exactly one run.
    EXPECT_TRUE(CTimeLine::EventOf(t->GetEvent(0))->Execute(nullptr, nullptr));
    EXPECT_EQ(g_runs, 1);

    EXPECT_TRUE(TimeLine_Prepare());
    EXPECT_EQ(event_object, 1);
    EXPECT_EQ(event_number, 30);

    // Replacing or clearing an event moment destroys its event (the leak checker watches).
    t->SetMomentScript(30, 5);
    // Putting script 5 at step 30 turns that moment's word into ScriptWord(5).
    EXPECT_EQ(t->GetEvent(3), CTimeLine::ScriptWord(5));
    t->ClearMoment(20);
    // Clearing step 20 removes that moment entirely, so 4 moments become 3.
    EXPECT_EQ(t->GetCount(), 3);
}

TEST_F(LoadTest, AnEventPutsTheRelativeFlagBackAfterItsCode) {
    ASSERT_TRUE(CompiledModule_Load(DescribeEvents));
    Block b = TimeLines({{"tl", {{0, 0}, {1, 1}}}});
    ASSERT_TRUE(Load(b));
    // Moment 0 runs SetsRelative and moment 1 runs Counts.
    CEvent* setter = CTimeLine::EventOf(TimeLine_Find(0)->GetEvent(0));
    CEvent* counter = CTimeLine::EventOf(TimeLine_Find(0)->GetEvent(1));
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        g_ArgumentRelative = before;
        g_relativeSeen = true;
        EXPECT_TRUE(setter->Execute(nullptr, nullptr));
        EXPECT_FALSE(g_relativeSeen);  // the code starts with the flag clear
        // The flag is back to its value from before the event, even though the code set it.
        EXPECT_EQ(g_ArgumentRelative, before);
        EXPECT_TRUE(counter->Execute(nullptr, nullptr));
        EXPECT_EQ(g_ArgumentRelative, before);
    }
    // Cleared again so later tests start with the flag off.
    g_ArgumentRelative = false;
}

TEST_F(LoadTest, ADamagedTimeLineOrEventFailsTheLoad) {
    ASSERT_TRUE(CompiledModule_Load(DescribeEvents));
    {
        Block b = TimeLines({{"tl", {{0, 3}}}});  // code index 3: the module has 3 functions
        EXPECT_FALSE(Load(b));
    }
    {
        Block b = TimeLines({{"tl", {{0, 1}, {5, 2}}}});
        // The TMLN list has its count at +0 and the first record's offset at +4; inside that
        // record, +4 is the moment count.
        const size_t list = FindChunk(b, "TMLN").value() + 8;
        const uint32_t record = ReadU32(b, list + 4);
        WriteU32(b, record + 4, 0x20000000u);  // far more moments than the file holds
        EXPECT_FALSE(Load(b));
    }
    {
        Block b = TimeLines({{"tl", {{0, 1}}}});
        const size_t list = FindChunk(b, "TMLN").value() + 8;
        const uint32_t record = ReadU32(b, list + 4);
        // Record +12 is the first moment's event offset, here aimed 4 bytes before the end.
        WriteU32(b, record + 12, static_cast<uint32_t>(b.size() - 4));  // event record past the end
        EXPECT_FALSE(Load(b));
    }
    {
        Block b = TimeLines({{"tl", {{0, 1}}}});
        const size_t list = FindChunk(b, "TMLN").value() + 8;
        // The first word of the event record is its action count.
        const uint32_t event = ReadU32(b, ReadU32(b, list + 4) + 12);
        WriteU32(b, event, 0x40000000u);  // an action list longer than the file
        EXPECT_FALSE(Load(b));
    }
}

}  // namespace ZK_UNITY_ID
