// The hidden blocks and the spiked block: found only from below, they become a question block in its
// bump; the spikes turn on their timer, hurt on their side and throw a player standing on them.
#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class HiddenBlocksTest : public BlocksTest {
protected:
    void Clear() {
        for (int o : {R::obj_blockcoin, R::obj_powerupsprout, R::obj_block, R::obj_block_triple, R::obj_block_hidden,
                      R::obj_block_triple_hidden, R::obj_block_spiked, R::obj_score, R::obj_sparkletrail})
            for (CInstance* i : rig.Instances(o)) Kill(i);
    }
};

// The player's top and speed before the step → found or passed through. Found: a question block in
// its bump at the hidden block's place in that step, an empty one's coin at once and no other sound.
TEST_F(HiddenBlocksTest, AHiddenBlockIsFoundOnlyByAPlayerRisingIntoItFromBelow) {
    struct Case {
        const char* name;
        double top, vspeed, sprout;
        bool found;
    };
    const Case cases[] = {
        {"rising from below, empty", kY + 16, -3, -1, true},
        {"rising from below, a mushroom", kY + 16, -3, 1, true},
        {"rising from inside it", kY + 12, -3, -1, false},
        {"falling through it", kY + 4, 2, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* hidden = Make(R::obj_block_hidden, kX, kY);
        Set(hidden, "sprout", c.sprout);
        rig.Step();
        Silence();
        SetGlobal(V::coins, 0);
        const size_t mark = rig.Log().size();
        SetAll(player, {{"state", 2}, {"vspeed", c.vspeed}});
        PlaceBox(kX + 2, c.top);
        rig.Step();
        Away();
        EXPECT_EQ(Alive(hidden, R::obj_block_hidden), !c.found);
        const std::vector<CInstance*> blocks = rig.Instances(R::obj_block);
        ASSERT_EQ(blocks.size(), c.found ? 1u : 0u);
        const bool coin = c.found && c.sprout == -1;
        EXPECT_EQ(Global(V::coins), coin ? 1 : 0);
        std::vector<std::string> played = rig.PlayedSince(mark);
        played.erase(std::remove_if(played.begin(), played.end(), [](const std::string& n) { return n.rfind("snd_music", 0) == 0; }),
                     played.end());   // the level's music, started again after the silence
        EXPECT_EQ(played, coin ? std::vector<std::string>{"snd_coin"} : std::vector<std::string>{});
        if (c.found) {
            CInstance* block = blocks[0];
            EXPECT_EQ(std::make_pair(rig.Num(block, "x"), rig.Num(block, "ystart")), std::make_pair(kX, kY));
            EXPECT_EQ(rig.Num(block, "ready"), 1);
            EXPECT_EQ(rig.Num(block, "vspeed"), -2);
            EXPECT_EQ(rig.Num(block, "alarm", 0), 4);
            EXPECT_EQ(rig.Num(block, "sprout"), c.sprout);
            rig.Step(7);
            EXPECT_EQ(rig.Num(block, "y"), kY);
            EXPECT_EQ(Count(R::obj_powerupsprout), c.sprout == -1 ? 0u : 1u) << "the item at rest";
        }
        Clear();
        rig.Step();
    }
}

// Hit under any of its cells, the hidden triple block becomes a triple block with all three contents
// and a coin from each empty cell at once.
TEST_F(HiddenBlocksTest, AHiddenTripleBlockHandsOverEveryCell) {
    for (int cell = 0; cell < 3; ++cell) {
        SCOPED_TRACE("under cell " + std::to_string(cell));
        CInstance* hidden = Make(R::obj_block_triple_hidden, kX, kY);
        const double sprout[] = {-1, 1, -1};
        for (int i = 0; i < 3; ++i) Set(hidden, "sprout", sprout[i], i);
        rig.Step();
        SetAll(player, {{"state", 2}, {"vspeed", -3}});
        PlaceBox(kX + 16 * cell + 2, kY + 16);
        rig.Step();
        Away();
        EXPECT_FALSE(Alive(hidden, R::obj_block_triple_hidden));
        const std::vector<CInstance*> triples = rig.Instances(R::obj_block_triple);
        ASSERT_EQ(triples.size(), 1u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.Num(triples[0], "sprout", i), sprout[i]) << i;
        std::vector<double> xs;
        for (CInstance* coin : rig.Instances(R::obj_blockcoin)) xs.push_back(rig.Num(coin, "x") - kX);
        EXPECT_EQ(xs, (std::vector<double>{0, 32}));
        Clear();
        rig.Step();
    }
}

// From its creation, with no player near: up 100 steps, right 16, down 100, left 16, one step at 4,
// then up again.
TEST_F(HiddenBlocksTest, TheSpikesTurnOnTheirTimer) {
    Away();
    CInstance* block = Make(R::obj_block_spiked, kX, kY);
    std::vector<std::pair<double, int>> runs;
    for (int k = 0; k < 470; ++k) {
        const double index = rig.Num(block, "image_index");
        if (runs.empty() || runs.back().first != index) runs.emplace_back(index, 0);
        ++runs.back().second;
        rig.Step();
    }
    const std::vector<std::pair<double, int>> expected = {{0, 100}, {1, 16}, {2, 100}, {3, 16}, {4, 1},
                                                          {0, 99},  {1, 16}, {2, 100}, {3, 16}, {4, 1}, {0, 5}};
    EXPECT_EQ(runs, expected);
}

// Where the player touches, which way the spikes point → hurt (the player's user event 0) or not,
// and at most once a step. A player in the air under upward spikes turns the block into a bumped
// question block instead, whatever its speed.
TEST_F(HiddenBlocksTest, TheSpikesHurtOnlyOnTheirSideAndUpwardSpikesGiveWayFromBelow) {
    const double w = Width(), h = Height();
    struct Case {
        const char* name;
        double index, pallik, left, top, state, vspeed;
        int hurts;
        bool becomes;
    };
    const double L = kX, T = kY;
    const Case cases[] = {
        {"up, standing on top", 0, 0, L + 2, T - h, 0, 0, 1, false},
        {"up, standing on top in a shoe", 0, 2, L + 2, T - h, 0, 0, 0, false},
        {"up, only over the corner pixel", 0, 0, L - w + 1, T - h, 0, 0, 0, false},
        {"up, on top and against the right side", 0, 0, L + 10, T - h + 3, 0, 0, 1, false},
        {"right, standing on top", 1, 0, L + 2, T - h, 0, 0, 0, false},
        {"right, against the right side", 1, 0, L + 16, T - h + 8, 0, 0, 1, false},
        {"right, touching only the corner", 1, 0, L + 16, T - h + 1, 0, 0, 0, false},
        {"down, standing on top", 2, 0, L + 2, T - h, 0, 0, 0, false},
        {"down, jumping into it", 2, 0, L + 2, T + 16, 2, -3, 1, false},
        {"left, against the left side", 3, 0, L - w, T - h + 8, 0, 0, 1, false},
        {"left, standing on top", 3, 0, L + 2, T - h, 0, 0, 0, false},
        {"turned past left, standing on top", 4, 0, L + 2, T - h, 0, 0, 0, false},
        {"up, jumping into it", 0, 0, L + 2, T + 16, 2, -3, 0, true},
        {"up, falling onto its bottom", 0, 0, L + 2, T + 16, 2, 1, 0, true},
        {"up, standing under it", 0, 0, L + 2, T + 16, 0, 0, 0, false},
    };
    Set(player, "invincible", 1);   // the hit is counted, its effects are the player's business
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* block = Make(R::obj_block_spiked, kX, kY);
        Set(block, "image_index", c.index);
        SetGlobal(V::pallik, c.pallik);
        SetAll(player, {{"state", c.state}, {"vspeed", c.vspeed}});
        PlaceBox(c.left, c.top);
        SetGlobal(V::coins, 0);
        rig.ClearUserEvents();
        kit::EventPerform(block, block, 3, 0);
        EXPECT_EQ(UserEventsOn("obj_vorlo", 0), c.hurts);
        EXPECT_EQ(Alive(block, R::obj_block_spiked), !c.becomes);
        const std::vector<CInstance*> blocks = rig.Instances(R::obj_block);
        ASSERT_EQ(blocks.size(), c.becomes ? 1u : 0u);
        if (c.becomes) {
            EXPECT_EQ(std::make_pair(rig.Num(blocks[0], "x"), rig.Num(blocks[0], "y")), std::make_pair(kX, kY));
            EXPECT_EQ(rig.Num(blocks[0], "ready"), 1);
            EXPECT_EQ(rig.Num(blocks[0], "alarm", 0), 4);
            EXPECT_EQ(Global(V::coins), 1);
        }
        SetGlobal(V::pallik, 0);
        Clear();
    }
}

// Every turn throws a player standing on the block up and to the right; one in the air is left alone.
TEST_F(HiddenBlocksTest, EveryTurnThrowsAPlayerStandingOnTheBlock) {
    const double h = Height();
    for (double index : {0.0, 1.0, 2.0, 3.0}) {
        for (double state : {0.0, 1.0, 2.0}) {
            SCOPED_TRACE("from " + std::to_string(index) + ", state " + std::to_string(state));
            CInstance* block = Make(R::obj_block_spiked, kX, kY);
            Set(block, "image_index", index);
            SetAll(player, {{"state", state}, {"hspeed", 0}, {"vspeed", 0}});
            PlaceBox(kX + 4, kY - h);
            Alarm(block, 0);
            EXPECT_EQ(rig.Num(block, "image_index"), index + 1);
            EXPECT_EQ(rig.Num(block, "alarm", 0), index == 0 || index == 2 ? 16 : 100);
            const bool thrown = state < 2;
            EXPECT_EQ(rig.Num(player, "hspeed"), thrown ? 1.5 : 0);
            EXPECT_EQ(rig.Num(player, "vspeed"), thrown ? -4 : 0);
            Kill(block);
        }
    }
}

}  // namespace
}  // namespace blockstest
