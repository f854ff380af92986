// The pudro family in sections built by the level controller: the start of the walk, what a
// stomp, a spin, a bump from below and a kill leave behind, contact from the side, and the bubble
// pudro's pop.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using enemykit::RigOptions;
using PudroTest = enemykit::SectionTest;

// 24 × 13 cells with a floor of front tiles on row 12 (top at y 192), what stands on it on row 11.
std::vector<std::string> Section(std::vector<std::pair<int, char>> row11) {
    std::vector<std::string> rows = enemykit::Flat();
    for (auto [c, ch] : row11) rows[11][c] = ch;
    return rows;
}

// The map places each kind once, in its cell: the plain pudro at the cell's corner, the round one
// on the cell's middle (its origin is centred).
TEST_F(PudroTest, SectionPlacesTheFamilyInTheirCells) {
    ASSERT_NE(Build(Section({{10, 'p'}, {14, 'r'}, {18, 'P'}})), nullptr);
    const auto pudros = rig.Instances(R::obj_pudro), rounds = rig.Instances(R::obj_roundpudro);
    ASSERT_EQ(pudros.size(), 1u);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(pudros[0]->x, 160);
    EXPECT_EQ(pudros[0]->y, 176);
    EXPECT_EQ(rounds[0]->x, 232);
    EXPECT_EQ(rounds[0]->y, 176);
    EXPECT_EQ(pudros[0]->sprite_index, R::spr_pudro);
    EXPECT_EQ(rig.Num(pudros[0], "bbox_left"), 160);
    EXPECT_EQ(rig.Num(rounds[0], "bbox_left"), 224);
    EXPECT_EQ(rig.Num(rounds[0], "bbox_bottom"), 191);
}

// Standing for the first step, then toward the player at half a pixel; a speed its creator gave
// it is kept; with no player it goes left.
TEST_F(PudroTest, StartsWalkingTowardThePlayerInItsSecondStep) {
    ASSERT_NE(Build(Section({{10, 'p'}, {18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* given = enemykit::Spawn(rig, R::obj_pudro, 96, 176, [&](CInstance* i) { rig.Set(i, "hspeed", -0.5); });
    const auto pudros = rig.Instances(R::obj_pudro);
    ASSERT_EQ(pudros.size(), 2u);
    CInstance* walker = pudros[0] == given ? pudros[1] : pudros[0];
    enemykit::Trace trace{{walker, given}, {"x", "y", "hspeed"}};
    trace.Step(rig);
    EXPECT_EQ(rig.Num(walker, "hspeed"), 0) << trace.Table();
    trace.Step(rig);
    EXPECT_EQ(rig.Num(walker, "hspeed"), 0.5) << trace.Table();
    EXPECT_EQ(rig.Num(given, "hspeed"), -0.5) << trace.Table();
    trace.Step(rig, 99);
    EXPECT_EQ(walker->x, 210) << trace.Table();
    EXPECT_EQ(walker->y, 176) << trace.Table();
    EXPECT_EQ(rig.Num(given, "hspeed"), -0.5) << trace.Table();

    // Without a player the next pudro goes left.
    CInstance* alone = enemykit::Spawn(rig, R::obj_pudro, 32, 176);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    rig.Step(3);
    EXPECT_EQ(rig.Num(alone, "hspeed"), -0.5);
}

// Contact and defeat, by direct event calls on enemies made where the row says: what was created
// since the mark, which user events ran, the sounds and the score. A stomp scores the player's
// chain (its first hit 100 with the scale's first note, the third 400 with the third note); a bump
// from below comes from the game's question block, bumped by a jumping player's head.
TEST_F(PudroTest, DefeatLeavesItsReplacement) {
    ASSERT_NE(Build(Section({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    const double px = 172, py = 120;  // above the enemy, its feet well over the stomp line

    struct Row {
        const char* what;
        int object;
        int kind;  // 0 stomp, 1 spin, 2 bumped, 3 killed, 4 side
        const char* left;  // object left behind ("" none)
        double lx, ly, lvspeed;
        bool playerBounce, playerHurt;
        int chain;           // the player's hits so far in its chain
        double points;       // the score popup's award (0: no popup, no score)
        int label;           // the popup's sprite
        const char* sound;   // the one sound played ("" none; null: the hurt player's own, unchecked)
    };
    const Row rows[] = {
        {"pudro stomped", R::obj_pudro, 0, "obj_stomped", 170, 150.75, 0, true, false, 0, 100, R::spr_100pts, "snd_kick"},
        {"round stomped", R::obj_roundpudro, 0, "obj_roundpudro_hold", 162.5, 150.75, 0, true, false, 0, 100, R::spr_100pts, "snd_kick"},
        {"pudro stomped third", R::obj_pudro, 0, "obj_stomped", 170, 150.75, 0, true, false, 2, 400, R::spr_400pts, "snd_kick3"},
        {"pudro spun", R::obj_pudro, 1, "obj_spinsmoke", -1, 150.75, 0, false, false, 0, 0, -1, "snd_spinstomp"},
        {"pudro bumped", R::obj_pudro, 2, "obj_enemy_dead", 170, 167, -6, false, false, 0, 100, R::spr_100pts, "snd_kick"},
        {"round bumped", R::obj_roundpudro, 2, "obj_roundpudro_hold", 162.5, 148.75, -3, false, false, 0, 100, R::spr_100pts, "snd_kick"},
        {"pudro killed", R::obj_pudro, 3, "obj_enemy_dead", 170, 167, -6, false, false, 0, 0, -1, ""},
        {"round killed", R::obj_roundpudro, 3, "obj_enemy_dead", 170, 167, -6, false, false, 0, 0, -1, ""},
        {"pudro side", R::obj_pudro, 4, "", 0, 0, 0, false, true, 0, 0, -1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rig.Set(player, "x", px);
        rig.Set(player, "y", row.kind == 4 ? 150.75 : py);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", row.kind == 1 ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        rig.Set(player, "hitpoint", row.chain);
        rig.Set(player, "state", 0);
        CInstance* enemy = enemykit::Spawn(rig, row.object, 170.5, 150.75, [&](CInstance* i) { rig.Set(i, "direct", 1); });
        rig.Set(enemy, "image_index", 1);
        const int mark = enemykit::Mark(rig);
        const double bl = rig.Num(enemy, "bbox_left"), br = rig.Num(enemy, "bbox_right");
        const int enemyId = enemy->id;
        const int sprite = enemy->sprite_index;
        rig.ClearUserEvents();
        const double scoreBefore = rig.Get(nullptr, "score").Real();
        size_t from = rig.Log().size();
        switch (row.kind) {
        case 0: case 1: case 4: enemykit::PerformCollision(enemy, player); break;
        case 2: {
            // The enemy stands on the block; a jumping player's head just under it bumps it in
            // the block's step, and the rising block meets the enemy.
            CInstance* block = rig.Create(R::obj_block, 160, 167);
            rig.Set(player, "x", 164);
            rig.Set(player, "y", rig.Num(player, "y") + rig.Num(block, "bbox_bottom") + 1 - rig.Num(player, "bbox_top"));
            rig.Set(player, "state", 2);
            rig.Set(player, "vspeed", -1);
            enemykit::Perform(block, block, 3 /* step */, 0);
            from = rig.Log().size();  // after the empty block's coin
            EXPECT_EQ(rig.Num(block, "vspeed"), -2) << "the head bumped the block: player box " << rig.Num(player, "bbox_left") << ","
                                                << rig.Num(player, "bbox_top") << " block " << rig.Num(block, "bbox_left") << ","
                                                << rig.Num(block, "bbox_bottom") << " state " << rig.Num(player, "state");
            enemykit::PerformCollision(enemy, block);
            break;
        }
        case 3: enemykit::PerformUser(enemy, player, 0); break;
        }
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), row.playerBounce ? 1u : 0u);
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), row.playerHurt ? 1u : 0u);
        const std::vector<std::string> sounds = rig.PlayedSince(from);
        if (row.sound) {
            EXPECT_EQ(sounds, std::string(row.sound).empty() ? std::vector<std::string>{} : std::vector<std::string>{row.sound});
        }
        const bool gone = rig.Instances(row.object).end() ==
                          std::find_if(rig.Instances(row.object).begin(), rig.Instances(row.object).end(),
                                       [&](CInstance* i) { return i->id == enemyId; });
        if (std::string(row.left).empty()) {
            EXPECT_FALSE(gone);
            EXPECT_EQ(enemy->x, 170.5f);
            EXPECT_TRUE(enemykit::Of(made, "obj_enemy_dead").empty());
        } else {
            EXPECT_TRUE(gone);
            const auto left = enemykit::Of(made, row.left);
            ASSERT_EQ(left.size(), 1u);
            const double lx = row.lx < 0 ? (bl + br) / 2 - 8 : row.lx;
            EXPECT_EQ(left[0].x, lx);
            EXPECT_EQ(left[0].y, row.ly);
            EXPECT_EQ(left[0].vspeed, row.lvspeed);
            if (std::string(row.left) == "obj_enemy_dead") {
                EXPECT_EQ(left[0].sprite, sprite);
                EXPECT_EQ(left[0].frame, 1);
                EXPECT_EQ(left[0].yscale, -1);
            }
            if (std::string(row.left) == "obj_roundpudro_hold") {
                EXPECT_EQ(rig.Num(left[0].instance, "direct"), 1);
            }
        }
        // The popup awards its points and shows them; a bump's stands where the enemy stood.
        EXPECT_EQ(rig.Get(nullptr, "score").Real() - scoreBefore, row.points);
        const auto popups = enemykit::Of(made, "obj_score");
        ASSERT_EQ(popups.size(), row.points > 0 ? 1u : 0u);
        if (!popups.empty()) {
            EXPECT_EQ(popups[0].sprite, row.label);
        }
        if (!popups.empty() && row.kind == 2) {
            EXPECT_EQ(popups[0].x, 170.5);
            EXPECT_EQ(popups[0].y, 150.75);
        }
        if (row.kind == 1) {
            EXPECT_EQ(rig.Num(player, "vspeed"), 0);
            EXPECT_EQ(made.size(), 1u) << "the smoke and nothing else";
        }
        if (row.kind == 0) {
            const auto thump = enemykit::Of(made, "obj_spinthump");
            ASSERT_EQ(thump.size(), 1u);
            EXPECT_EQ(thump[0].x, px);
            EXPECT_EQ(thump[0].y, rig.Num(player, "y") + 32);
        }
        if (!gone) kit::Call(B::instance_destroy, enemy, enemy);
        for (const Made& m : made)
            if (m.object != "obj_vorlo") kit::Call(B::instance_destroy, m.instance, m.instance);
    }
}

// The fireball meeting a pudro, by its collision with the enemy: the enemy's own defeat leaves the
// body (as a kill does, no points and no sound of its own); the points and the kick are the ball's,
// and the ball then bursts with its bump and a puff 8 px to its left.
TEST_F(PudroTest, FireballKillsForAHundredAndBursts) {
    ASSERT_NE(Build(Section({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    for (const int object : {R::obj_pudro, R::obj_roundpudro}) {
        SCOPED_TRACE(object == R::obj_pudro ? "pudro" : "round pudro");
        CInstance* enemy = enemykit::Spawn(rig, object, 170.5, 150.75, [&](CInstance* i) { rig.Set(i, "direct", 1); });
        rig.Set(enemy, "image_index", 1);
        const int sprite = enemy->sprite_index, enemyId = enemy->id;
        CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, 166, 152, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
        const int ballId = ball->id;
        const int mark = enemykit::Mark(rig);
        rig.ClearUserEvents();
        const double scoreBefore = rig.Get(nullptr, "score").Real();
        const size_t from = rig.Log().size();
        enemykit::PerformCollision(ball, enemy);

        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const std::vector<std::string> sounds = rig.PlayedSince(from);
        EXPECT_EQ(sounds, (std::vector<std::string>{"snd_kick", "snd_bump"}));
        EXPECT_EQ(rig.Get(nullptr, "score").Real() - scoreBefore, 100);
        const auto popups = enemykit::Of(made, "obj_score");
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].x, 170.5);
        EXPECT_EQ(popups[0].y, 150.75);
        EXPECT_EQ(popups[0].sprite, R::spr_100pts);
        const auto bodies = enemykit::Of(made, "obj_enemy_dead");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0].x, 170);
        EXPECT_EQ(bodies[0].y, 167);
        EXPECT_EQ(bodies[0].vspeed, -6);
        EXPECT_EQ(bodies[0].sprite, sprite);
        EXPECT_EQ(bodies[0].frame, 1);
        EXPECT_EQ(bodies[0].yscale, -1);
        EXPECT_TRUE(enemykit::Of(made, "obj_roundpudro_hold").empty());
        const auto puffs = enemykit::Of(made, "obj_smoke");
        ASSERT_EQ(puffs.size(), 1u);
        EXPECT_EQ(puffs[0].x, 158);
        EXPECT_EQ(puffs[0].y, 152);
        EXPECT_EQ(made.size(), 3u) << "the popup, the body and the puff";
        EXPECT_EQ(UserEvents(PlayerTag()), 0u);
        EXPECT_FALSE(Alive({object, enemyId}));
        EXPECT_FALSE(Alive({R::obj_fireball, ballId}));
        for (const Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
    }
}

// Thrown along the floor at a walking pudro, the ball meets it in the frame's collision pass: one
// defeat, one popup, and the ball is gone.
TEST_F(PudroTest, ThrownFireballMeetsAWalkingPudro) {
    ASSERT_NE(Build(Section({{10, 'p'}, {18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* pudro = rig.Instances(R::obj_pudro).at(0);
    const int pudroId = pudro->id;
    const int mark = enemykit::Mark(rig);
    CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, 120, 180, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
    const int ballId = ball->id;
    const double scoreBefore = rig.Get(nullptr, "score").Real();
    int steps = 0;
    while (Alive({R::obj_pudro, pudroId}) && steps < 40) {
        rig.Step();
        ++steps;
    }
    EXPECT_LT(steps, 40) << "the ball never met the pudro";
    EXPECT_FALSE(Alive({R::obj_fireball, ballId}));
    EXPECT_EQ(rig.Get(nullptr, "score").Real() - scoreBefore, 100);
    const std::vector<Made> made = enemykit::Inventory(rig, mark);
    EXPECT_EQ(enemykit::Of(made, "obj_enemy_dead").size(), 1u);
    EXPECT_EQ(enemykit::Of(made, "obj_score").size(), 1u);
}

// A swimming player above neither stomps nor is hurt; a star-invincible one does nothing.
TEST_F(PudroTest, SwimmingAndStarPlayersLeaveItAlone) {
    ASSERT_NE(Build(Section({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    for (const auto& [what, isswim, invincible, y] : std::vector<std::tuple<const char*, int, int, double>>{
             {"swimming above", 1, 0, 120}, {"star above", 0, -1, 120}, {"star beside", 0, -1, 150.75}}) {
        SCOPED_TRACE(what);
        rig.Set(player, "x", 172);
        rig.Set(player, "y", y);
        rig.Set(player, "isswim", isswim);
        rig.Set(player, "invincible", invincible);
        CInstance* pudro = enemykit::Spawn(rig, R::obj_pudro, 170.5, 150.75);
        const int mark = enemykit::Mark(rig);
        rig.ClearUserEvents();
        enemykit::PerformCollision(pudro, player);
        EXPECT_TRUE(rig.UserEvents().empty());
        EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
        EXPECT_EQ(pudro->x, 170.5f);
        kit::Call(B::instance_destroy, pudro, pudro);
    }
}

// The pop lets a pudro out in the bubble's middle walking the bubble's way (right from rest), and
// the pudro's own start leaves that speed alone.
TEST_F(PudroTest, BubblePopReleasesAWalkingPudro) {
    ASSERT_NE(Build(Section({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    const double speeds[][2] = {{-0.3, -0.5}, {0, 0.5}, {0.3, 0.5}};
    for (const auto& s : speeds) {
        SCOPED_TRACE(s[0]);
        CInstance* bubble = enemykit::Spawn(rig, R::obj_bubblepudro, 64, 96, [&](CInstance* i) { rig.Set(i, "hspeed", s[0]); });
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        const float bx = bubble->x, by = bubble->y;
        enemykit::PerformUser(bubble, bubble, 0);
        EXPECT_EQ(Logged(from, "play snd_pop"), 1u);
        const auto made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_pudro");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].x, static_cast<float>(bx + 8.0));
        EXPECT_EQ(made[0].y, static_cast<float>(by + 8.0));
        EXPECT_EQ(made[0].hspeed, s[1]);
        EXPECT_TRUE(rig.Instances(R::obj_bubblepudro).empty());
        rig.Step(3);
        EXPECT_EQ(rig.Num(made[0].instance, "hspeed"), s[1]);
        kit::Call(B::instance_destroy, made[0].instance, made[0].instance);
    }
    // Touching the player pops it without hurting the player.
    CInstance* bubble = enemykit::Spawn(rig, R::obj_bubblepudro, 0, 0);
    rig.ClearUserEvents();
    enemykit::PerformCollision(bubble, player);
    EXPECT_EQ(UserEvents("ue 0 obj_vorlo"), 0u);
    EXPECT_EQ(UserEvents("ue 0 obj_bubblepudro"), 1u);
}

// The round pudro faces its way, drawn at round(x) (half to even) with y as it is; the plain
// pudro is never mirrored.
TEST_F(PudroTest, RoundPudroDrawsFacingItsWay) {
    ASSERT_NE(Build(Section({{18, 'P'}})), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    const size_t from = rig.Log().size();
    CInstance* round = enemykit::Spawn(rig, R::obj_roundpudro, 170.5, 150.75);
    rig.Set(round, "direct", -1);
    enemykit::Perform(round, round, 8 /* draw */, 0);
    bool found = false;
    for (size_t i = from; i < rig.Log().size(); ++i)
        if (const std::string& l = rig.Log()[i]; l.find("call draw_sprite_ext(") != std::string::npos) {
            found = true;
            EXPECT_NE(l.find(", 170, 150.75, -1, 1, 0,"), std::string::npos) << l;
        }
    EXPECT_TRUE(found);
}

}  // namespace

namespace ZK_UNITY_ID {

// Two pudros made at one point part by id (the older one left); an obstacle of 4 px ahead is walked
// through, one of 5 px turns the walker.
TEST_F(PudroTest, KeepsApartAndTurnsOnlyAtWallsTallerThanFourPixels) {
    ASSERT_NE(Build(Section({{22, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* first = enemykit::Spawn(rig, R::obj_pudro, 160, 176);
    CInstance* second = enemykit::Spawn(rig, R::obj_pudro, 160, 176);
    ASSERT_LT(first->id, second->id);
    CInstance* low = enemykit::Spawn(rig, R::obj_pudro, 32, 176);
    CInstance* high = enemykit::Spawn(rig, R::obj_pudro, 272, 176);
    rig.Create(R::obj_solid, 64, 188)->SetImageYScale(4.0f / 16);
    rig.Create(R::obj_solid, 304, 187)->SetImageYScale(5.0f / 16);
    rig.Step(2);
    EXPECT_EQ(rig.Num(first, "hspeed"), -0.5);
    EXPECT_EQ(rig.Num(second, "hspeed"), 0.5);
    rig.Step(60);
    EXPECT_EQ(rig.Num(low, "hspeed"), 0.5);
    EXPECT_EQ(low->x, 32 + 0.5 * 61) << "walked into the low obstacle without a stop";
    EXPECT_EQ(rig.Num(high, "hspeed"), -0.5);
    EXPECT_LT(high->x, 304 - 16);
}

// Off a ledge a pudro falls as the replay says (the Step caps the fall at 4, gravity is added
// after it, then the move) and goes without leaving anything in the first step its box's top is
// below the room.
TEST_F(PudroTest, FallsOffALedgeAsTheReplayAndLeavesNoTrace) {
    std::vector<std::string> rows = Section({{22, 'P'}});
    rows[12] = std::string(6, '.') + std::string(18, '#');
    ASSERT_NE(Build(rows), nullptr);
    CInstance* pudro = enemykit::Spawn(rig, R::obj_pudro, 16, 150.75, [&](CInstance* i) { rig.Set(i, "hspeed", 0.5); });
    const int id = pudro->id;
    const int mark = enemykit::Mark(rig);
    enemykit::EnemyFall replay;
    replay.m.x = 16;
    replay.m.y = 150.75f;
    replay.m.SetH(0.5);
    const double roomHeight = rig.Get(nullptr, "room_height").Real();
    bool gone = false;
    for (int step = 1; step <= 200 && !gone; ++step) {
        SCOPED_TRACE(step);
        const bool below = rig.Num(pudro, "bbox_top") > roomHeight;
        rig.Step();
        const auto pudros = rig.Instances(R::obj_pudro);
        gone = std::none_of(pudros.begin(), pudros.end(), [&](CInstance* i) { return i->id == id; });
        ASSERT_EQ(gone, below);
        if (gone) break;
        replay.Step();
        ASSERT_EQ(pudro->x, replay.m.x);
        ASSERT_EQ(pudro->y, replay.m.y);
        ASSERT_EQ(rig.Num(pudro, "vspeed"), replay.m.vspeed);
    }
    EXPECT_TRUE(gone);
    const auto made = enemykit::Inventory(rig, mark);
    for (const char* trace : {"obj_stomped", "obj_enemy_dead", "obj_enemy_stomped", "obj_score", "obj_pudro"})
        EXPECT_TRUE(enemykit::Of(made, trace).empty()) << trace;
}

// The user-event log stamps a stomp in a real step: the pudro's user event 1 performed with the
// player as other, in the step the player came down on it.
TEST_F(PudroTest, LogStampsARealStompWithItsStep) {
    ASSERT_NE(Build(Section({{10, 'p'}, {22, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* pudro = rig.Instances(R::obj_pudro).at(0);
    const std::string pudroTag = "obj_pudro#" + std::to_string(pudro->id);
    rig.Set(player, "x", 168);
    rig.Set(player, "y", 120);
    rig.Set(player, "vspeed", 3);
    rig.ClearUserEvents();
    int stompStep = -1;
    for (int i = 0; i < 20 && stompStep < 0; ++i) {
        rig.Step();
        for (const std::string& l : rig.UserEvents())
            if (l.find("ue 1 " + pudroTag + " by obj_vorlo#") != std::string::npos) stompStep = std::stoi(l);
    }
    ASSERT_GT(stompStep, 0) << ::testing::PrintToString(rig.UserEvents()) << " player " << player->x << ", " << player->y << " box bottom " << rig.Num(player, "bbox_bottom") << " pudro " << pudro->x << ", " << pudro->y;
    EXPECT_EQ(stompStep, rig.StepNumber());
    EXPECT_TRUE(rig.Instances(R::obj_pudro).empty());
    EXPECT_EQ(rig.Instances(R::obj_stomped).size(), 1u);
}

}  // namespace

namespace ZK_UNITY_ID {

// A pudro far outside the view band: its alarm ticks once in step 1, before the level controller's
// first culling, then stands still while it sleeps. Without the game controller it walks in the
// first step after it wakes; with it (whose start freeze kept the alarm from that first tick) in the
// second. Returns the steps from waking to walking, or -1.
int FarPudroStepsToWalk(bool controller, std::string* trace) {
    gamerig::Options o = RigOptions();
    o.controller = controller;
    gamerig::GameRig rig(o);
    if (!rig.Start()) return -1;
    std::vector<std::string> rows(13, std::string(64, '.'));
    rows[12] = std::string(64, '#');
    rows[11][2] = 'P';
    rows[11][60] = 'p';
    if (!enemykit::BuildSection(rig, rows)) return -1;
    const auto pudros = rig.Instances(R::obj_pudro);
    if (pudros.size() != 1) return -1;
    CInstance* pudro = pudros[0];
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
    // Let it fall asleep and stay asleep well past its two-step alarm, then take the player away
    // (the pudro will walk left) and place the view over it.
    rig.Step(40);
    *trace += "asleep after 40: " + std::to_string(pudro->deactivated) + "\n";
    if (!pudro->deactivated || rig.Get(pudro, "hspeed").Real() != 0) return -1;
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    enemykit::PlaceView(rig, 800, 0);
    int woke = -1;
    for (int k = 1; k <= 60; ++k) {
        rig.Step();
        const double h = rig.Get(pudro, "hspeed").Real();
        *trace += std::to_string(k) + ": active " + std::to_string(!pudro->deactivated) + " hspeed " + std::to_string(h) +
                  " alarm10 " + std::to_string(rig.Get(pudro, "alarm", 10).Real()) + "\n";
        if (woke < 0 && !pudro->deactivated) woke = k;
        if (h != 0) return woke < 0 ? -1 : k - woke;
    }
    return -1;
}

TEST(FarPudroTest, WalksAfterItWakesByTheRunnersAlarmCount) {
    std::string trace;
    EXPECT_EQ(FarPudroStepsToWalk(false, &trace), 1) << trace;
    trace.clear();
    EXPECT_EQ(FarPudroStepsToWalk(true, &trace), 2) << trace;
}

}  // namespace

namespace ZK_UNITY_ID {

// The bubble pudro is no enemy: far outside the view band it is never culled, and outside the view
// it does not drift.
TEST_F(PudroTest, FarBubblePudroStaysAwakeAndStill) {
    std::vector<std::string> rows(13, std::string(64, '.'));
    rows[12] = std::string(64, '#');
    rows[11][2] = 'P';
    rows[5][50] = 'b';
    rows[11][60] = 'p';
    ASSERT_NE(Build(rows), nullptr);
    const auto bubbles = rig.Instances(R::obj_bubblepudro);
    ASSERT_EQ(bubbles.size(), 1u);
    CInstance* bubble = bubbles[0];
    CInstance* pudro = rig.Instances(R::obj_pudro).at(0);
    const float x = bubble->x, y = bubble->y;
    rig.Step(40);
    EXPECT_TRUE(pudro->deactivated) << "the walker beside it sleeps";
    EXPECT_FALSE(bubble->deactivated);
    EXPECT_EQ(bubble->x, x);
    EXPECT_EQ(bubble->y, y);
    EXPECT_EQ(rig.Num(bubble, "speed"), 0);
}

}  // namespace
