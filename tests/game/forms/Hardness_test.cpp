// What each shot does to an enemy by the enemy's hardness: kill, freeze, burst or pass, with the
// points, the sounds and the puff each outcome brings. One column per shot.
#include <algorithm>

#include "CellMap.h"
#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

enum class Outcome {
    Kill,     // defeated, snd_kick, a 100-point popup at the enemy's (x, y), and the shot bursts
    Freeze,   // a frozen block instead of the enemy, snd_magic, no defeat, and the shot bursts
    Burst,    // the enemy untouched, the shot bursts
    Combo,    // defeated, a popup on the shot's combo with its note, the shot flies on
    Pass,     // nothing happens to either while they overlap
};

// One column per shot: fireball, ice ball, pyre ball, super ball, shuriken, hammer, boomerang.
constexpr int kColumns = 7;
struct Row {
    double hardness;
    Outcome shot[kColumns];
};
constexpr Outcome K = Outcome::Kill, F = Outcome::Freeze, B = Outcome::Burst, C = Outcome::Combo, P = Outcome::Pass;
constexpr Row kRows[] = {
    {0, {K, F, C, K, K, C, C}},
    {1, {B, F, C, B, B, B, P}},
    {2, {B, B, C, B, B, B, P}},
    {99, {B, B, P, B, B, B, P}},
    {100, {P, P, P, P, P, P, P}},
};

// Where each shot is thrown (with no horizontal speed) so that it overlaps the enemy double at
// (160, 176) in the step it is made, and where its burst leaves the puff.
struct Aim {
    const char* name;
    int object;
    double x, y;               // thrown at
    double puffX, puffY;       // the puff's place relative to where the collision finds the shot
    int puffSprite;
};

class HardnessTest : public ShotsTest {
protected:
    bool Played(size_t mark, const char* sound) const {
        const std::vector<std::string> played = rig.PlayedSince(mark);
        return std::find(played.begin(), played.end(), sound) != played.end();
    }
    // The shot burst where it stood: the bump, its puff, the shot gone.
    void ExpectBurst(CInstance* shot, int object, double x, double y, size_t log, int mark, int sprite = R::spr_smoke) {
        EXPECT_FALSE(Alive(shot, object));
        EXPECT_TRUE(Played(log, "snd_bump"));
        const std::vector<CInstance*> puffs = Since(R::obj_smoke, mark);
        ASSERT_EQ(puffs.size(), 1u);
        EXPECT_EQ(rig.Num(puffs[0], "x"), x);
        EXPECT_EQ(rig.Num(puffs[0], "y"), y);
        EXPECT_EQ(rig.Num(puffs[0], "sprite_index"), sprite);
    }
    // Where a shot thrown at `y` is after the step it was made in: the engine's motion from its
    // Create's speeds (the balls' relaunch and the super ball's fall are written in their steps).
    static double After(const Aim& aim) {
        gamerig::Float32Motion m;
        m.y = static_cast<float>(aim.y);
        if (aim.object == R::obj_hammer) m.SetV(-4.5), m.gravity = 0.2f;
        if (aim.object == R::obj_boomerang_b) m.SetV(-1);
        if (aim.object == R::obj_superball) m.SetV(2);
        if (aim.object == R::obj_fireball || aim.object == R::obj_iceball || aim.object == R::obj_pyreball) {
            m.y = static_cast<float>(aim.y - 1);
            m.SetV(-2.5);
        }
        m.Step();
        return m.y;
    }
};

// The enemy double stands at (160, 176) covering x 160..175; each shot is thrown onto it with no
// horizontal speed, so they overlap in the step the shot is made and in the next few.
TEST_F(HardnessTest, EachShotByHardness) {
    const Aim aims[kColumns] = {
        {"fireball", R::obj_fireball, 168, kBalls[0].rest, -8, 0, R::spr_smoke},
        {"ice ball", R::obj_iceball, 168, kBalls[1].rest, -8, 0, R::spr_smoke},
        {"pyre ball", R::obj_pyreball, 168, kBalls[2].rest, -8, 0, R::spr_smoke},
        {"super ball", R::obj_superball, 168, 180, -8, 0, R::spr_smoke},
        {"shuriken", R::obj_shuriken, 168, 180, -4, -4, R::spr_skidsmoke},
        {"hammer", R::obj_hammer, 168, 170, -8, 0, R::spr_smoke},
        {"boomerang", R::obj_boomerang_b, 160, 180, 0, 0, R::spr_smoke},
    };
    for (int column = 0; column < kColumns; ++column) {
        const Aim& aim = aims[column];
        for (const Row& row : kRows) {
            const Outcome want = row.shot[column];
            SCOPED_TRACE(std::string(aim.name) + ", hardness " + std::to_string(static_cast<int>(row.hardness)));
            Clean();
            CInstance* enemy = Enemy(160, kStand, row.hardness);
            const int enemyId = enemy->id;
            const int mark = Mark();
            const size_t log = rig.Log().size();
            const double score = Score();
            CInstance* shot = Throw(aim.object, aim.x, aim.y, 0);
            ASSERT_NE(shot, nullptr);
            // Where the collision finds it.
            const double bx = aim.x + aim.puffX, by = After(aim) + aim.puffY;
            const std::vector<CInstance*> popups = Since(R::obj_score, mark);
            const std::vector<CInstance*> blocks = Since(R::obj_enemy_frozen, mark);
            switch (want) {
            case Outcome::Kill:
            case Outcome::Combo:
                EXPECT_TRUE(Defeated(enemyId));
                EXPECT_TRUE(Played(log, "snd_kick"));
                ASSERT_EQ(popups.size(), 1u);
                EXPECT_EQ(rig.Num(popups[0], "x"), 160);
                EXPECT_EQ(rig.Num(popups[0], "y"), kStand);
                EXPECT_EQ(Score(), score + 100);
                EXPECT_TRUE(blocks.empty());
                if (want == Outcome::Kill) {
                    ExpectBurst(shot, aim.object, bx, by, log, mark, aim.puffSprite);
                } else {
                    EXPECT_TRUE(Alive(shot, aim.object));
                    EXPECT_FALSE(Played(log, "snd_bump"));
                    EXPECT_EQ(rig.Num(shot, "hitpoint"), 1);
                }
                break;
            case Outcome::Freeze:
                EXPECT_FALSE(Defeated(enemyId));
                EXPECT_FALSE(Alive(enemy, R::obj_test_enemy));
                EXPECT_TRUE(Played(log, "snd_magic"));
                EXPECT_EQ(blocks.size(), 1u);
                EXPECT_TRUE(popups.empty());
                EXPECT_EQ(Score(), score);
                ExpectBurst(shot, aim.object, bx, by, log, mark);
                break;
            case Outcome::Burst:
                EXPECT_FALSE(Defeated(enemyId));
                EXPECT_TRUE(Alive(enemy, R::obj_test_enemy));
                EXPECT_TRUE(popups.empty() && blocks.empty());
                ExpectBurst(shot, aim.object, bx, by, log, mark, aim.puffSprite);
                break;
            case Outcome::Pass:
                rig.Step(10);
                EXPECT_FALSE(Defeated(enemyId));
                EXPECT_TRUE(Alive(enemy, R::obj_test_enemy));
                EXPECT_TRUE(Alive(shot, aim.object));
                EXPECT_FALSE(Played(log, "snd_bump"));
                EXPECT_FALSE(Played(log, "snd_kick"));
                EXPECT_TRUE(Since(R::obj_score, mark).empty() && Since(R::obj_smoke, mark).empty());
                EXPECT_TRUE(Since(R::obj_enemy_frozen, mark).empty());
                break;
            }
        }
    }
}

// A defeat that hardens the enemy to 100 is seen by the second look of the shots that kill for 100
// points: the kill scores and the shot flies on.
TEST_F(HardnessTest, AShotFliesOnWhenTheDefeatHardensTheEnemy) {
    const std::pair<int, double> shots[] = {{R::obj_fireball, 180}, {R::obj_superball, 180}, {R::obj_shuriken, 180}};
    for (const auto& [object, y] : shots) {
        SCOPED_TRACE(object);
        Clean();
        const int enemyId = Enemy(160, kStand, 0, R::obj_test_toughenemy)->id;
        const int mark = Mark();
        const size_t log = rig.Log().size();
        const double score = Score();
        CInstance* shot = Throw(object, 168, y, 0);
        EXPECT_TRUE(Defeated(enemyId));
        EXPECT_EQ(Score(), score + 100);
        EXPECT_TRUE(Alive(shot, object));
        EXPECT_FALSE(Played(log, "snd_bump"));
        EXPECT_TRUE(Since(R::obj_smoke, mark).empty());
    }
}

}  // namespace
}  // namespace shotstest
