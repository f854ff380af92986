// The catalogue checks, each shown on a small bad catalogue with the exact message, file and line;
// the event names; and the game's own ledgers against their pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <unordered_map>

#include "CatalogueFixture.h"
#include "gamedata/Catalogue.h"

namespace ZK_UNITY_ID {

using namespace gamedata;

// Joins the errors one per line with a trailing newline. It serves both as a failure message and
// for exact comparisons of the whole error output.
std::string Errors(const Catalogue& c) {
    std::string all;
    for (const std::string& e : c.errors) all += e + "\n";
    return all;
}

// Loads the real catalogue and ledger from the source tree, with no overlays.
Catalogue GameCatalogue() {
    LoadOptions o;
    o.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
    o.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
    return LoadCatalogue(o);
}

TEST(CatalogueTest, AGoodCatalogueLoadsWithItsRecordsAndDefaults) {
    MiniCatalogue m;
    // spr_b and obj_b are at index 1 of their ledgers, so their records land at sprites[1] and
    // objects[1].
    m.Folder("level", "sprite.spr_b = { size = [24, 8], origin = [4, 2], frames = 3 }\n"
                      "object.obj_b = { sprite = \"spr_b\", parent = \"obj_a\", depth = -2, "
                      "events = [\"Create\", \"BeginStep\", \"UserEvent3\", \"Collision:obj_c\"] }\n");
    Catalogue c = m.Load();
    ASSERT_TRUE(c.errors.empty()) << Errors(c);
    const SpriteRec& s = c.sprites[1];
    EXPECT_EQ(std::make_tuple(s.width, s.height, s.originX, s.originY, s.frames), std::make_tuple(24, 8, 4, 2, 3));
    // spr_a has no record in any folder, yet it still has an entry, filled with the defaults:
    // width 16 and one frame.
    EXPECT_EQ(std::make_tuple(c.sprites[0].width, c.sprites[0].frames), std::make_tuple(16, 1));
    const ObjectRec& o = c.objects[1];
    // An absent mask gives -1. The parent obj_a resolves to its ledger index, 0.
    EXPECT_EQ(std::make_tuple(o.spriteIndex, o.parentIndex, o.maskIndex, o.depth), std::make_tuple(1, 0, -1, -2));
    // An object with no parent holds -100, which differs from the -1 used for an absent mask.
    EXPECT_EQ(c.objects[0].parentIndex, -100);
    ASSERT_EQ(o.events.size(), 4u);
    EXPECT_EQ(std::make_pair(o.events[3].type, o.events[3].number), std::make_pair(4, 2));  // obj_c's index
    // Comes from the globals list in the fixture's default game.toml.
    EXPECT_EQ(c.globals, std::vector<std::string>{"g1"});
}

// Every check with the message it gives, at the file and line of the offending record.
TEST(CatalogueTest, EachCheckNamesTheFileAndLine) {
    // An empty blocks text means the blocks folder is not created at all.
    struct Case {
        const char* what;
        const char* level;   // game/level/resources.toml
        const char* blocks;  // game/blocks/resources.toml
        const char* expected;
    };
    const Case cases[] = {
        {"second declaration", "# level\nsprite.spr_a = {}\n", "\n\nsprite.spr_a = {}\n",
         "game/blocks/resources.toml:3: sprite spr_a is declared twice (first at game/level/resources.toml:2)"},
        {"name outside the ledger", "object.obj_zz = {}\n", "",
         "game/level/resources.toml:1: object obj_zz is not in the ledger objects.txt"},
        {"unknown parent", "\nobject.obj_a = { parent = \"obj_q\" }\n", "",
         "game/level/resources.toml:2: obj_a: parent obj_q is not a known object"},
        {"unknown sprite", "object.obj_a = { sprite = \"spr_q\" }\n", "",
         "game/level/resources.toml:1: obj_a: sprite spr_q is not a known sprite"},
        {"unknown mask", "object.obj_a = { mask = \"spr_q\" }\n", "",
         "game/level/resources.toml:1: obj_a: mask spr_q is not a known sprite"},
        {"unknown collision target", "object.obj_a = { events = [\"Collision:obj_q\"] }\n", "",
         "game/level/resources.toml:1: obj_a: collision target obj_q is not a known object"},
        {"unknown event", "object.obj_a = { events = [\"Jump_0\"] }\n", "",
         "game/level/resources.toml:1: obj_a: unknown event \"Jump_0\""},
        {"event twice", "object.obj_a = { events = [\"Step\", \"Step_0\"] }\n", "",
         "game/level/resources.toml:1: obj_a: event Step_0 is declared twice"},
        {"parent cycle",
         "object.obj_a = { parent = \"obj_b\" }\nobject.obj_b = { parent = \"obj_a\" }\n", "",
         "game/level/resources.toml:1: obj_a: its parent chain comes back to it"},
        {"frame used beyond the frames", "sprite.spr_a = { frames = 2, frame_used = 2 }\n", "",
         "game/level/resources.toml:1: spr_a: frame 2 is used but it has 2 frame(s)"},
        {"mask outside the frame", "sprite.spr_a = { size = [16, 16], box = [0, 0, 16, 15] }\n", "",
         "game/level/resources.toml:1: spr_a: its mask box lies outside its 16x16 frame"},
        {"frame sizes not one per frame", "sprite.spr_a = { frames = 2, frame_sizes = [[16, 8]] }\n", "",
         "game/level/resources.toml:1: spr_a: frame_sizes gives 1 size(s) for 2 frame(s)"},
        {"frame size beyond the frame", "sprite.spr_a = { frames = 2, frame_sizes = [[16, 8], [17, 8]] }\n", "",
         "game/level/resources.toml:1: spr_a: a frame size 17x8 lies outside its 16x16 frame"},
        {"image larger than a page", "sprite.spr_a = { size = [4096, 16] }\n", "",
         "game/level/resources.toml:1: spr_a: a frame does not fit a 2048x2048 texture page"},
        {"unknown room instance", "[[room]]\nname = \"rm_a\"\ninstances = [\n  { object = \"obj_q\" },\n]\n", "",
         "game/level/resources.toml:4: rm_a: instance of obj_q is not a known object"},
        {"unknown room background", "[[room]]\nname = \"rm_a\"\nbackgrounds = [{ background = \"bg_q\" }]\n", "",
         "game/level/resources.toml:3: rm_a: background bg_q is not a known background"},
    };
    // A fresh fixture per case keeps one case's folders out of the next. Each case only needs its
    // message to appear among the errors; other errors may come with it.
    for (const Case& k : cases) {
        MiniCatalogue m;
        m.Folder("level", k.level);
        if (*k.blocks) m.Folder("blocks", k.blocks);
        Catalogue c = m.Load();
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), k.expected), c.errors.end())
            << k.what << "\nexpected: " << k.expected << "\ngot:\n" << Errors(c);
    }
}

// A key no record of its kind takes is refused with the file, the line of the key, the record and the
// key; it is the only error, and a record of known keys loads clean.
TEST(CatalogueTest, AnUnknownRecordKeyNamesItsFileRecordAndKey) {
    struct Case {
        const char* text;
        const char* expected;   // "" for a clean load
    };
    // The last case uses every key each kind of record accepts and must load with no errors, so a
    // newly accepted key belongs there. Keys inside a room's instance, background or view lists
    // are reported at the line of that list entry.
    const Case cases[] = {
        {"# level\nobject.obj_a = { depth = 3, solid = true, presistent = true }\n",
         "game/level/resources.toml:2: obj_a: unknown key \"presistent\""},
        {"sprite.spr_a = { size = [8, 8], orgin = [4, 4] }\n",
         "game/level/resources.toml:1: spr_a: unknown key \"orgin\""},
        {"\nbackground.bg_a = { tilesheet = true }\n",
         "game/level/resources.toml:2: bg_a: unknown key \"tilesheet\""},
        {"sound.snd_a = { second = 2.0 }\n", "game/level/resources.toml:1: snd_a: unknown key \"second\""},
        {"script.scr_a = { file = \"x\" }\n", "game/level/resources.toml:1: scr_a: unknown key \"file\""},
        {"[[room]]\nname = \"rm_a\"\nspeeed = 30\n", "game/level/resources.toml:3: rm_a: unknown key \"speeed\""},
        {"[[room]]\nname = \"rm_a\"\ninstances = [\n  { object = \"obj_a\", pos = [1, 2] },\n]\n",
         "game/level/resources.toml:4: rm_a instance: unknown key \"pos\""},
        {"[[room]]\nname = \"rm_a\"\nbackgrounds = [{ background = \"bg_a\", htile = false }]\n",
         "game/level/resources.toml:3: rm_a background: unknown key \"htile\""},
        {"[[room]]\nname = \"rm_a\"\nviews = [{ border = [1, 2], folow = \"obj_a\" }]\n",
         "game/level/resources.toml:3: rm_a view: unknown key \"folow\""},
        {"object.obj_a = { sprite = \"spr_a\", mask = \"spr_b\", parent = \"obj_b\", depth = 1, visible = false,"
         " solid = true, persistent = true, events = [\"Create\"] }\n"
         "sprite.spr_a = { size = [8, 8], origin = [1, 1], frames = 2, frame_used = 1, shape = \"ellipse\","
         " precise = true, box = [0, 0, 7, 7], frame_sizes = [[8, 8], [8, 8]] }\n"
         "background.bg_a = { size = [32, 32], tile_sheet = true, grid = 16 }\n"
         "sound.snd_a = { seconds = 1.5 }\n"
         "[[room]]\nname = \"rm_a\"\ncaption = \"c\"\nsize = [64, 64]\nspeed = 30\ncolour = 0\npersistent = false\n"
         "show_colour = true\ncreation_code = false\n"
         "backgrounds = [{ background = \"bg_a\", foreground = false, htiled = true, vtiled = false, hspeed = 1,"
         " vspeed = 0, at = [0, 0] }]\n"
         "views = [{ border = [8, 8], speed = [-1, -1], follow = \"obj_a\" }]\n"
         "instances = [{ object = \"obj_a\", at = [0, 0], creation_code = false }]\n",
         ""},
    };
    for (const Case& k : cases) {
        MiniCatalogue m;
        m.Folder("level", k.text);
        Catalogue c = m.Load();
        // An empty expected text marks the clean case. Every other case must produce exactly one
        // error, and that error must be its message.
        if (!*k.expected) {
            EXPECT_TRUE(c.errors.empty()) << Errors(c);
            continue;
        }
        ASSERT_EQ(c.errors.size(), 1u) << k.text << "\n" << Errors(c);
        EXPECT_EQ(c.errors[0], k.expected);
    }
}

// Both declarations are in one file, and a single error comes out at the second one's line, 3.
// Only that prefix is checked, not the message text.
TEST(CatalogueTest, ASecondDeclarationInOneFileIsAParseErrorWithItsLine) {
    MiniCatalogue m;
    m.Folder("level", "sprite.spr_a = {}\n\nsprite.spr_a = {}\n");
    Catalogue c = m.Load();
    ASSERT_EQ(c.errors.size(), 1u) << Errors(c);
    EXPECT_EQ(c.errors[0].rfind("game/level/resources.toml:3: ", 0), 0u) << c.errors[0];
}

TEST(CatalogueTest, LedgerAndPinMistakesAreReported) {
    MiniCatalogue m;
    m.Ledger("sounds.txt", {"snd_a", "snd_b", "snd_a"});
    m.Pins("# pins\nobject 1 obj_b\nobject 0 obj_b\nsprite x spr_a\nobject 1 obj_b notes.md:1\n");
    Catalogue c = m.Load();
    const std::vector<std::string> expected = {
        "ledger/sounds.txt:4: snd_a is listed twice",
        "ledger/pins.txt:3: obj_b is pinned at 0 but the ledger has it at 1",
        "ledger/pins.txt:4: expected \"<kind> <index> <name>\"",
        "ledger/pins.txt:5: expected \"<kind> <index> <name>\"",
    };
    for (const std::string& e : expected)
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), e), c.errors.end()) << e << "\n" << Errors(c);
    EXPECT_EQ(c.errors.size(), expected.size()) << Errors(c);
}

TEST(CatalogueTest, TwoSpriteNamesWithOneNameHashAreRefused) {
    // Find two names that the sprite name map cannot tell apart.
    std::unordered_map<uint32_t, std::string> seen;
    std::string a, b;
    // Tries spr_h0, spr_h1 and so on until two names share a hash. With a 31-bit hash, the
    // birthday bound makes a clash likely after tens of thousands of names.
    for (int i = 0; a.empty(); ++i) {
        std::string name = "spr_h" + std::to_string(i);
        auto [it, fresh] = seen.emplace(NameHash31(name), name);
        if (!fresh) a = it->second, b = name;
    }
    MiniCatalogue m;
    m.Ledger("sprites.txt", {"spr_a", a, b});
    Catalogue c = m.Load();
    const std::string expected = "ledger/sprites.txt:4: " + b + " shares its name hash with " + a;
    // The whole error output must be this one line, so no other ledger name may collide or fail.
    EXPECT_EQ(Errors(c), expected + "\n");
}

TEST(CatalogueTest, NameHashIsTheLow31BitsOfMurmur3) {
    // Reference values of MurmurHash3 x86_32 with seed 0.
    EXPECT_EQ(NameHash31(""), 0u);
    // The expected values are the full 32-bit hashes with the top bit cleared.
    EXPECT_EQ(NameHash31("hello"), 0x248bfa47u & 0x7fffffffu);
    EXPECT_EQ(NameHash31("The quick brown fox jumps over the lazy dog"), 0x2e4ff723u & 0x7fffffffu);
}

TEST(CatalogueTest, TestObjectsComeAfterTheGamesAndTakeNoLedgerIndex) {
    MiniCatalogue m;
    const std::string overlay = (m.Root() / "overlay.toml").string();
    // The overlay lives inside the fixture root, so it is removed with it.
    std::ofstream(overlay) << "object.obj_testdouble = { parent = \"obj_a\", events = [\"Step\"] }\n";
    Catalogue c = m.Load({overlay});
    ASSERT_TRUE(c.errors.empty()) << Errors(c);
    // The three ledger objects take indices 0 to 2, so the first test object comes right after
    // them at 3. Its parent obj_a resolves to 0.
    EXPECT_EQ(c.Index(Kind::Object, "obj_testdouble"), 3);
    EXPECT_EQ(c.objects[3].parentIndex, 0);
    // std::ofstream truncates by default, so the overlay now holds only obj_b, a ledger name.
    std::ofstream(overlay) << "object.obj_b = {}\n";
    c = m.Load({overlay});
    // Errors in an overlay carry the overlay's path exactly as it was passed, not the
    // game-relative form.
    EXPECT_EQ(Errors(c), overlay + ":1: test object obj_b takes a game object's name\n");
}

TEST(CatalogueTest, TestRoomsComeAfterTheGamesAndTakeNoLedgerIndex) {
    MiniCatalogue m;
    // The room count comes from a load without the overlay, so the test room's expected index
    // equals this count.
    const size_t gameRooms = m.Load().rooms.size();
    const std::string overlay = (m.Root() / "overlay.toml").string();
    std::ofstream(overlay) << "[[room]]\nname = \"rm_testfixture\"\nsize = [384, 216]\n";
    Catalogue c = m.Load({overlay});
    ASSERT_TRUE(c.errors.empty()) << Errors(c);
    ASSERT_EQ(c.rooms.size(), gameRooms + 1);
    EXPECT_EQ(c.Index(Kind::Room, "rm_testfixture"), static_cast<int>(gameRooms));
    EXPECT_TRUE(c.rooms[gameRooms].declared);
    EXPECT_EQ(c.rooms[gameRooms].width, 384);
    // With the fixture's default rm_a, this branch runs. It reads the taken name back from the
    // catalogue instead of writing it out.
    if (gameRooms > 0) {
        const std::string taken = c.rooms[0].name;
        std::ofstream(overlay) << "[[room]]\nname = \"" << taken << "\"\n";
        c = m.Load({overlay});
        EXPECT_EQ(Errors(c), overlay + ":1: test room " + taken + " takes a game room's name\n");
    }
}

TEST(CatalogueTest, EventNamesAndAliases) {
    struct Case {
        const char* text;
        int type, number;
    };
    // A bare name equals its _0 form. BeginStep and EndStep are Step 1 and 2. UserEventN is Other
    // number N + 10; for example, UserEvent15 gives 7, 25.
    const Case cases[] = {
        {"Create", 0, 0},     {"Create_0", 0, 0},    {"Destroy", 1, 0},    {"Alarm_11", 2, 11},
        {"Step", 3, 0},       {"BeginStep", 3, 1},   {"EndStep", 3, 2},    {"Step_2", 3, 2},
        {"Keyboard_37", 5, 37}, {"Mouse_4", 6, 4},   {"OutsideRoom", 7, 0}, {"GameStart", 7, 2},
        {"GameEnd", 7, 3},    {"RoomStart", 7, 4},   {"RoomEnd", 7, 5},    {"AnimationEnd", 7, 7},
        {"UserEvent0", 7, 10}, {"UserEvent15", 7, 25}, {"Other_12", 7, 12}, {"Draw_64", 8, 64},
        {"KeyPress_13", 9, 13}, {"KeyRelease_32", 10, 32}, {"Trigger_1", 11, 1}, {"CleanUp_0", 12, 0},
        {"Gesture_3", 13, 3}, {"PreCreate_0", 14, 0},
    };
    for (const Case& k : cases) {
        EventDecl e;
        ASSERT_TRUE(ParseEvent(k.text, &e)) << k.text;
        EXPECT_EQ(std::make_pair(e.type, e.number), std::make_pair(k.type, k.number)) << k.text;
    }
    EventDecl e;
    ASSERT_TRUE(ParseEvent("Collision:obj_x", &e));
    EXPECT_EQ(e.type, 4);
    EXPECT_EQ(e.collisionTarget, "obj_x");
    // Rejected forms: an unknown name, a user event past 15 or without a number, an empty or
    // non-numeric suffix, and Collision without a colon and target.
    for (const char* bad : {"", "Jump", "UserEvent16", "UserEvent", "Step_", "Step_x", "Collision_3", "Collision:"})
        EXPECT_FALSE(ParseEvent(bad, &e)) << bad;
}

// The game's own catalogue: loads cleanly, every pin holds, the order rules hold.
TEST(GameCatalogueTest, EveryPinnedIndexHolds) {
    Catalogue c = GameCatalogue();
    ASSERT_TRUE(c.errors.empty()) << Errors(c);
    // Requiring more than 300 pins keeps an empty or unread pin file from passing the loop below
    // unchecked.
    ASSERT_GT(c.pins.size(), 300u);
    // Every pin's name must resolve to the index it is pinned at.
    for (const Pin& p : c.pins) EXPECT_EQ(c.Index(p.kind, p.name), p.index) << p.name;
}

TEST(GameCatalogueTest, LedgerOrderRulesAndCounts) {
    Catalogue c = GameCatalogue();
    ASSERT_TRUE(c.errors.empty()) << Errors(c);
    auto obj = [&](const char* n) { return c.Index(Kind::Object, n); };
    EXPECT_GT(obj("obj_ewindow_tile"), obj("obj_editor"));
    EXPECT_GT(obj("obj_crawmel_body"), obj("obj_crawmel"));
    EXPECT_GT(obj("obj_firesnake_part"), obj("obj_firesnake"));
    EXPECT_EQ(c.Ledger(Kind::Script).size(), 60u);
    EXPECT_EQ(c.Ledger(Kind::Room).size(), 7u);
    EXPECT_EQ(c.Ledger(Kind::Shader).size(), 3u);
    EXPECT_EQ(c.Ledger(Kind::Background).size(), 47u);
    EXPECT_TRUE(std::is_sorted(c.Ledger(Kind::Script).begin(), c.Ledger(Kind::Script).end()));
    // Only the sounds from index 46 on must be in sorted order; the first 46 are not checked.
    EXPECT_TRUE(std::is_sorted(c.Ledger(Kind::Sound).begin() + 46, c.Ledger(Kind::Sound).end()));
    EXPECT_EQ(c.Index(Kind::Background, "bg_unnamed") >= 42 && c.Index(Kind::Background, "bg_unnamed") <= 45, true);
    // The player's sprite scheme: 24 forms, 15 actions each with the stated gaps, and the extras.
    const char* forms[] = {"big", "fire", "hammer", "leaf", "brakka", "frog", "bomb", "ice", "super", "carrot", "ninja", "bee",
                           "shell", "penguin", "propeller", "boomerang", "walljump", "squirrel", "cloud", "rock", "pyre",
                           "flintak", "karate", "crown"};
    size_t scheme = 0;
    // Counts the ledger sprites whose names start with spr_vorlo_, then one of the listed forms,
    // then an underscore.
    for (const char* f : forms)
        for (const std::string& n : c.Ledger(Kind::Sprite))
            if (n.rfind(std::string("spr_vorlo_") + f + "_", 0) == 0) ++scheme;
    EXPECT_EQ(scheme, 381u);
    // -1 means the name is not in the sprite ledger, so these two are expected gaps in the scheme.
    EXPECT_EQ(c.Index(Kind::Sprite, "spr_vorlo_frog_run"), -1);
    EXPECT_EQ(c.Index(Kind::Sprite, "spr_vorlo_big_swim2"), -1);
    EXPECT_GE(c.Index(Kind::Sprite, "spr_vorlo_penguin_swim3"), 0);
    EXPECT_GE(c.Index(Kind::Sprite, "spr_vorlo_crown_float"), 0);
}

// The parents' descendant counts hold once every object has its record. Until then the children
// still missing cannot be counted: a parent that already has more declared descendants than it
// should fails, any other skips and says what is pending.
TEST(GameCatalogueTest, ParentDescendantCounts) {
    Catalogue c = GameCatalogue();
    ASSERT_TRUE(c.errors.empty()) << Errors(c);
    const std::pair<const char*, int> expected[] = {
        {"obj_physicsparent", 235}, {"obj_powerupparent", 28}, {"obj_enemyparent", 163},
        {"obj_bossparent", 11},     {"obj_deactenemyparent", 116}, {"obj_drowskenemyparent", 15}};
    // The exact counts are only checked when every object in the ledger has a declared record.
    const bool complete = std::all_of(c.objects.begin(), c.objects.end(), [](const ObjectRec& o) { return o.declared; });
    std::vector<std::string> pending;
    for (const auto& [name, count] : expected) {
        const int parent = c.Index(Kind::Object, name);
        int descendants = 0;
        // Walks each object's parent chain, starting at its parent, until a negative index. An
        // object is counted once if the parent appears anywhere above it, and never counts as its
        // own descendant. The walk ends because the load must have no errors, and parent cycles
        // are one of them.
        for (const ObjectRec& o : c.objects)
            for (int p = o.parentIndex; p >= 0; p = c.objects[p].parentIndex)
                if (p == parent) {
                    ++descendants;
                    break;
                }
        if (complete) EXPECT_EQ(descendants, count) << name;
        else if (descendants > count) ADD_FAILURE() << name << " has " << descendants << " descendants, more than " << count;
        else pending.push_back(std::string(name) + " (" + std::to_string(descendants) + " of " + std::to_string(count) + ")");
    }
    if (!pending.empty()) {
        std::string list;
        for (const std::string& p : pending) list += " " + p;
        // Skips only after every parent has been checked, so failures already added still count,
        // and the message lists each pending count.
        GTEST_SKIP() << "objects without records yet; descendants counted so far:" << list;
    }
}

}  // namespace ZK_UNITY_ID
