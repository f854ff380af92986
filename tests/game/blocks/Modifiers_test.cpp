// The modifiers a section's build leaves on its cells: items handed to blocks, warp points and their
// destinations, numbers for markers, and how long each kind stays.
#include <gtest/gtest.h>

#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "blocks/ModifiersTest.h"
#include "shell/Modifiers.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class ModifiersTest : public SceneTest {};

// One block per row on cell (10, 8) with the modifier on it, followed for two steps.
TEST_F(ModifiersTest, AnItemModifierHandsItsCodeToTheBlockOnItsCell) {
    struct Case {
        const char* object;     // level-file name on the cell
        const char* text;
        int holder;             // the object that holds the item after step 2
        double sprout;
        int sprite;             // its look
        int replaced;           // the object that no longer exists, or -1
        bool goneAfterStep1;
        int solids;             // solids on the cell
    };
    const Case cases[] = {
        {"QUESTION BLOCK", "MUSHROOM", R::obj_block, 1, R::spr_qblock, -1, true, 1},
        {"QUESTION BLOCK", "GREEN PALLIK", R::obj_block, -10, R::spr_qblock, -1, true, 1},
        {"QUESTION BLOCK", "BEANSTALK", R::obj_block, -28, R::spr_qblock, -1, true, 1},
        {"QUESTION BLOCK", "REGAL CROWN", R::obj_block, 24, R::spr_qblock, -1, true, 1},
        {"YELLOW NOTE BLOCK", "1UP", R::obj_noteblock_yellow, -18, R::spr_noteblock_yellow, -1, true, 1},
        {"HIDDEN YELLOW NOTE BLOCK", "STAR", R::obj_yellownoteblock_hidden, -21, R::spr_noteblock_yellow, -1, true, 0},
        {"BUMP BLOCK", "1UP", R::obj_block, -18, R::spr_block_bump, R::obj_block_bump, false, 1},
        {"FLIP BLOCK", "FIRE FLOWER", R::obj_block, 2, R::spr_flipblock, R::obj_flipblock, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.text);
        Scene({Section(Floor({"", "", "", "", "", "", "", "", "          B"}), {{'B', std::string("OBJECTS=") + c.object}},
                       {{10, 8, c.text}})});
        ASSERT_EQ(Count(R::obj_cc_modifier), 1u);
        rig.Step();
        EXPECT_EQ(Count(R::obj_cc_modifier), c.goneAfterStep1 ? 0u : 1u);
        rig.Step();
        EXPECT_EQ(Count(R::obj_cc_modifier), 0u);
        CInstance* block = One(c.holder);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(rig.Num(block, "sprout"), c.sprout);
        EXPECT_EQ(rig.Num(block, "sprite_index"), c.sprite);
        EXPECT_EQ(rig.Num(block, "x"), 160);
        EXPECT_EQ(rig.Num(block, "y"), 128);
        if (c.replaced >= 0) { EXPECT_EQ(Count(c.replaced), 0u); }
        int solids = 0;
        for (CInstance* s : rig.Instances(R::obj_solid)) solids += rig.Num(s, "x") == 160 && rig.Num(s, "y") == 128;
        EXPECT_EQ(solids, c.solids);
        if (c.replaced == R::obj_flipblock) {
            EXPECT_EQ(rig.Num(block, "image_speed"), 0) << "the flip block's still face";
            rig.Step(300);
            EXPECT_EQ(rig.Num(block, "image_index"), 0);
        }
    }
}

// Nothing to take the item: the modifier stays for the section and changes nothing.
TEST_F(ModifiersTest, AnItemModifierOverNothingItTakesStays) {
    Scene({Section(Floor({"", "", "", "", "", "", "", "", "          C"}), {{'C', "OBJECTS=COIN"}},
                   {{10, 8, "MUSHROOM"}, {4, 8, "STAR"}})});
    rig.Step(300);
    EXPECT_EQ(Count(R::obj_cc_modifier), 2u);
    ASSERT_EQ(Count(R::obj_coin), 1u);
    EXPECT_EQ(Count(R::obj_block), 0u);
}

// The rules the blocks of later kinds meet, performed as the collision phase performs them.
TEST_F(ModifiersTest, TripleBlocksTakeOneElementPerCellAndBlocksWithoutContentsAreReplaced) {
    Scene({Section(Floor({}), {}, {})});
    CInstance* triple = Make(R::obj_block_triple, 64, 64);
    for (int e = 0; e < 3; ++e) Set(triple, "sprout", -1, e);
    for (const auto& [dx, code] : {std::pair{32, 5.0}, std::pair{0, 7.0}}) {
        CInstance* m = Make(R::obj_cc_modifier, 64 + dx, 64);
        Set(m, "modify", code);
        Collide(m, triple, R::obj_block_triple);
        EXPECT_FALSE(Alive(m, R::obj_cc_modifier));
    }
    EXPECT_EQ(rig.Num(triple, "sprout", 0), 7);
    EXPECT_EQ(rig.Num(triple, "sprout", 1), -1);
    EXPECT_EQ(rig.Num(triple, "sprout", 2), 5);
    CInstance* middle = Make(R::obj_cc_modifier, 80, 64);
    Set(middle, "modify", 3);
    Collide(middle, triple, R::obj_block_triple);
    EXPECT_EQ(rig.Num(triple, "sprout", 1), 3);

    // A brick becomes a question block that looks like it; the modifier stays for the next step.
    CInstance* brick = Make(R::obj_brick, 160, 128);
    CInstance* m = Make(R::obj_cc_modifier, 160, 128);
    Set(m, "modify", -18);
    Collide(m, brick, R::obj_brick);
    EXPECT_TRUE(Alive(m, R::obj_cc_modifier));
    EXPECT_FALSE(Alive(brick, R::obj_brick));
    CInstance* block = One(R::obj_block);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(rig.Num(block, "sprite_index"), R::spr_brick);
    EXPECT_EQ(rig.Num(block, "image_speed"), 0.15f);
    rig.Step();
    EXPECT_EQ(rig.Num(block, "sprout"), -18);
    EXPECT_EQ(Count(R::obj_cc_modifier), 0u);
}

// A bubble carries the item and shows it, except the two that cannot ride in it.
TEST_F(ModifiersTest, ABubbleShowsTheItemItCarriesButNeverALeafOrBeanstalk) {
    Scene({Section(Floor({}), {}, {})});
    for (double code : {-21.0, 1.0, 4.0, -28.0}) {
        SCOPED_TRACE(code);
        CInstance* bubble = Make(R::obj_bubble_item, 64, 64);
        SetAll(bubble, {{"item", 99}, {"sprite", -1}});
        CInstance* m = Make(R::obj_cc_modifier, 64, 64);
        Set(m, "modify", code);
        Collide(m, bubble, R::obj_bubble_item);
        EXPECT_FALSE(Alive(m, R::obj_cc_modifier));
        const bool carried = code != 4 && code != -28;
        const double sprite = kit::CallScript(qvl_Script_scr_constant_get_sprite, bubble, bubble, code).Real();
        ASSERT_GE(sprite, 0);
        EXPECT_EQ(rig.Num(bubble, "item"), carried ? code : 99);
        EXPECT_EQ(rig.Num(bubble, "sprite"), carried ? sprite : -1);
        Kill(bubble);
    }
}

// A door (marker on cell (5, 9), the door on rows 9 and 10) with a text modifier on its lower cell and
// a destination EXIT at (10, 4): the warp point appears in step 1 and learns its way in step 2.
TEST_F(ModifiersTest, ATextModifierGivesADoorAWarpPointAndItsDestination) {
    struct Case {
        const char* name;
        const char* text;
        const char* topLevel;   // a member of the level map beside its sections
        bool warpMarker;        // a warp marker already on the modifier's cell
        bool warpRoom;          // the way leads to another section
        double postx, posty;
    };
    const Case cases[] = {
        {"marker of this section", "TEXT:EXIT", "", false, false, 160, 64},
        {"marker of another section", "TEXT:EXIT,BONUS", "", false, true, 0, 0},
        {"a section that does not exist", "TEXT:EXIT,NOPE", "", false, false, 160, 64},
        {"a level member that is no section", "TEXT:EXIT,X", "\"X\":1", false, false, 160, 64},
        {"an unknown marker", "TEXT:NOWHERE", "", false, false, 0, 0},
        {"names match whole and by case", "TEXT:exit", "", false, false, 0, 0},
        {"a door already on a warp point", "TEXT:EXIT", "", true, false, 160, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(11);
        rows[9] = "     D";
        rows[10] = c.warpMarker ? "     W" : "";
        Scene({Section(Floor(rows), {{'D', "MARKERS=DOOR"}, {'W', "MARKERS=WARP MARKER"}},
                       {{5, 10, c.text}, {10, 4, "DESTINATION:EXIT"}}),
               Section(Floor({}), {}, {{2, 2, "DESTINATION:EXIT"}}, "BONUS")},
              c.topLevel);
        for (CInstance* p : rig.Instances(R::obj_postchange)) SetAll(p, {{"postx", 0}, {"posty", 0}});
        rig.Step(2);
        EXPECT_EQ(Count(R::obj_cc_text), 0u);
        EXPECT_EQ(Count(R::obj_postchange), c.warpRoom ? 0u : 1u);
        EXPECT_EQ(Count(R::obj_warproom), c.warpRoom ? 1u : 0u);
        CInstance* point = One(c.warpRoom ? R::obj_warproom : R::obj_postchange);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(rig.Num(point, "x"), 80);
        EXPECT_EQ(rig.Num(point, "y"), 160);
        if (c.warpRoom) {
            EXPECT_EQ(Text(point, "my_dest"), "EXIT");
            EXPECT_EQ(Text(point, "my_section"), "BONUS");
        } else {
            // A warp point the modifier made has no values until its own Create gives it 0 and 0.
            for (const auto& [name, want] : {std::pair{"postx", c.postx}, std::pair{"posty", c.posty}}) {
                const kit::Value v = rig.Get(point, name);
                EXPECT_EQ(v.IsNumber() ? v.Real() : 0, want) << name;
            }
        }
        rig.Step(60);
        EXPECT_EQ(Count(c.warpRoom ? R::obj_warproom : R::obj_postchange), 1u) << "no second warp point";
    }
}

// A round trip by doors whose texts name each other's destinations: MAIN's door leads to IN of B, where
// the player arrives in B's door, whose text leads back to OUT of MAIN.
TEST_F(ModifiersTest, DoorTextsLeadIntoAnotherSectionAndBack) {
    std::vector<std::string> rows(12);
    rows[10] = "          D";
    rows[11] = "  V";
    Scene({Section(Floor(rows), {{'D', "MARKERS=DOOR"}}, {{10, 11, "TEXT:IN,B"}, {3, 10, "DESTINATION:OUT"}}),
           Section(Floor({"", "", "", "", "", "", "", "", "", "", "          D"}), {{'D', "MARKERS=DOOR"}},
                   {{10, 11, "TEXT:OUT,MAIN"}, {10, 10, "DESTINATION:IN"}}, "B")});
    const auto through = [&](const char* into, double x, double y) {
        SCOPED_TRACE(into);
        rig.Step(3);
        CInstance* p = One(R::obj_vorlo);
        ASSERT_NE(p, nullptr);
        const double foot = rig.Num(p, "bbox_bottom") - rig.Num(p, "y");
        SetAll(p, {{"x", 168}, {"y", 191 - foot}, {"state", 0}, {"vspeed", 0}, {"hspeed", 0}});
        rig.Step();
        rig.Press(38);
        rig.Step();
        rig.Release(38);
        rig.Step(60);
        EXPECT_STREQ(kit::GetGlobal(V::section).Text(), into);
        CInstance* arrived = One(R::obj_vorlo);
        ASSERT_NE(arrived, nullptr);
        EXPECT_EQ(rig.Num(arrived, "xstart"), x);
        EXPECT_EQ(rig.Num(arrived, "ystart"), y);
    };
    through("B", 168, 160);
    through("MAIN", 56, 160);
}

// A warp note block's text leads to another section's marker through a warp point on the block.
TEST_F(ModifiersTest, AWarpNoteBlocksTextGivesItAWarpPointOnItsCell) {
    for (const char* kind : {"WARP NOTE BLOCK", "HIDDEN WARP NOTE BLOCK"}) {
        SCOPED_TRACE(kind);
        Scene({Section(Floor({"", "", "", "", "", "", "", "", "          B"}), {{'B', std::string("OBJECTS=") + kind}},
                       {{10, 8, "TEXT:HOME,MAIN"}})});
        rig.Step(2);
        EXPECT_EQ(Count(R::obj_cc_text), 0u);
        EXPECT_EQ(Count(R::obj_postchange), 0u);
        CInstance* warp = One(R::obj_warproom);
        ASSERT_NE(warp, nullptr);
        EXPECT_EQ(rig.Num(warp, "x"), 160);
        EXPECT_EQ(rig.Num(warp, "y"), 128);
        EXPECT_EQ(Text(warp, "my_dest"), "HOME");
        EXPECT_EQ(Text(warp, "my_section"), "MAIN");
    }
}

// The speed marker's number comes from the digits of its modifier, capped.
TEST_F(ModifiersTest, ASpeedMarkerTakesTheDigitsOfItsTextCapped) {
    const std::pair<const char*, double> cases[] = {{nullptr, 1},   {"TEXT:3", 3},     {"TEXT:2.5", 25},
                                                    {"TEXT:-3", 3},  {"TEXT:abc", 1},   {"TEXT:", 1},
                                                    {"TEXT:99999999999999999999", 65535}};
    for (const auto& [text, speed] : cases) {
        SCOPED_TRACE(text ? text : "no modifier");
        std::vector<Mod> mods;
        if (text) mods.push_back({7, 6, text});
        Scene({Section(Floor({"", "", "", "", "", "", "       S"}), {{'S', "MARKERS=SPEED"}}, mods)});
        rig.Step();
        CInstance* marker = One(R::obj_speedmarker);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(rig.Num(marker, "setspeed"), speed);
        EXPECT_EQ(Count(R::obj_cc_text), 0u) << "the modifier goes whether or not it had digits";
    }
}

// The autoscroller takes the marker's speed each time it crosses it.
TEST_F(ModifiersTest, TheAutoscrollerTakesTheSpeedMarkersNumberOnEveryCrossing) {
    Scene({Section(Floor({"", "", "", "", "", "  A   S"}), {{'A', "OBJECTS=AUTOSCROLLER"}, {'S', "MARKERS=SPEED"}},
                   {{6, 5, "TEXT:3"}})});
    CInstance* scroller = One(R::obj_autoscroll);
    ASSERT_NE(scroller, nullptr);
    for (int crossing = 1; crossing <= 2; ++crossing) {
        SCOPED_TRACE(crossing);
        SetAll(scroller, {{"x", 32}, {"y", 80}, {"direction", 0}, {"speed", 1}});
        rig.Step(48);
        EXPECT_EQ(rig.Num(scroller, "speed"), 1) << "before the marker";
        rig.Step(12);
        EXPECT_GT(rig.Num(scroller, "x"), 96) << "past the marker";
        EXPECT_EQ(rig.Num(scroller, "speed"), 3);
    }
}

// What nothing takes: text and message modifiers last three steps, destinations the whole section.
TEST_F(ModifiersTest, LeftoverTextsGoInStepThreeAndDestinationsStay) {
    Scene({Section(Floor({}), {}, {{3, 3, "TEXT:EXIT"}, {5, 3, "MESSAGE:HELLO"}, {7, 3, "DESTINATION:EXIT"}})});
    CInstance* message = One(R::obj_cc_message);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(Text(message, "cc_text"), "HELLO");
    rig.Step(2);
    EXPECT_EQ(Count(R::obj_cc_text), 1u);
    EXPECT_EQ(Count(R::obj_cc_message), 1u);
    rig.Step();
    EXPECT_EQ(Count(R::obj_cc_text), 0u);
    EXPECT_EQ(Count(R::obj_cc_message), 0u);
    rig.Step(297);
    EXPECT_EQ(Count(R::obj_cc_dest), 1u);
}

// The message block (its own folder's) takes the text of the modifier it meets.
TEST_F(ModifiersTest, AMessageModifierGivesAMessageBlockItsText) {
    Scene({Section(Floor({}), {}, {{3, 3, "MESSAGE:HELLO, YOU"}})});
    CInstance* message = One(R::obj_cc_message);
    CInstance* block = Make(R::obj_messageblock, 48, 48);
    ASSERT_NE(message, nullptr);
    Collide(message, block, R::obj_messageblock);
    EXPECT_EQ(Text(block, "varmsg"), "HELLO, YOU");
    EXPECT_FALSE(Alive(message, R::obj_cc_message));
}

// With the game controller, a section is frozen for its first steps (behind the intro card at a level
// start, longer): a text modifier must still meet its warp note block twice once the section wakes,
// making the warp point and then its destination.
TEST(ModifierWindow, TheTextModifierMeetsItsBlockInTheFirstTwoWakingSteps) {
    gamerig::Options options{CompiledModule_Describe};
    options.controller = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    rig.Step(3);
    const auto all = [](int object) {   // active and frozen alike
        int n = 0;
        for (const InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances})
            for (CInstance* p = list->first; p; p = p->next) n += p->object_index == object && !p->marked ? 1 : 0;
        return n;
    };
    gamerig::LevelSection main;
    main.rows = {"", "", "", "", "", "", "", "", "          N", "", "", "  V", std::string(24, '#'), std::string(24, '#')};
    main.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}, {'N', "OBJECTS=WARP NOTE BLOCK"}};
    main.keys["MODIFIERS"] = "{\"10,8\":\"TEXT:HOME,MAIN\"}";
    gamerig::LevelSection b = main;
    b.name = "B";
    rig.PutLevelData(gamerig::LevelText({main, b}));
    const auto window = [&](int first) {
        ASSERT_EQ(all(R::obj_cc_text), 1);
        ASSERT_EQ(all(R::obj_noteblock_warp), 1);
        for (int step = 1; step < first; ++step) {
            rig.Step();
            ASSERT_EQ(all(R::obj_postchange) + all(R::obj_warproom), 0) << "frozen in step " << step;
            ASSERT_EQ(all(R::obj_cc_text), 1) << step;
        }
        rig.Step();
        EXPECT_EQ(all(R::obj_postchange), 1) << "the warp point in step " << first;
        EXPECT_EQ(all(R::obj_warproom), 0);
        rig.Step();
        EXPECT_EQ(all(R::obj_postchange), 0);
        EXPECT_EQ(all(R::obj_cc_text), 0);
        const std::vector<CInstance*> warps = rig.Instances(R::obj_warproom);
        ASSERT_EQ(warps.size(), 1u);
        EXPECT_EQ(rig.Get(warps[0], "x").Real(), 160);
        EXPECT_EQ(rig.Get(warps[0], "y").Real(), 128);
        EXPECT_STREQ(rig.Get(warps[0], "my_dest").Text(), "HOME");
        EXPECT_STREQ(rig.Get(warps[0], "my_section").Text(), "MAIN");
    };
    {
        SCOPED_TRACE("level start");
        rig.GoTo(R::rm_template);
        rig.Step();   // the room takes the section's size and starts again, building it
        window(89);
    }
    rig.Step(60);
    {
        SCOPED_TRACE("section change");
        kit::SetGlobal(V::section, kit::Value("B"));
        kit::SetGlobal(V::postchange, 0);
        rig.GoTo(R::rm_template);
        window(30);
    }
}

TEST(ModifierRules, NumbersSplitsAndStretches) {
    const std::pair<std::string, double> numbers[] = {
        {"3", 3}, {"2.5", 25}, {"-3", 3}, {"a1b2", 12}, {"007", 7}, {"65535", 65535},
        {"65536", 65535}, {"99999999999999999999", 65535}, {std::string(400, '9'), 65535}};
    for (const auto& [text, want] : numbers) {
        double n = -1;
        EXPECT_TRUE(modifiers::TextNumber(text.c_str(), &n)) << text;
        EXPECT_EQ(n, want) << text;
    }
    for (const char* none : {static_cast<const char*>(nullptr), "", "abc", "-."}) {
        double n = -1;
        EXPECT_FALSE(modifiers::TextNumber(none, &n));
        EXPECT_EQ(n, -1) << "nothing written";
    }
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(modifiers::SplitAtComma("DOOR2,BONUS"), (P{"DOOR2", "BONUS"}));
    EXPECT_EQ(modifiers::SplitAtComma("A,B,C"), (P{"A", "BC"}));
    EXPECT_EQ(modifiers::SplitAtComma("EXIT"), (P{"EXIT", ""}));
    EXPECT_EQ(modifiers::SplitAtComma(",X"), (P{"", "X"}));
    EXPECT_EQ(modifiers::Range(320, 96), (std::pair<double, double>{96, 320}));
    EXPECT_EQ(modifiers::Range(96, 320), (std::pair<double, double>{96, 320}));
    EXPECT_EQ(modifiers::LeftLimit(320, 96, 0), 96);
    EXPECT_EQ(modifiers::LeftLimit(96, 320, 0), 0);
    EXPECT_EQ(modifiers::LeftLimit(96, 96, 10), 10);
}

}  // namespace
}  // namespace blockstest
