// The tolvic beetle, the quenek and their ceiling kinds in sections built by the level controller:
// what each attack does to them, driven by the real attackers; when a ceiling walker lets go, its
// fall and the sliding shell it lands as; and how it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {
    {'t', {"TOLVIC BEETLE", "", "", ""}},
    {'q', {"QUENK", "", "", ""}},
    {'T', {"CEILING TOLVIC BEETLE", "", "", ""}},
    {'Q', {"CEILING QUENK", "", "", ""}},
};

std::vector<std::string> Blank(int columns = 30) {
    std::vector<std::string> rows(13, std::string(static_cast<size_t>(columns), '.'));
    rows[12] = std::string(static_cast<size_t>(columns), '#');
    return rows;
}

class TolvicTest : public enemykit::SectionTest {
protected:
    void Build(const std::vector<std::string>& rows) {
        ASSERT_NE(SectionTest::Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
    }
    CInstance* One(int object) {
        const auto all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    void Clear(const std::vector<Made>& made) {
        for (const Made& m : made)
            if (m.object != "obj_vorlo") kit::Call(B::instance_destroy, m.instance, m.instance);
    }
    // The player above (x, y) coming down, or beside it, ready to touch an enemy there.
    void PlayerAt(double x, double y, bool above, bool spin) {
        rig.Set(player, "x", x + 2);
        rig.Set(player, "y", above ? y - 40 : y - 16);
        rig.Set(player, "vspeed", above ? 2 : 0);
        rig.Set(player, "stompstyle", spin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        rig.Set(player, "hitpoint", 0);
        rig.Set(player, "health", 3);
        rig.Set(player, "hspeed", 0);
    }
};

// Each attack on each kind standing still on the floor at (168.5, 176), driven by the attacker: the
// player falling onto it (plain or spinning) through real steps, and the fireball's, the sliding
// shell's and the bumped block's own collisions. What is left (at which point, wearing what, drawn
// which way up), whether the enemy and the attacker survive, what the player is told (its user event
// 0 hurts, 1 bounces) and the score.
TEST_F(TolvicTest, ThreatTableThroughTheRealAttackers) {
    Build([] {
        auto rows = Blank();
        rows[11][28] = 'P';
        return rows;
    }());
    enemykit::PlaceView(rig, 0, 0);
    enum Attack { kStomp, kSpin, kFireball, kIceBall, kShell, kBlock };
    struct Row {
        const char* what;
        int object;
        Attack attack;
        bool survives;         // the enemy
        const char* left;      // what it leaves, null nothing of note
        double x, y, vspeed;   // where that is (x < 0: the middle of the enemy's box less 8) and its speed
        int sprite;
        double yscale;
        int playerEvent;       // -1 none
        double score;
        bool attackerGone;     // the fireball burst, or the shell still there
    };
    const double X = 168.5, Y = 176;
    const int noEvent = -1, none = -2;
    const Row table[] = {
        {"beetle stomped", R::obj_tolvicbeetle, kStomp, false, "obj_shell", X - 8, Y, 0, R::spr_shell_tolvic, 1, 1, 100, false},
        {"quenek stomped", R::obj_quenek, kStomp, true, nullptr, 0, 0, 0, none, 0, 0, 0, false},
        {"beetle spun", R::obj_tolvicbeetle, kSpin, false, "obj_spinsmoke", -1, Y, 0, none, 1, noEvent, 0, false},
        {"quenek spun", R::obj_quenek, kSpin, true, nullptr, 0, 0, 0, none, 0, 1, 0, false},
        {"beetle burnt", R::obj_tolvicbeetle, kFireball, true, nullptr, 0, 0, 0, none, 0, noEvent, 0, true},
        {"quenek burnt", R::obj_quenek, kFireball, false, "obj_enemy_dead", 160, 176, -6, R::spr_quenek_dead, 1, noEvent, 100, true},
        {"beetle hit by a shell", R::obj_tolvicbeetle, kShell, false, "obj_enemy_dead", 160, 192, -6, R::spr_shell_tolvic, -1, noEvent, 100, false},
        {"quenek hit by a shell", R::obj_quenek, kShell, false, "obj_enemy_dead", 160, 176, -6, R::spr_quenek_dead, 1, noEvent, 100, false},
        {"beetle bumped", R::obj_tolvicbeetle, kBlock, false, "obj_shell", X - 8, Y - 2, -3, R::spr_shell_tolvic_down, 1, noEvent, 100, false},
        {"quenek bumped", R::obj_quenek, kBlock, false, "obj_shell", X - 8, Y - 2, -3, R::spr_quenek_dead, 1, noEvent, 100, false},
        {"ceiling beetle stomped", R::obj_tolvic_ceiling, kStomp, true, nullptr, 0, 0, 0, none, 0, 0, 0, false},
        {"ceiling beetle bumped", R::obj_tolvic_ceiling, kBlock, false, "obj_shell", X - 8, Y - 2, -3, R::spr_shell_tolvic_down, 1, noEvent, 100, false},
        {"ceiling quenek burnt", R::obj_quenek_ceiling, kFireball, false, "obj_enemy_dead", 160, 176, -6, R::spr_quenek_dead, 1, noEvent, 100, true},
        {"ceiling beetle burnt", R::obj_tolvic_ceiling, kFireball, true, nullptr, 0, 0, 0, none, 0, noEvent, 0, true},
        // Both are soft enough to freeze: an ice block at the sprite's corner, round(168.5 - 8) = 160,
        // no points, and the ice ball bursts.
        {"beetle frozen", R::obj_tolvicbeetle, kIceBall, false, "obj_enemy_frozen", 160, Y, 0, none, 1, noEvent, 0, true},
        {"quenek frozen", R::obj_quenek, kIceBall, false, "obj_enemy_frozen", 160, Y, 0, none, 1, noEvent, 0, true},
        {"ceiling quenek frozen", R::obj_quenek_ceiling, kIceBall, false, "obj_enemy_frozen", 160, Y, 0, none, 1, noEvent, 0, true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        kit::Call(B::audio_stop_all, player, player);  // a long table never runs out of voices
        const bool falls = row.attack == kStomp || row.attack == kSpin;
        PlayerAt(X, Y, falls, row.attack == kSpin);
        CInstance* enemy = enemykit::Spawn(rig, row.object, X, Y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        const int id = enemy->id;
        const double middle = (rig.Num(enemy, "bbox_left") + rig.Num(enemy, "bbox_right")) / 2;
        const int mark = enemykit::Mark(rig);
        const double score = rig.Get(nullptr, "score").Real();
        const std::string tag = PlayerTag();
        rig.ClearUserEvents();
        const size_t line = rig.Log().size();
        enemykit::Ref attacker;
        switch (row.attack) {
        case kStomp: case kSpin:
            for (int k = 0; k < 30 && Alive({row.object, id}) && UserEvents("ue 0 " + tag) + UserEvents("ue 1 " + tag) == 0; ++k)
                rig.Step();
            break;
        case kFireball: {
            CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, X - 6, Y + 4, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
            attacker = enemykit::Ref(ball);
            enemykit::PerformCollision(ball, enemy);
            break;
        }
        case kIceBall: {
            CInstance* ball = enemykit::Spawn(rig, R::obj_iceball, X - 6, Y + 4, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
            attacker = enemykit::Ref(ball);
            enemykit::PerformCollision(ball, enemy);
            break;
        }
        case kShell: {
            CInstance* shell = enemykit::Spawn(rig, R::obj_shell, X - 30, Y, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
            attacker = enemykit::Ref(shell);
            enemykit::PerformCollision(shell, enemy);
            break;
        }
        case kBlock: {
            CInstance* block = rig.Create(R::obj_blockparent, 160, Y + 16);
            rig.Set(block, "vspeed", -2);
            enemykit::PerformCollision(enemy, block);
            kit::Call(B::instance_destroy, block, block);
            break;
        }
        }
        EXPECT_EQ(Alive({row.object, id}), row.survives);
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        if (row.left) {
            const auto left = enemykit::Of(made, row.left);
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].x, static_cast<float>(row.x < 0 ? middle - 8 : row.x));
            EXPECT_EQ(left[0].y, static_cast<float>(row.y));
            EXPECT_EQ(left[0].vspeed, row.vspeed);
            if (row.sprite != none) { EXPECT_EQ(left[0].sprite, row.sprite); }
            if (row.attack != kSpin) { EXPECT_EQ(left[0].yscale, row.yscale); }
        }
        const bool shellLeft = row.attack == kBlock || (row.attack == kStomp && !row.survives);
        if (row.attack != kShell) { EXPECT_EQ(enemykit::Of(made, "obj_shell").size(), shellLeft ? 1u : 0u); }
        EXPECT_EQ(UserEvents("ue 0 " + tag), row.playerEvent == 0 ? 1u : 0u) << "hurt";
        EXPECT_EQ(UserEvents("ue 1 " + tag), row.playerEvent == 1 ? 1u : 0u) << "bounced";
        EXPECT_EQ(rig.Get(nullptr, "score").Real() - score, row.score);
        if (row.attack == kFireball || row.attack == kIceBall || row.attack == kShell) {
            EXPECT_EQ(!Alive(attacker), row.attackerGone);
        }
        if (row.attack == kIceBall) {
            const std::vector<std::string> played = rig.PlayedSince(line);
            EXPECT_EQ(std::count(played.begin(), played.end(), "snd_magic"), 1) << "the freeze's sound";
        }
        // The knocked-over shell settles a step later: fireproof for the beetle, not the quenek.
        if (row.attack == kBlock) {
            CInstance* shell = enemykit::Of(made, "obj_shell")[0].instance;
            EXPECT_EQ(rig.Num(shell, "hardness"), 100);
            rig.Step();
            EXPECT_EQ(rig.Num(shell, "hardness"), row.sprite == R::spr_quenek_dead ? 0 : 1);
        }
        if (CInstance* a = Live(attacker)) kit::Call(B::instance_destroy, a, a);
        if (CInstance* e = Live({row.object, id})) kit::Call(B::instance_destroy, e, e);
        Clear(enemykit::Inventory(rig, mark));
    }
}

// A placed quenek and one made with nothing set, as an egg hatches it, are the same complete walker:
// still, then off toward the player's side when its alarm 10 goes off two steps on.
TEST_F(TolvicTest, AQuenekMadeWithNothingSetWalksLikeAPlacedOne) {
    auto rows = Blank();
    rows[11][6] = 'q';
    rows[11][26] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* placed = One(R::obj_quenek);
    ASSERT_NE(placed, nullptr);
    CInstance* hatched = rig.Create(R::obj_quenek, 200, 176);
    enemykit::Trace trace{{placed, hatched}, {"x", "hspeed", "hardness", "stomp", "direct"}};
    for (CInstance* q : {placed, hatched}) {
        EXPECT_EQ(rig.Num(q, "hardness"), 0);
        EXPECT_EQ(rig.Num(q, "stomp"), 1);
        EXPECT_EQ(rig.Num(q, "direct"), -1);
        EXPECT_FLOAT_EQ(rig.Num(q, "image_speed"), 0.15);
    }
    trace.Step(rig);
    EXPECT_EQ(rig.Num(placed, "hspeed"), 0) << trace.Table();
    trace.Step(rig);
    EXPECT_EQ(rig.Num(placed, "hspeed"), 0.5) << trace.Table();
    trace.Step(rig);
    EXPECT_EQ(rig.Num(hatched, "hspeed"), 0.5) << trace.Table();
    EXPECT_EQ(rig.Num(hatched, "direct"), 1) << trace.Table();
}

// A ceiling walker with hspeed 0 (so the ceiling is not asked) under the player put at offsets
// from it, its vertical move performed once: within 47 px either side and lower it lets go (gravity,
// no sideways speed, the falling sprite); 48 px off, level with it, or with no player it clings.
TEST_F(TolvicTest, ThePlayerCloseBelowDropsACeilingWalker) {
    auto rows = Blank();
    rows[3] = std::string(30, '#');
    rows[11][26] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    struct Row {
        int object;
        double dx, dy;
        bool drops;
    };
    const Row table[] = {
        {R::obj_tolvic_ceiling, -47, 1, true},  {R::obj_tolvic_ceiling, 47, 1, true},   {R::obj_quenek_ceiling, -47.5, 30, true},
        {R::obj_quenek_ceiling, 47.5, 30, true}, {R::obj_tolvic_ceiling, -48, 40, false}, {R::obj_tolvic_ceiling, 48, 40, false},
        {R::obj_quenek_ceiling, 0, 0, false},   {R::obj_quenek_ceiling, 0, -20, false},
    };
    const double X = 168.5, Y = 64;
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.object << " at " << row.dx << ", " << row.dy);
        rig.Set(player, "x", X + row.dx);
        rig.Set(player, "y", Y + row.dy);
        CInstance* w = enemykit::Spawn(rig, row.object, X, Y);
        EXPECT_EQ(rig.Num(w, "ready"), 0);
        EXPECT_EQ(rig.Num(w, "stomp"), 1);
        EXPECT_EQ(rig.Num(w, "hardness"), row.object == R::obj_tolvic_ceiling ? 1 : 0);
        rig.Set(w, "hspeed", 0);
        enemykit::PerformUser(w, w, 4);
        EXPECT_EQ(rig.Num(w, "ready"), row.drops ? 1 : 0);
        EXPECT_EQ(rig.Num(w, "gravity"), row.drops ? 0.25 : 0);
        const int falling = row.object == R::obj_tolvic_ceiling ? R::spr_shell_tolvic_down : R::spr_quenek_dead;
        EXPECT_EQ(w->sprite_index, row.drops ? falling : (row.object == R::obj_tolvic_ceiling ? R::spr_tolvicbeetle : R::spr_quenek));
        kit::Call(B::instance_destroy, w, w);
    }
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    CInstance* alone = enemykit::Spawn(rig, R::obj_tolvic_ceiling, X, Y);
    enemykit::PerformUser(alone, alone, 4);
    EXPECT_EQ(rig.Num(alone, "ready"), 0) << "no player";
}

// Walking under a ceiling from cell 5 to cell 14, each kind hangs past the end before it lets go:
// the probe is 2 px right of x walking right and 3 px left of it walking left, so it lets go (and
// stays, no sideways move in that step) at x 14 px into the last cell going right and 2.5 px into
// the first going left. Before its alarm 10 only the player could drop it; with no ceiling at all
// it drops in the step its alarm gives it a speed, where it stands.
TEST_F(TolvicTest, ItLetsGoWhenTheCeilingEndsAhead) {
    auto rows = Blank();
    rows[3].replace(5, 10, "##########");  // x 80 to 239
    rows[4][13] = 'T';                     // walks right toward the player
    rows[4][6] = 'Q';                      // made to walk left
    rows[4][20] = 'T';                     // no ceiling over it
    rows[11][28] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* right = nullptr;
    CInstance* bare = nullptr;
    for (CInstance* t : rig.Instances(R::obj_tolvic_ceiling)) (t->x == 216 ? right : bare) = t;
    CInstance* left = One(R::obj_quenek_ceiling);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(bare->x, 328);
    enemykit::Trace trace{{right, left, bare}, {"x", "y", "hspeed", "ready"}};
    trace.Step(rig);
    for (CInstance* w : {right, left, bare}) EXPECT_EQ(rig.Num(w, "ready"), 0) << "before its alarm 10\n" << trace.Table();
    rig.Set(left, "hspeed", -0.5);
    trace.Step(rig);
    EXPECT_EQ(rig.Num(bare, "ready"), 1) << trace.Table();
    EXPECT_EQ(bare->x, 328) << "no sideways move in the step it lets go\n" << trace.Table();
    EXPECT_EQ(rig.Num(right, "hspeed"), 0.5) << trace.Table();
    struct Side {
        const char* what;
        CInstance* w;
        double letGo;
        double before = 0;  // x in the step before it let go
        int dropStep = -1;
    };
    Side sides[] = {{"right", right, 80 + 9 * 16 + 14}, {"left", left, 80 + 2.5}};
    for (int k = 3; k <= 60; ++k) {
        for (Side& s : sides)
            if (s.dropStep < 0) s.before = s.w->x;
        trace.Step(rig);
        for (Side& s : sides)
            if (s.dropStep < 0 && rig.Num(s.w, "ready") == 1) s.dropStep = k;
    }
    for (const Side& s : sides) {
        SCOPED_TRACE(s.what);
        ASSERT_GT(s.dropStep, 0) << trace.Table();
        EXPECT_EQ(s.before, s.letGo) << trace.Table();
        EXPECT_EQ(s.w->x, s.letGo) << trace.Table();
        EXPECT_EQ(rig.Num(s.w, "direct"), s.w == right ? 1 : -1) << "the last walking way, kept while falling";
    }
}

// Let go over a floor about 50 px down, it falls as the single-precision replay (gravity 0.25,
// no faster than 4 before each move) and in its landing step (its box up to 3 px into the floor)
// makes a tolvic shell at (x - 8, y) that slides at 3 px a step the way it last walked; one let go
// over a pit leaves the room and nothing is left.
TEST_F(TolvicTest, AFallingCeilingWalkerLandsAsASlidingShell) {
    auto rows = Blank();
    rows[3].replace(5, 6, "######");  // x 80 to 175
    rows[4][9] = 'T';                 // walks right, off the ceiling's end
    rows[8] = std::string(30, '#');   // the floor, top y 128
    for (int r = 8; r <= 12; ++r) rows[r].replace(20, 4, "....");  // a pit, x 320 to 383
    rows[3].replace(19, 3, "###");    // x 304 to 351
    rows[4][20] = 'Q';                // made to walk right, off that ceiling over the pit
    rows[7][27] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* walker = One(R::obj_tolvic_ceiling);
    CInstance* pitWalker = One(R::obj_quenek_ceiling);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(pitWalker, nullptr);
    const enemykit::Ref ref(walker), pitRef(pitWalker);
    rig.Set(pitWalker, "alarm", -1, 10);  // waits until the first one is done
    const int mark = enemykit::Mark(rig);
    rig.LogCalls({"instance_create"});
    enemykit::Trace trace{{walker, pitWalker}, {"x", "y", "hspeed", "vspeed", "ready"}};
    enemykit::EnemyFall replay;
    bool falling = false;
    float lastX = 0, lastY = 0;
    int landed = -1;
    size_t landingLog = 0;
    for (int k = 1; k <= 200 && landed < 0; ++k) {
        lastX = walker->x;
        lastY = walker->y;
        landingLog = rig.Log().size();
        trace.Step(rig);
        if (!Live(ref)) {
            landed = k;
            break;
        }
        if (!falling && rig.Num(walker, "ready") == 1) {
            falling = true;
            replay.m.x = lastX;
            replay.m.y = lastY;
            EXPECT_EQ(walker->sprite_index, R::spr_shell_tolvic_down);
        }
        if (falling) {
            replay.Step();
            ASSERT_EQ(walker->y, replay.m.y) << "step " << k << "\n" << trace.Table();
            ASSERT_EQ(rig.Num(walker, "direct"), 1);
        }
    }
    ASSERT_GT(landed, 0) << trace.Table();
    EXPECT_GE(lastY + 16, 128) << "its box reached the floor";
    EXPECT_LT(lastY + 16, 128 + 4) << "at most 3 px into it";
    std::ostringstream made;
    made << "call instance_create(" << lastX - 8 << ", " << lastY << ", " << R::obj_shell << ")";
    size_t creations = 0;
    for (size_t i = landingLog; i < rig.Log().size(); ++i)
        if (rig.Log()[i].find("call instance_create(") != std::string::npos) {
            ++creations;
            EXPECT_NE(rig.Log()[i].find(made.str()), std::string::npos) << rig.Log()[i] << " made in the landing step, not " << made.str();
        }
    EXPECT_EQ(creations, 1u);
    const auto shells = enemykit::Of(enemykit::Inventory(rig, mark), "obj_shell");
    ASSERT_EQ(shells.size(), 1u) << trace.Table();
    EXPECT_EQ(shells[0].x, lastX - 8 + 3) << "made, then moved with the step";
    EXPECT_EQ(shells[0].y, lastY) << "standing where it landed";
    EXPECT_EQ(shells[0].sprite, R::spr_shell_tolvic_down);
    EXPECT_EQ(shells[0].hspeed, 3);
    const enemykit::Ref shell(shells[0].instance);
    rig.Step(4);
    ASSERT_TRUE(Alive(shell));
    EXPECT_EQ(Live(shell)->x, lastX - 8 + 15) << "sliding right";
    EXPECT_FLOAT_EQ(rig.Num(Live(shell), "image_speed"), 0.15);

    // Over the pit: out of the room and nothing left.
    Remove(shell);
    rig.Set(pitWalker, "hspeed", 0.5);
    const int pitMark = enemykit::Mark(rig);
    for (int k = 0; k < 200 && Alive(pitRef); ++k) rig.Step();
    EXPECT_FALSE(Alive(pitRef));
    for (const Made& m : enemykit::Inventory(rig, pitMark)) ADD_FAILURE() << "left behind: " << m.object;
}

// A falling ceiling walker hurts the player on contact, both kinds (from above too: a plain stomp
// never takes it), through real steps: landing on the player standing on the floor, or met by the
// player coming down onto it (held in the air); a spin from above bounces off it.
TEST_F(TolvicTest, AFallingCeilingWalkerHurtsFromAnySide) {
    auto rows = Blank();
    rows[11][12] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    struct Row {
        int object;
        bool playerFalls, spin;
        int playerEvent;
    };
    const Row table[] = {
        {R::obj_tolvic_ceiling, false, false, 0}, {R::obj_quenek_ceiling, false, false, 0}, {R::obj_tolvic_ceiling, true, false, 0},
        {R::obj_quenek_ceiling, true, false, 0},  {R::obj_tolvic_ceiling, true, true, 1},   {R::obj_quenek_ceiling, true, true, 1},
    };
    const double px = rig.Num(player, "x"), py = rig.Num(player, "y");
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.object << (row.playerFalls ? " met from above" : " falling on the player")
                                        << (row.spin ? " spin" : ""));
        rig.Set(player, "x", px);
        rig.Set(player, "y", row.playerFalls ? py - 80 : py);
        rig.Set(player, "vspeed", row.playerFalls ? 2 : 0);
        rig.Set(player, "stompstyle", row.spin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "health", 3);
        CInstance* w = enemykit::Spawn(rig, row.object, px, row.playerFalls ? py - 24 : py - 60, [&](CInstance* i) {
            rig.Set(i, "alarm", -1, 10);
            rig.Set(i, "ready", 1);
            rig.Set(i, "gravity", row.playerFalls ? 0 : 0.25);
        });
        const enemykit::Ref ref(w);
        rig.ClearUserEvents();
        const std::string tag = PlayerTag();
        for (int k = 0; k < 40 && UserEvents("ue 0 " + tag) + UserEvents("ue 1 " + tag) == 0; ++k) rig.Step();
        EXPECT_EQ(UserEvents("ue 0 " + tag), row.playerEvent == 0 ? 1u : 0u);
        EXPECT_EQ(UserEvents("ue 1 " + tag), row.playerEvent == 1 ? 1u : 0u);
        EXPECT_TRUE(Alive(ref)) << "never stomped";
        Remove(ref);
    }
}

// Clinging, the walker is drawn upside down over its box at (round(x), round(y) + 16), mirrored by
// its facing; falling, its curled-up sprite at (x - 8, y) as it is, not mirrored.
TEST_F(TolvicTest, CeilingWalkerDrawing) {
    auto rows = Blank();
    rows[11][28] = 'P';
    Build(rows);
    rig.LogCalls({"draw_sprite_ext", "draw_sprite"});
    rig.Step();
    CInstance* w = enemykit::Spawn(rig, R::obj_quenek_ceiling, 170.5, 150.75);
    rig.Set(w, "alarm", -1, 10);
    const auto drawn = [&] {
        const size_t from = rig.Log().size();
        enemykit::Perform(w, w, 8 /* draw */, 0);
        std::vector<std::string> calls;
        for (size_t i = from; i < rig.Log().size(); ++i)
            if (rig.Log()[i].find("call draw_sprite") != std::string::npos) calls.push_back(rig.Log()[i].substr(rig.Log()[i].find("call ")));
        return calls;
    };
    const std::string quenek = std::to_string(R::spr_quenek), dead = std::to_string(R::spr_quenek_dead);
    rig.Set(w, "direct", 1);
    EXPECT_EQ(drawn(), std::vector<std::string>{"call draw_sprite_ext(" + quenek + ", 0, 170, 167, 1, -1, 0, 1.67772e+07, 1) obj_quenek_ceiling"});
    rig.Set(w, "direct", -1);
    EXPECT_EQ(drawn(), std::vector<std::string>{"call draw_sprite_ext(" + quenek + ", 0, 170, 167, -1, -1, 0, 1.67772e+07, 1) obj_quenek_ceiling"});
    rig.Set(w, "ready", 1);
    rig.Set(w, "sprite_index", R::spr_quenek_dead);
    EXPECT_EQ(drawn(), std::vector<std::string>{"call draw_sprite(" + dead + ", 0, 162.5, 150.75) obj_quenek_ceiling"});
}

}  // namespace
