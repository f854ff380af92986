// What each shot does to an enemy by the enemy's hardness: kill, freeze, burst or pass, with the
// points, the sounds and the puff each outcome brings. One column per shot.
#include <algorithm>

#include "forms/ShotsTest.h"

namespace shotstest {
namespace {

enum class Outcome {
    Kill,     // defeated, snd_kick, a 100-point popup at the enemy's (x, y), and the shot bursts
    Freeze,   // a frozen block instead of the enemy, snd_magic, no defeat, and the shot bursts
    Burst,    // the enemy untouched, the shot bursts
    Combo,    // defeated, a popup on the shot's combo with its note, the shot flies on
    Pass,     // nothing happens to either while they overlap
};

struct Row {
    double hardness;
    Outcome fireball, iceball, pyreball;
};
constexpr Row kRows[] = {
    {0, Outcome::Kill, Outcome::Freeze, Outcome::Combo},
    {1, Outcome::Burst, Outcome::Freeze, Outcome::Combo},
    {2, Outcome::Burst, Outcome::Burst, Outcome::Combo},
    {99, Outcome::Burst, Outcome::Burst, Outcome::Pass},
    {100, Outcome::Pass, Outcome::Pass, Outcome::Pass},
};

class HardnessTest : public ShotsTest {
protected:
    bool Played(size_t mark, const char* sound) const {
        const std::vector<std::string> played = rig.PlayedSince(mark);
        return std::find(played.begin(), played.end(), sound) != played.end();
    }
    // The shot burst where it stood: the bump, a puff 8 px left of it, the shot gone.
    void ExpectBurst(CInstance* shot, int object, double x, double y, size_t log, int mark) {
        EXPECT_FALSE(Alive(shot, object));
        EXPECT_TRUE(Played(log, "snd_bump"));
        const std::vector<CInstance*> puffs = Since(R::obj_smoke, mark);
        ASSERT_EQ(puffs.size(), 1u);
        EXPECT_EQ(rig.Num(puffs[0], "x"), x - 8);
        EXPECT_EQ(rig.Num(puffs[0], "y"), y);
    }
};

// The enemy double stands at (160, 176) covering x 160..175; the shot is thrown onto it at rest on
// the floor with no horizontal speed, so they overlap in the step the shot is made and in every later one.
TEST_F(HardnessTest, EachShotByHardness) {
    for (const Shot& shot : kBalls) {
        for (const Row& row : kRows) {
            const Outcome want = shot.object == R::obj_fireball ? row.fireball
                                 : shot.object == R::obj_iceball ? row.iceball
                                                                 : row.pyreball;
            SCOPED_TRACE(std::string(shot.name) + ", hardness " + std::to_string(static_cast<int>(row.hardness)));
            Clean();
            CInstance* enemy = Enemy(160, kStand, row.hardness);
            const int enemyId = enemy->id;
            const int mark = Mark();
            const size_t log = rig.Log().size();
            const double score = Score();
            CInstance* ball = Throw(shot.object, 168, shot.rest, 0);
            ASSERT_NE(ball, nullptr);
            // Where the collision finds it: relaunched from 1 px higher at -2.5, then moved.
            const double bx = 168, by = shot.rest - 3.5;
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
                    ExpectBurst(ball, shot.object, bx, by, log, mark);
                } else {
                    EXPECT_TRUE(Alive(ball, shot.object));
                    EXPECT_FALSE(Played(log, "snd_bump"));
                    EXPECT_EQ(rig.Num(ball, "hitpoint"), 1);
                }
                break;
            case Outcome::Freeze:
                EXPECT_FALSE(Defeated(enemyId));
                EXPECT_FALSE(Alive(enemy, R::obj_test_enemy));
                EXPECT_TRUE(Played(log, "snd_magic"));
                EXPECT_EQ(blocks.size(), 1u);
                EXPECT_TRUE(popups.empty());
                EXPECT_EQ(Score(), score);
                ExpectBurst(ball, shot.object, bx, by, log, mark);
                break;
            case Outcome::Burst:
                EXPECT_FALSE(Defeated(enemyId));
                EXPECT_TRUE(Alive(enemy, R::obj_test_enemy));
                EXPECT_TRUE(popups.empty() && blocks.empty());
                ExpectBurst(ball, shot.object, bx, by, log, mark);
                break;
            case Outcome::Pass:
                rig.Step(10);
                EXPECT_FALSE(Defeated(enemyId));
                EXPECT_TRUE(Alive(enemy, R::obj_test_enemy));
                EXPECT_TRUE(Alive(ball, shot.object));
                EXPECT_FALSE(Played(log, "snd_bump"));
                EXPECT_FALSE(Played(log, "snd_kick"));
                EXPECT_TRUE(Since(R::obj_score, mark).empty() && Since(R::obj_smoke, mark).empty());
                EXPECT_TRUE(Since(R::obj_enemy_frozen, mark).empty());
                break;
            }
        }
    }
}

// A defeat that hardens the enemy to 100 is seen by the fireball's second look: the kill scores
// and the ball flies on.
TEST_F(HardnessTest, AFireballFliesOnWhenTheDefeatHardensTheEnemy) {
    const int enemyId = Enemy(160, kStand, 0, R::obj_test_toughenemy)->id;
    const int mark = Mark();
    const size_t log = rig.Log().size();
    const double score = Score();
    CInstance* ball = Throw(R::obj_fireball, 168, 180, 0);
    EXPECT_TRUE(Defeated(enemyId));
    EXPECT_EQ(Score(), score + 100);
    EXPECT_TRUE(Alive(ball, R::obj_fireball));
    EXPECT_FALSE(Played(log, "snd_bump"));
    EXPECT_TRUE(Since(R::obj_smoke, mark).empty());
}

}  // namespace
}  // namespace shotstest
