// The action library on a small world: registration, motion, instances, score and lives, dice, the
// health-bar colours, the particle slots, the webpage opener, and the lives row and the score drawn
// in whole frames.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Debug/ProfilerStatus.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Object/EventTestSupport.h"
#include "GameFolders.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Function/Function_Action.h"
#include "Function/Function_Families.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_StartUp.h"
#include "Support/Support_Random.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Variable/Variable_Support.h"
#include "BuiltinCall.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"

namespace ZK_UNITY_ID {

using namespace eventtest;
using builtintest::Call;
using builtintest::N;

namespace {

// Each test starts with only the action family registered, particles reset and no error text. The
// random seed is fixed at 1234, so dice and random moves repeat from run to run. Score starts at
// 0, lives at -1 and health at 100.
class Actions : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        Function_FreeAll();
        Function_Action_Init();
        Particle_Reset();
        Error_SetLastText(nullptr);
        Random_SetSeed(1234);
        g_RunValues.score = 0;
        g_RunValues.lives = -1;
        g_RunValues.health = 100;
    }
    void TearDown() override {
        // Clears the relative flag and the shell opener, so a test that fails midway does not leak
        // them into the next one.
        g_ArgumentRelative = false;
        Action_SetShellOpener(nullptr);
        Function_FreeAll();
        EventTest::TearDown();
    }
    // Runs an action with self as both self and other, and frees its result.
    static void Do(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        RValue r = Call(name, std::move(args), self, self);
        RValue_Free(&r);
    }
    // Runs an argument-free action with a distinct other instance, which action_inherited needs.
    static void Do2(const char* name, CInstance* self, CInstance* other) {
        RValue r = Call(name, {}, self, other);
        RValue_Free(&r);
    }
    // Reads the real field of the result, which is what the action_if_* built-ins answer.
    static double If(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        RValue r = Call(name, std::move(args), self, self);
        const double v = r.val;
        RValue_Free(&r);
        return v;
    }
    static RValue S(const char* text) {
        RValue v = RValue_MakeUndefined();
        RValue_SetString(&v, text);
        return v;
    }
    // Answers an empty string when no error text is set, so find() can be used directly.
    static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }
};

TEST_F(Actions, RegistersTheNamesInOrder) {
    // Each name is followed by its argument count and a comma, in registration order.
    const std::string expected =
        "action_set_relative 1,action_move 2,action_set_motion 2,action_move_point 3,action_set_hspeed 1,"
        "action_set_vspeed 1,action_set_gravity 2,action_set_friction 1,action_move_to 2,"
        "action_move_start 0,action_move_random 2,action_snap 2,action_wrap 1,action_reverse_xdir 0,"
        "action_reverse_ydir 0,action_move_contact 3,action_bounce 2,action_path 4,action_path_end 0,"
        "action_path_position 1,action_path_speed 1,action_linear_step 4,action_potential_step 4,"
        "action_create_object 3,action_create_object_motion 5,action_create_object_random 6,"
        "action_change_object 2,action_kill_object 0,action_kill_position 2,action_set_sprite 2,"
        "action_sprite_set 3,action_sprite_transform 4,action_sprite_color 2,action_sprite_colour 2,"
        "action_sound 2,action_end_sound 1,action_if_sound 1,action_previous_room 0,action_next_room 0,"
        "action_current_room 0,action_another_room 1,action_if_previous_room 0,action_if_next_room 0,"
        "action_set_alarm 2,action_sleep 2,action_set_timeline 2,action_timeline_set 4,"
        "action_set_timeline_position 1,action_set_timeline_speed 1,action_timeline_start 0,"
        "action_timeline_pause 0,action_timeline_stop 0,action_message 1,action_show_info 0,"
        "action_show_video 3,action_end_game 0,action_restart_game 0,action_save_game 1,"
        "action_load_game 1,action_replace_sprite 3,action_replace_sound 2,action_replace_background 2,"
        "action_execute_script 6,action_inherited 0,action_set_caption 6,action_fullscreen 1,"
        "action_snapshot 1,action_set_cursor 2,action_webpage 1,action_effect 6,action_cd_play 2,"
        "action_cd_stop 0,action_cd_pause 0,action_cd_resume 0,action_cd_present 0,action_cd_playing 0,"
        "action_if 1,action_if_empty 3,action_if_collision 3,action_if_object 3,action_if_number 3,"
        "action_if_question 1,action_if_dice 1,action_if_mouse 1,action_if_aligned 2,"
        "action_if_variable 3,action_if_score 2,action_if_life 2,action_if_health 2,action_set_score 1,"
        "action_set_life 1,action_set_health 1,action_draw_score 3,action_draw_life 3,"
        "action_draw_life_images 3,action_draw_health 6,action_draw_variable 3,action_highscore_show 11,"
        "action_highscore_clear 0,action_partsyst_create 1,action_partsyst_destroy 0,"
        "action_partsyst_clear 0,action_parttype_create_old 6,action_parttype_create 6,"
        "action_parttype_color 6,action_parttype_colour 6,action_parttype_life 3,action_parttype_speed 6,"
        "action_parttype_gravity 3,action_parttype_secondary 5,action_partemit_create 6,"
        "action_partemit_destroy 1,action_partemit_burst 3,action_partemit_stream 3,action_draw_sprite 4,"
        "action_draw_background 4,action_draw_text 3,action_draw_text_transformed 6,"
        "action_draw_rectangle 5,action_draw_gradient_hor 6,action_draw_gradient_vert 6,"
        "action_draw_ellipse 5,action_draw_ellipse_gradient 6,action_draw_line 4,action_draw_arrow 5,"
        "action_color 1,action_colour 1,action_font 2,action_path_old 3,action_draw_font 1,"
        "action_draw_font_old 6,action_fill_color 1,action_fill_colour 1,action_line_color 1,"
        "action_line_colour 1,action_highscore 0,";
    // 136 entries, including both the color and colour spellings.
    ASSERT_EQ(Function_Count(), 136);
    EXPECT_EQ(builtin::Registrations(0), expected);
}

// The nine cells form a 3×3 grid. Index 4 stops the instance, index 1 gives 270, index 7 gives 90
// and index 5 gives 0. Any length other than nine reports an error and changes nothing.
TEST_F(Actions, MoveSetsSpeedThenDirectionFromTheGrid) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    struct Case {
        const char* cells;
        bool relative;
        float speed, direction;  // expected after speed 4 from a start speed of 1
        bool error;
    };
    const Case cases[] = {
        {"000000000", false, 1, 0, false},  // no '1': nothing, not even the speed
        {"000010000", false, 0, 0, false},  // the centre stops the instance
        {"010000000", false, 4, 270, false},
        {"000000010", false, 4, 90, false},
        {"000001000", true, 5, 0, false},   // relative: speed added
        {"00000000", false, 1, 0, true},    // 8 characters
        {"0000000001", false, 1, 0, true},  // 10 characters
    };
    CInstance* p = Make(100001, 0);
    for (const Case& c : cases) {
        // Resets the direction, speed, error and flag before each case, so every row starts from
        // speed 1 and direction 0.
        p->SetDirection(0);
        p->SetSpeed(1);
        Error_SetLastText(nullptr);
        g_ArgumentRelative = c.relative;
        Do("action_move", {S(c.cells), N(4)}, p);
        g_ArgumentRelative = false;
        EXPECT_FLOAT_EQ(p->speed, c.speed) << c.cells;
        // Direction is checked only where the speed changed, since untouched rows keep the
        // direction of 0 set above.
        if (c.speed != 1) { EXPECT_FLOAT_EQ(p->direction, c.direction) << c.cells; }
        EXPECT_EQ(LastError().find("Wrong argument to action_move().") != std::string::npos, c.error) << c.cells;
    }
}

TEST_F(Actions, MoveWithTheCornerCellsPicksEachDirection) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    CInstance* p = Make(100001, 0);
    // With cells 0 and 8 both set, each move picks one of them at random: 225 or 45. Any other
    // direction fails the test.
    int down = 0, up = 0;
    for (int i = 0; i < 200; ++i) {
        Do("action_move", {S("100000001"), N(2)}, p);
        if (p->direction == 225.0f) ++down;
        else if (p->direction == 45.0f) ++up;
        else ADD_FAILURE() << p->direction;
    }
    // Over 200 draws from the fixed seed, each corner must come up more than 60 times.
    EXPECT_GT(down, 60);
    EXPECT_GT(up, 60);
}

TEST_F(Actions, RelativeFlagOffsetsAndIsGoneInTheNextEvent) {
    // Event 3.0 sets the flag and moves; event 3.1 looks at the flag.
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{3, 0, 0}, {3, 1, 1}})}));
    // Starts at (5, 7). The relative move_to(10, 0) below then lands on (15, 7).
    CInstance* p = Make(100001, 0);
    p->SetPosition(5, 7);
    std::vector<bool> seen;
    g_hook = [&](int handler, CInstance* self) {
        if (handler == 0) {
            Do("action_set_relative", {N(1)}, self);
            Do("action_move_to", {N(10), N(0)}, self);
        }
        // Records the flag after each handler. It is true after the setting event and false in the
        // next one, because the flag is cleared between events.
        seen.push_back(g_ArgumentRelative);
    };
    Instance_PerformEvent(p, p, 3, 0);
    Instance_PerformEvent(p, p, 3, 1);
    EXPECT_FLOAT_EQ(p->x, 15);
    EXPECT_FLOAT_EQ(p->y, 7);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(g_ArgumentRelative);
}

TEST_F(Actions, AlarmsAddOnlyToARunningAlarmWhenRelative) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    struct Case {
        int start;
        bool relative;
        int expected;
    } cases[] = {{-1, true, 30}, {10, true, 40}, {0, true, 30}, {10, false, 30}};
    CInstance* p = Make(100001, 0);
    for (const Case& c : cases) {
        p->SetAlarm(0, c.start);
        g_ArgumentRelative = c.relative;
        Do("action_set_alarm", {N(30), N(0)}, p);
        g_ArgumentRelative = false;
        EXPECT_EQ(p->GetAlarm(0), c.expected) << c.start << " " << c.relative;
    }
}

TEST_F(Actions, LivesAndHealthEventsFireOnceWhenCrossingZero) {
    // Two instances each have handlers for events 7.6 and 7.9, so each firing records two runs.
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{7, 6, 0}, {7, 9, 1}})}));
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    g_RunValues.lives = 3;
    // Lives going from 3 to 0 fire event 7.6 once per instance.
    Do("action_set_life", {N(0)});
    ASSERT_EQ(g_runs.size(), 2u);
    // Packs the event as type × 100 + number, so 706 is type 7, number 6.
    EXPECT_EQ(g_runs[0].type * 100 + g_runs[0].number, 706);
    // Going from 0 to -1 fires nothing, since lives were not above zero before the change.
    Do("action_set_life", {N(-1)});
    EXPECT_EQ(g_runs.size(), 2u) << "lives were not above 0";
    EXPECT_EQ(g_RunValues.lives, -1);
    g_runs.clear();
    g_RunValues.health = 10;
    g_ArgumentRelative = true;
    // Relative -15 from 10 gives -5, crossing zero, so event 7.9 fires.
    Do("action_set_health", {N(-15)});
    g_ArgumentRelative = false;
    EXPECT_EQ(g_RunValues.health, -5);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].number, 9);
    (void)a, (void)b;
}

TEST_F(Actions, DiceOddsAndHugeSides) {
    // Sides of 1 or less, including zero and negative, always hit.
    for (double sides : {1.0, 0.5, -3.0, 0.0}) EXPECT_TRUE(Action_Dice(sides)) << sides;
    int hits = 0;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) hits += Action_Dice(2);
    // Over 20000 draws from the fixed seed, two sides must hit within 0.02 of 1001/2000.
    EXPECT_NEAR(hits / double(draws), 1001.0 / 2000.0, 0.02);
    // round(1e12 * 1000) is far past an int: saturated, so almost never a hit, and no overflow.
    hits = 0;
    for (int i = 0; i < 1000; ++i) hits += Action_Dice(1e12);
    EXPECT_LT(hits, 5);
    // action_if_dice with one side answers 1.
    EXPECT_EQ(If("action_if_dice", {N(1)}), 1.0);
}

TEST_F(Actions, HealthBarColours) {
    struct Case {
        int back, bar;
        uint32_t b, empty, half, full;
    } cases[] = {
        {0, 0, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00}, {1, 1, 0x000000, 0x000000, 0x808080, 0xFFFFFF},
        {4, 2, 0xFFFFFF, 0x000000, 0x000000, 0x000000}, {16, 17, 0xFFFF00, 0xFFFF00, 0xFFFF00, 0xFFFF00},
        {11, 12, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}, {17, 18, 0x000000, 0, 0, 0},
        {-1, -1, 0x000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HealthColours h = Action_HealthColours(c.back, c.bar);
        EXPECT_EQ(h.back, c.b) << c.back;
        EXPECT_EQ(h.empty, c.empty) << c.bar;
        EXPECT_EQ(h.half, c.half) << c.bar;
        EXPECT_EQ(h.full, c.full) << c.bar;
    }
}

TEST_F(Actions, CreateWithMotionMovesBeforeTheCreateEvent) {
    // Object 0 has handlers for event 0.0 (handler 0) and event 14.0 (handler 1). The log records
    // the handler, speed, direction and x for each run.
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{0, 0, 0}, {14, 0, 1}})}));
    CInstance* caller = Make(100001, 0);
    caller->SetPosition(100, 50);
    std::vector<std::string> log;
    g_hook = [&](int handler, CInstance* self) {
        log.push_back(std::to_string(handler) + " " + std::to_string(int(self->speed)) + " " +
                      std::to_string(int(self->direction)) + " " + std::to_string(int(self->x)));
    };
    g_ArgumentRelative = true;
    Do("action_create_object_motion", {N(0), N(5), N(0), N(5), N(90)}, caller);
    g_ArgumentRelative = false;
    // Handler 1 logs before handler 0. Both already see speed 5, direction 90 and x = 100 + 5,
    // because relative adds the caller's position.
    EXPECT_EQ(log, (std::vector<std::string>{"1 5 90 105", "0 5 90 105"}));
    // Object 7 does not exist, so creating it only reports an error.
    Do("action_create_object", {N(7), N(0), N(0)}, caller);
    EXPECT_NE(LastError().find("Creating instance for non-existing object: 7"), std::string::npos);
}

TEST_F(Actions, KillTwiceRunsDestroyOnce) {
    // Handler 0 is on event 1.0 and handler 1 on event 12.0. A second kill of an already marked
    // instance must run neither again.
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{1, 0, 0}, {12, 0, 1}})}));
    CInstance* p = Make(100001, 0);
    Do("action_kill_object", {}, p);
    Do("action_kill_object", {}, p);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, 1);
    EXPECT_EQ(g_runs[1].type, 12);
    EXPECT_TRUE(p->marked);
}

TEST_F(Actions, ComparisonsAndCounts) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    Make(100001, 0);
    Make(100002, 0);
    struct Case {
        double a, b;
        int op;
        double expected;
    } cases[] = {{1, 2, 1, 1}, {1, 2, 2, 0}, {2, 2, 3, 1}, {2, 2, 4, 1}, {3, 2, 3, 0}, {2, 2, 0, 1}, {2, 2.5, 7, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(If("action_if_variable", {N(c.a), N(c.b), N(c.op)}), c.expected) << c.a << " " << c.op;
    // Texts compare too: "abc" against "abd" under op 1 holds.
    EXPECT_EQ(If("action_if_variable", {S("abc"), S("abd"), N(1)}), 1.0);
    // Counts the two instances of object 0: 2 against 3 under op 1 holds, 2 equals 2 under op 0,
    // and 2 is not greater than 2 under op 2.
    EXPECT_EQ(If("action_if_number", {N(0), N(3), N(1)}), 1.0);
    EXPECT_EQ(If("action_if_number", {N(0), N(2), N(0)}), 1.0);
    EXPECT_EQ(If("action_if_number", {N(0), N(2), N(2)}), 0.0);
    g_RunValues.score = 10;
    EXPECT_EQ(If("action_if_score", {N(5), N(2)}), 1.0);
    // action_if with a text answers that text itself.
    RValue r = Call("action_if", {S("yes")});
    EXPECT_STREQ(RValue_GetCString(&r), "yes");
    RValue_Free(&r);
}

TEST_F(Actions, AlignedAndMoveRandomInARoomAsWideAsTheBox) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    CInstance* p = Make(100001, 0);
    // A y of 16.0005 still counts as aligned to a grid of 16, so a small float error passes.
    p->SetPosition(32, 16.0005f);
    EXPECT_EQ(If("action_if_aligned", {N(16), N(16)}, p), 1.0);
    p->SetPosition(33, 16);
    // x = 33 is off the 16 grid. A vertical grid of 0 does not rescue it.
    EXPECT_EQ(If("action_if_aligned", {N(16), N(0)}, p), 0.0);
    g_RunRoom->width = 64;
    g_RunRoom->height = 32;
    for (int i = 0; i < 50; ++i) {
        Do("action_move_random", {N(16), N(8)}, p);
        // In a 64 × 32 room, x must be a multiple of 16 in [0, 64) and y a multiple of 8 in [0,
        // 32).
        EXPECT_TRUE(p->x >= 0 && p->x < 64 && std::fmod(p->x, 16.0f) == 0) << p->x;
        EXPECT_TRUE(p->y >= 0 && p->y < 32 && std::fmod(p->y, 8.0f) == 0) << p->y;
    }
    // A room of width 0 leaves empty ranges; the draw keeps the minimum and never divides by zero.
    g_RunRoom->width = 0;
    g_RunRoom->height = 0;
    Do("action_move_random", {N(0), N(0)}, p);
    EXPECT_FLOAT_EQ(p->x, 0);
    EXPECT_FLOAT_EQ(p->y, 0);
    // With the ranges empty, the instance stays at (0, 0). Random_NextInt(0) answers 0.
    EXPECT_EQ(Random_NextInt(0), 0u);
}

TEST_F(Actions, ParticleSlotsAndEmitters) {
    // Bursting from slot 0 before its emitter exists only reports an error.
    Do("action_partemit_burst", {N(0), N(0), N(5)});
    EXPECT_NE(LastError().find("The particle emitter must first be created."), std::string::npos);
    const int system = g_ActionParticles.system;
    ASSERT_GE(system, 0);
    Do("action_partemit_create", {N(0), N(1), N(0), N(10), N(0), N(20)});
    // Slot 0 holds the emitter over the region 0..10 × 0..20.
    const int emitter = g_ActionParticles.emitters[0];
    EXPECT_TRUE(Particle_EmitterExists(system, emitter));
    // Bursting five particles of type slot 3 also creates that type, since the slot was empty.
    Do("action_partemit_burst", {N(0), N(3), N(5)});
    const int type = g_ActionParticles.types[3];
    EXPECT_TRUE(Particle_TypeExists(type));
    ASSERT_EQ(Particle_Count(system), 5);
    for (const CParticle& p : Particle_SystemFind(system)->particles) {
        EXPECT_EQ(p.type, type);
        // The ellipse of the region (0..10, 0..20).
        const float u = p.x / 10 - 0.5f, v = p.y / 20 - 0.5f;
        EXPECT_LE(u * u + v * v, 0.25f + 1e-5f);
    }
    Do("action_partemit_destroy", {N(0)});
    EXPECT_FALSE(Particle_EmitterExists(system, emitter));
    Do("action_partemit_create", {N(0), N(1), N(0), N(10), N(0), N(20)});
    // Destroying the emitter leaves its id in slot 0, so the second create sees a filled slot and
    // makes nothing.
    EXPECT_FALSE(Particle_EmitterExists(system, emitter)) << "after the destroy the slot keeps its emitter: no second create";
    // Slots outside 0-15 do nothing.
    for (int slot : {-1, 16}) {
        Do("action_partemit_create", {N(slot), N(1), N(0), N(1), N(0), N(1)});
        Do("action_parttype_life", {N(slot), N(1), N(2)});
        Do("action_partemit_burst", {N(slot), N(0), N(1)});
    }
    // Still 5: none of the out-of-range slot calls added a particle.
    EXPECT_EQ(Particle_Count(system), 5);
    // A new system empties the slots: the next create makes a new emitter.
    Do("action_partsyst_create", {N(-5)});
    // Both the emitter and type slots read -1 after a new system.
    EXPECT_EQ(g_ActionParticles.emitters[0], -1);
    EXPECT_EQ(g_ActionParticles.types[3], -1);
    Do("action_partsyst_destroy", {});
    EXPECT_EQ(g_ActionParticles.system, -1);
}

TEST_F(Actions, ReplaceChecksTheResourceThenAFileInTheGameOrSaveArea) {
    const int sprite = Sprite_AddRecord(new CSprite);
    struct Case {
        int index;
        const char* file;
        const char* report;
    } cases[] = {
        {sprite + 1, "a.png", "Trying to replace non-existing resource."},
        {sprite, "missing.png", "File does not exist."},
        {sprite, "", "File does not exist."},
        // A file that exists outside the save area and the game folder is not read.
        {sprite, "/etc/passwd", "File does not exist."},
        {sprite, "../../../../../../etc/passwd", "File does not exist."},
    };
    for (const Case& c : cases) {
        Error_SetLastText(nullptr);
        Do("action_replace_sprite", {N(c.index), S(c.file), N(1)});
        EXPECT_NE(LastError().find(c.report), std::string::npos) << c.file;
    }
    Error_SetLastText(nullptr);
    Do("action_replace_background", {N(-1), S("a.png")});
    EXPECT_NE(LastError().find("Trying to replace non-existing resource."), std::string::npos);
    Sprite_Free();
}

// A link in the save area or the game folder leading out of it is no file to replace from; a file
// there is read.
TEST_F(Actions, ReplaceReadsNoLinkLeadingOutOfTheSaveAreaOrGameFolder) {
    GameFolders folders;
    // The sprite record starts with width 1. Each refused read below must leave it at that.
    const int sprite = Sprite_AddRecord(new CSprite);
    std::vector<uint32_t> px(6 * 3, 0xFF0000FFu);
    // Written by relative name and then found under folders.save(), so the file lands in the save
    // area.
    ASSERT_TRUE(write_png_file("plain.png", reinterpret_cast<const uint8_t*>(px.data()), 6, 3));
    const std::string outside = folders.tmp / "outside";
    mkdir(outside.c_str(), 0777);
    std::filesystem::copy_file(folders.save() + "plain.png", outside + "/secret.png");
    // Two file links, one in each area, and two directory links all lead to the outside folder.
    ASSERT_EQ(symlink((outside + "/secret.png").c_str(), (folders.save() + "slink.png").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.png").c_str(), (folders.game() + "glink.png").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (folders.save() + "sdir").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (folders.game() + "gdir").c_str()), 0);
    for (const char* link : {"slink.png", "glink.png", "sdir/secret.png", "gdir/secret.png"}) {
        Error_SetLastText(nullptr);
        Do("action_replace_sprite", {N(sprite), S(link), N(1)});
        EXPECT_NE(LastError().find("File does not exist."), std::string::npos) << link;
        EXPECT_EQ(Sprite_Find(sprite)->width, 1) << link;
    }
    Error_SetLastText(nullptr);
    // The plain file in the save area is read: no error, and the width becomes the image's 6.
    Do("action_replace_sprite", {N(sprite), S("plain.png"), N(1)});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Sprite_Find(sprite)->width, 6);
    Sprite_Free();
}

TEST_F(Actions, InheritedRunsTheParentsHandlerWithSelfAndOther) {
    // parent (0) <- child (1), both with a step handler; the child's calls action_inherited.
    ASSERT_TRUE(LoadObjects({Obj("parent", -100, {{3, 0, 0}}), Obj("child", 0, {{3, 0, 1}}), Obj("alone", -100, {{3, 0, 2}})}));
    CInstance* child = Make(100001, 1);
    CInstance* other = Make(100002, 2);
    g_hook = [&](int handler, CInstance* self) {
        // Only the child's and alone's handlers call action_inherited. The parent's handler (0)
        // just records its run.
        if (handler != 0) Do2("action_inherited", self, other);
    };
    Instance_PerformEvent(child, other, 3, 0);
    ASSERT_EQ(g_runs.size(), 2u);
    // The second run is the parent's handler 0 with the child as self and the caller's other as
    // other, for event 3.0.
    EXPECT_EQ(g_runs[1], (HandlerRun{0, child, other, 0, 3, 0}));
    g_runs.clear();
    Instance_PerformEvent(other, child, 3, 0);
    // Alone has no parent, so its action_inherited runs nothing further.
    EXPECT_EQ(g_runs.size(), 1u) << "no parent: nothing more";
}

std::vector<std::string> g_opened;
// Records the file instead of launching anything, so the test can see exactly what would be
// opened.
bool FakeOpener(const char* file, const char*, const char*) {
    g_opened.push_back(file);
    return true;
}

TEST_F(Actions, WebpageOpensOnlyWebAndMailAddresses) {
    g_opened.clear();
    Action_SetShellOpener(FakeOpener);
    // Refuses an empty text, a file: or javascript: scheme, a plain program name, shell text, and
    // an address with a leading space.
    for (const char* refused : {"", "file:///etc/passwd", "calc.exe", "; rm -rf /", "javascript:alert(1)", " https://x"}) {
        Error_SetLastText(nullptr);
        Do("action_webpage", {S(refused)});
        EXPECT_NE(LastError().find("Failed to open the webpage."), std::string::npos) << refused;
    }
    // A number as the address opens nothing.
    Do("action_webpage", {N(3)});
    EXPECT_TRUE(g_opened.empty());
    Error_SetLastText(nullptr);
    // An accepted address is passed on unchanged, shell characters and all.
    Do("action_webpage", {S("https://example.org/a?b=1&c=$(x)")});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.org/a?b=1&c=$(x)"}));
}

// The health bar through the recording device: the back only when asked, the bar colours by number.
class ActionDraw : public ::testing::Test {
protected:
    // Sets alpha to 1, flushes, then clears the recorded calls, so Colours() sees only what the
    // health draw sends.
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        Function_FreeAll();
        Function_Action_Init();
        GR_Draw_SetAlpha(1);
        GR_Draw_Flush();
        d->clearCalls();
    }
    void TearDown() override {
        g_RunValues.health = 100;
        Function_FreeAll();
    }
    // Collects the colour of each drawn vertex, in order.
    std::vector<uint32_t> Colours() {
        std::vector<uint32_t> out;
        for (const BatchVertex& v : rig::DrawnVertices(d)) out.push_back(v.colour);
        return out;
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

TEST_F(ActionDraw, HealthBarBackAndBarColours) {
    struct Case {
        int back, bar;
        bool backDrawn;
        uint32_t backColour, barColour;  // ARGB as recorded
    } cases[] = {
        {0, 0, false, 0, 0xFFFFFF00u},           // no back; bar 0 at half health is yellow
        {1, 0, true, 0xFF000000u, 0xFFFFFF00u},  // a black back
        {4, 1, true, 0xFFFFFFFFu, 0xFF808080u},  // a white back; bar 1 at half is grey
        {0, 12, false, 0, 0xFFFF0000u},          // bar 12: the colour of back 11 (red)
        {0, 99, false, 0, 0xFF000000u},          // any other bar: black
    };
    // Health 50 is the half point, where the bar takes the middle colour.
    g_RunValues.health = 50;
    size_t withoutBack = 0;
    for (const Case& c : cases) {
        RValue res = Call("action_draw_health", {N(0), N(0), N(10), N(4), N(c.back), N(c.bar)});
        RValue_Free(&res);
        std::vector<uint32_t> colours = Colours();
        // The first case draws no back, so its vertex count is the baseline. A case with a back
        // has the back's vertices in front.
        if (withoutBack == 0) withoutBack = colours.size();
        // Without a back: border (5), bar, border (5).
        const size_t barAt = c.backDrawn ? colours.size() - withoutBack + 5 : 5;
        ASSERT_GT(colours.size(), barAt);
        EXPECT_EQ(colours.size() > withoutBack, c.backDrawn) << c.back;
        if (c.backDrawn) { EXPECT_EQ(colours[0], c.backColour) << c.back; }
        EXPECT_EQ(colours[barAt], c.barColour) << c.back << " " << c.bar;
    }
}

// A window of 640 × 480 over a room of 320 × 240 on the recording device, whose instance draws the
// lives row in its Draw or Draw GUI event; the profiler counts the sprite draws the row cost.
class ActionFrame : public EventTest {
protected:
    // The window is 640 × 480 over a 320 × 240 room, with a 64 × 16 white sprite of one frame
    // whose index the cases draw.
    void SetUp() override {
        EventTest::SetUp();
        Function_FreeAll();
        Function_Action_Init();
        g_GROptions.backend = GR_Backend::Recording;
        g_GROptions.gameOptionFlags = 0;
        g_GRWindow.clientW = g_GRWindow.windowedW = 640;
        g_GRWindow.clientH = g_GRWindow.windowedH = 480;
        ASSERT_TRUE(GR_D3D_Init(640, 480, 0));
        g_GRAppSurface.requestedW = 640;
        g_GRAppSurface.requestedH = 480;
        g_GRAppSurface.inUse = false;
        ASSERT_TRUE(GR_D3D_BeginFrame());
        g_RunRoom->width = 320;
        g_RunRoom->height = 240;
        g_RunRoom->showColour = false;
        GR_BuiltinImages_Register();
        std::vector<uint32_t> px(64 * 16, 0xFFFFFFFFu);
        auto* s = new CSprite;
        ASSERT_TRUE(s->CreateFromPixels(px.data(), 64, 16, 1, false, false, false, 0, 0, true));
        sprite = Sprite_AddRecord(s);
        g_RunValues.score = 0;
        g_RunValues.lives = -1;
    }
    void TearDown() override {
        // Ends the open frame only when a device exists, since the setup can fail before one is
        // made.
        if (g_D3D.device) GR_D3D_EndFrame(false);
        Profiler_Shutdown();
        Sprite_Free();
        g_RunValues.score = 0;
        g_RunValues.lives = -1;
        g_ArgumentRelative = false;
        Function_FreeAll();
        EventTest::TearDown();
    }
    gpu::RecordingDevice* Device() { return dynamic_cast<gpu::RecordingDevice*>(g_D3D.device); }

    // The left edges of the row's images (the 64 × 16 quads) the device received.
    std::vector<float> DrawnImages() {
        std::vector<float> out;
        const std::vector<BatchVertex> v = rig::DrawnVertices(Device());
        // Treats each six vertices as one quad and keeps only the left edges of 64 × 16 ones,
        // skipping everything else drawn in the frame.
        for (size_t q = 0; q + 6 <= v.size(); q += 6) {
            float l = v[q].x, r = v[q].x, t = v[q].y, b = v[q].y;
            for (size_t k = q; k < q + 6; ++k) {
                l = std::min(l, v[k].x), r = std::max(r, v[k].x);
                t = std::min(t, v[k].y), b = std::max(b, v[k].y);
            }
            if (r - l == 64 && b - t == 16) out.push_back(l);
        }
        return out;
    }
    // One frame, measured: the number of sprite draws (section 600015) made in it.
    int RenderCountingSpriteDraws() {
        // The profiler is set up and shut down around one frame, so each count covers just that
        // frame.
        Profiler_Init(nullptr, 0);
        Profiler_SetEnabled(true);
        Profiler_FrameBegin();
        GR_Frame_Render();
        Profiler_FrameEnd();
        int calls = 0;
        for (const profilerstatus::Node& n : profilerstatus::TakeStatus().nodes)
            if (n.section == 600015u) calls += static_cast<int>(n.calls);
        Profiler_Shutdown();
        return calls;
    }

    int sprite = -1;
};

// The row is every life at x + i × the sprite's width; what the draw would drop anyway (outside the
// area drawn to) need not be drawn, but the area is the view, the GUI or the surface, not the room.
TEST_F(ActionFrame, TheLivesRowReachesEveryImageTheAreaDrawnToCanShow) {
    enum class In { Room, Gui, View, Surface, Projection };
    struct Case {
        const char* what;
        In in;
        float xview, wview;  // view 0's region (In::View), shown on the whole window
        double lives;
        float x, y;
        float first;  // the left edge of the first image drawn
        int count;    // images drawn, 64 apart
    } cases[] = {
        {"Draw GUI, room narrower than the window", In::Gui, 0, 0, 5, 300, 20, 300, 5},
        {"a view wider than the room", In::View, 0, 640, 5, 300, 20, 300, 5},
        {"a view past the room's right edge", In::View, 600, 320, 5, 650, 20, 650, 5},
        {"a surface wider than the room", In::Surface, 0, 0, 5, 300, 20, 300, 5},
        // The room's own view: the draw drops the images whose bounding circle (radius 66) misses it.
        {"the room without views", In::Room, 0, 0, 5, 300, 20, 300, 2},
        // Under a script's orthographic projection (here of the window) the draw tests no area: the
        // whole row inside the projection is drawn.
        {"the room with a projection of the window", In::Projection, 0, 0, 5, 300, 20, 300, 5},
        {"2e9 lives across the window", In::Gui, 0, 0, 2e9, 0, 20, 0, 12},
        {"2e9 lives from far left of the window", In::Gui, 0, 0, 2e9, -1e9f, 20, -64, 13},
        {"2e9 lives from past its right edge", In::Gui, 0, 0, 2e9, 5000, 20, 0, 0},
        {"2e9 lives below it", In::Gui, 0, 0, 2e9, 0, 2000, 0, 0},
        {"2e9 lives in a view past the room", In::View, 600, 320, 2e9, 0, 20, 576, 7},
    };
    const int surface = GR_Surface_Create(640, 240, -1);
    ASSERT_GE(surface, 0);
    // Object hud handles Draw (8.0) and Draw GUI (8.64) with the same handler 0.
    ASSERT_TRUE(LoadObjects({Obj("hud", -100, {{8, 0, 0}, {8, 64, 0}})}));
    Make(100001, 0)->visible = true;
    for (const Case& c : cases) {
        CRoom* room = g_RunRoom;
        room->enableViews = c.in == In::View;
        RoomView& v = room->views[0];
        v.visible = c.in == In::View;
        v.xview = c.xview, v.yview = 0, v.wview = c.wview, v.hview = 240;
        v.xport = 0, v.yport = 0, v.wport = 640, v.hport = 480;
        g_RunValues.lives = c.lives;
        g_hook = [&](int, CInstance* self) {
            // The hook runs in both draw events but acts only in Draw GUI for GUI cases, and only
            // in Draw for the others.
            if ((event_number == 64) != (c.in == In::Gui)) return;
            if (c.in == In::Surface) GR_Surface_SetTarget(0, surface);
            if (c.in == In::Projection) GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
            RValue r = Call("action_draw_life_images", {N(c.x), N(c.y), N(sprite)}, self, self);
            RValue_Free(&r);
            // Clears the projection flag after each draw, so the next frame starts without a
            // script projection.
            GR_3D_SetProjectionFlag(false);
            if (c.in == In::Surface) GR_Surface_ResetTarget();
        };
        Device()->clearCalls();
        const int draws = RenderCountingSpriteDraws();
        std::vector<float> expected;
        // Images sit 64 apart from the first drawn edge. In the room case, images at 300 and 364
        // have centres at 332 and 396; with radius 66, only the first reaches x < 320, so 2 are
        // drawn.
        for (int i = 0; i < c.count; ++i) expected.push_back(c.first + 64.0f * static_cast<float>(i));
        EXPECT_EQ(DrawnImages(), expected) << c.what;
        // The profiler count must equal the images shown, so the row does not even call the sprite
        // draw for images off the area.
        EXPECT_EQ(draws, c.count) << c.what << ": a sprite draw for each image shown, none for the rest";
        g_hook = nullptr;
    }
    GR_Surface_Free(surface, true);
}

// Relative score and lives stay in the 32-bit range as the variables keep them (a sum outside it, like
// a number outside it written to score, gives -2147483648), and the draws show that value.
TEST_F(ActionFrame, RelativeScoreAndLivesStayInTheIntegerRangeAndDrawAsStored) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{7, 6, 0}})}));
    Make(100001, 0);
    // The 32-bit floor. A sum outside [-2147483648, 2147483647] is stored as this value.
    constexpr double kMin = -2147483648.0;
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char* what;
        bool lives;      // else score
        double start;    // stored as the variable's setter would store it
        bool relative;
        double value;    // the action's argument
        double expected;
        size_t events;   // no-more-lives events
    } cases[] = {
        {"score +2e9 from 0", false, 0, true, 2e9, 2e9, 0},
        {"score +2e9 from 2e9", false, 2e9, true, 2e9, kMin, 0},
        {"score +2e9 from the bottom", false, kMin, true, 2e9, -147483648, 0},
        {"score -2e9 from -2e9", false, -2e9, true, -2e9, kMin, 0},
        {"score -1 from the bottom", false, kMin, true, -1, kMin, 0},
        {"score +1 from the top", false, 2147483647, true, 1, kMin, 0},
        {"score 0 at the top", false, 2147483647, true, 0, 2147483647, 0},
        {"score NaN added", false, 5, true, nan, 5, 0},
        {"score infinity added", false, 5, true, inf, 5, 0},
        {"score 4e9 set", false, 5, false, 4e9, kMin, 0},
        {"score +1 after NaN was stored", false, static_cast<double>(Var_Round(nan)), true, 1, -2147483647, 0},
        {"lives +2e9 from 3", true, 3, true, 2e9, 2000000003, 0},
        {"lives +2e9 from 2e9", true, 2e9, true, 2e9, kMin, 1},
        {"lives +2e9 from the bottom", true, kMin, true, 2e9, -147483648, 0},
        {"lives -2e9 from -2e9", true, -2e9, true, -2e9, kMin, 0},
        {"lives +1 from the top", true, 2147483647, true, 1, kMin, 1},
        {"lives -1 from 1", true, 1, true, -1, 0, 1},
    };
    for (const Case& c : cases) {
        // Binds to the variable the case names, so the same loop checks lives and score.
        double& stored = c.lives ? g_RunValues.lives : g_RunValues.score;
        stored = c.start;
        g_runs.clear();
        g_ArgumentRelative = c.relative;
        RValue r = Call(c.lives ? "action_set_life" : "action_set_score", {N(c.value)});
        RValue_Free(&r);
        g_ArgumentRelative = false;
        EXPECT_EQ(stored, c.expected) << c.what;
        EXPECT_EQ(g_runs.size(), c.events) << c.what;
        // The draw: the caption, then the stored value as a whole number.
        Device()->clearCalls();
        r = Call(c.lives ? "action_draw_life" : "action_draw_score", {N(10), N(20), builtin::S("Got: ")});
        RValue_Free(&r);
        const std::vector<BatchVertex> drawn = rig::DrawnVertices(Device());
        // The caption followed by the stored value as a whole number, which the action's drawn
        // vertices must match byte for byte.
        const std::string text = "Got: " + std::to_string(static_cast<long long>(c.expected));
        GR_Text_Draw(10, 20, text.c_str(), -1, -1);
        const std::vector<BatchVertex> direct = rig::DrawnVertices(Device());
        ASSERT_FALSE(direct.empty());
        EXPECT_EQ(drawn.size(), direct.size()) << c.what << ": " << text;
        EXPECT_EQ(std::memcmp(drawn.data(), direct.data(), std::min(drawn.size(), direct.size()) * sizeof(BatchVertex)), 0)
            << c.what << ": " << text;
    }
}



// Under a projection, with 3D on, the sprite draw tests no area, yet an image still cannot show once
// its quad lies wholly beyond a side of what world × view × projection maps onto the target: those
// are runs at the row's ends, and a count a script sets (1e5 here; any 32-bit count in a game) must
// not cost one sprite draw each. Every image the reference (each image drawn on its own) shows in
// the clip volume is drawn; at most two beyond them.
TEST_F(ActionFrame, UnderAProjectionTheLivesRowWalksOnlyTheImagesTheClipVolumeCanShow) {
    // Each set picks a projection and world matrix for the clip test. The first render draws the
    // row through the action; the second draws the reference images one by one.
    enum class Set { Ortho, OrthoWide, OrthoTurned, OrthoWorldMoved, ThreeD, Perspective, AlongTheRow };
    struct Case {
        const char* what;
        Set set;
        float x, y;
        int from;   // the first image of the reference
        int shown;  // images of the reference inside the clip volume
    } cases[] = {
        {"an orthographic projection over the window", Set::Ortho, 0, 20, 0, 11},
        {"an orthographic projection twice the window's width", Set::OrthoWide, 0, 20, 0, 21},
        {"an orthographic projection turned by 30 degrees", Set::OrthoTurned, -300, 240, 0, 13},
        {"an orthographic projection, the world moved 5000 left", Set::OrthoWorldMoved, 4800, 20, 0, 11},
        {"the row starting far left of the projection", Set::Ortho, -1e6f, 20, 15500, 11},
        {"the row starting past its right edge", Set::Ortho, 5000, 20, 0, 0},
        {"the row below it", Set::Ortho, 0, 2000, 0, 0},
        {"3D on, the room's own view", Set::ThreeD, 0, 20, 0, 6},
        {"a perspective from in front", Set::Perspective, -300, 240, 0, 11},
        {"a perspective along the row, to the far plane", Set::AlongTheRow, 0, 20, 0, 497},
    };
    // 1200 images reach past every image any case shows. The check at the end of the loop keeps
    // this true.
    constexpr int kReference = 1200;  // images drawn one by one: past every image any case shows
    ASSERT_TRUE(LoadObjects({Obj("hud", -100, {{8, 0, 0}})}));
    Make(100001, 0)->visible = true;
    CSprite* s = Sprite_Find(sprite);
    for (const Case& c : cases) {
        float wvp[16];
        bool reference = false;
        g_hook = [&](int, CInstance* self) {
            float world[16];
            GR_Matrix_Identity(world);
            switch (c.set) {
            case Set::Ortho: GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0); break;
            case Set::OrthoWide: GR_3D_SetProjectionOrtho(0, 0, 1280, 480, 0); break;
            case Set::OrthoTurned: GR_3D_SetProjectionOrtho(0, 0, 640, 480, 30); break;
            case Set::OrthoWorldMoved:
                GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
                GR_Matrix_BuildTranslation(world, -5000, 0, 0);
                break;
            case Set::ThreeD: GR_3D_Enable(true); break;
            case Set::Perspective: {
                GR_3D_Enable(true);
                const float eye[3] = {320, 240, -400}, at[3] = {320, 240, 0}, up[3] = {0, -1, 0};
                GR_3D_SetProjectionExt(eye, at, up, 60, 640.0f / 480.0f, 1, 32000);
                break;
            }
            case Set::AlongTheRow: {
                GR_3D_Enable(true);
                const float eye[3] = {-200, 28, -40}, at[3] = {1000, 28, 0}, up[3] = {0, 0, -1};
                GR_3D_SetProjectionExt(eye, at, up, 60, 640.0f / 480.0f, 1, 32000);
                break;
            }
            }
            GR_Matrix_Set(GR_MATRIX_WORLD, world);
            // Keeps the world × view × projection in force for the draw, which the clip test below
            // uses.
            GR_Matrix_Get(GR_MATRIX_WORLD_VIEW_PROJECTION, wvp);
            if (reference) {
                // The reference starts at image c.from. For the far-left case, image i is at x =
                // -1e6 + 64i, so i = 15625 sits at 0 and starting at 15500 (x = -8000) covers it.
                for (int i = c.from; i < c.from + kReference; ++i)
                    s->DrawExt(0, c.x + 64.0f * static_cast<float>(i), c.y, 1, 1, 0, 0xFFFFFF, 1);
            } else {
                RValue r = Call("action_draw_life_images", {N(c.x), N(c.y), N(sprite)}, self, self);
                RValue_Free(&r);
            }
            // Restores the identity world, 3D off and no projection flag, so the second render and
            // the next case start from the same state.
            GR_Matrix_Identity(world);
            GR_Matrix_Set(GR_MATRIX_WORLD, world);
            GR_3D_Enable(false);
            GR_3D_SetProjectionFlag(false);
        };
        // A count of 1e5 images. A row that walked every one would show in the sprite-draw count.
        g_RunValues.lives = 1e5;
        Device()->clearCalls();
        const int draws = RenderCountingSpriteDraws();
        const std::vector<float> row = DrawnImages();
        // The reference: the left edges of the images with a part inside the clip volume's sides.
        reference = true;
        Device()->clearCalls();
        GR_Frame_Render();
        const std::vector<BatchVertex> v = rig::DrawnVertices(Device());
        std::vector<float> shown;
        for (size_t q = 0; q + 6 <= v.size(); q += 6) {
            // The quad's corners round it (sorted, the last two swapped), then in clip space.
            std::vector<std::array<float, 3>> corners;
            for (size_t k = q; k < q + 6; ++k)
                if (std::find(corners.begin(), corners.end(), std::array<float, 3>{v[k].x, v[k].y, v[k].z}) ==
                    corners.end())
                    corners.push_back({v[k].x, v[k].y, v[k].z});
            // Sorted by x then y, the corners run left-top, left-bottom, right-top, right-bottom,
            // so corners[2] minus corners[0] is the width and corners[1] minus corners[0] is the
            // height.
            std::sort(corners.begin(), corners.end());
            if (corners.size() != 4 || corners[2][0] - corners[0][0] != 64 || corners[1][1] - corners[0][1] != 16)
                continue;  // not an image of the row
            // The swap gives the loop left-top, left-bottom, right-bottom, right-top, which
            // clipping needs as a polygon.
            std::swap(corners[2], corners[3]);
            std::vector<std::array<double, 4>> poly;
            for (const auto& w : corners) {
                std::array<double, 4> p;
                // Multiplies the row vector (x, y, z, 1) by the matrix, with the translation in
                // elements 12 to 14.
                for (int j = 0; j < 4; ++j) p[j] = w[0] * wvp[j] + w[1] * wvp[4 + j] + w[2] * wvp[8 + j] + wvp[12 + j];
                poly.push_back(p);
            }
            // Cut by the sides w ± x, w ± y and w ± z in turn.
            for (int side = 0; side < 6 && !poly.empty(); ++side) {
                const auto dist = [&](const std::array<double, 4>& p) {
                    return p[3] + (side % 2 ? -1 : 1) * p[side / 2];
                };
                std::vector<std::array<double, 4>> cut;
                for (size_t k = 0; k < poly.size(); ++k) {
                    const auto& a = poly[k];
                    const auto& b = poly[(k + 1) % poly.size()];
                    const double da = dist(a), db = dist(b);
                    if (da >= 0) cut.push_back(a);
                    if ((da >= 0) != (db >= 0)) {
                        std::array<double, 4> m;
                        // Puts the new vertex where the distance to the side is zero, at the
                        // fraction da / (da − db) along the edge from a to b.
                        for (int j = 0; j < 4; ++j) m[j] = a[j] + (b[j] - a[j]) * da / (da - db);
                        cut.push_back(m);
                    }
                }
                poly = cut;
            }
            // Any polygon left after all six cuts means part of the image is inside the volume, so
            // its left edge counts as shown.
            if (!poly.empty()) shown.push_back(corners[0][0]);
        }
        // The shown images must take up less than half the reference, so the reference runs well
        // past the last image that could show.
        ASSERT_LT(shown.size(), static_cast<size_t>(kReference / 2)) << c.what << ": the reference is long enough";
        EXPECT_EQ(static_cast<int>(shown.size()), c.shown) << c.what;
        for (float left : shown)
            EXPECT_NE(std::find(row.begin(), row.end(), left), row.end())
                << c.what << ": the image at " << left << " shows but is not drawn";
        // Allows at most two sprite draws beyond the images shown, covering an edge image on each
        // end.
        EXPECT_LE(draws, c.shown + 2) << c.what << ": sprite draws for images that cannot show";
        g_hook = nullptr;
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
