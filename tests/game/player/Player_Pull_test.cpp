// Pulling things out of the ground: a section with the player standing on the item (a tuft in the
// cell under its feet, or a block or sand it stands on), the control key (Z) pressed, the pull
// timed by the puller, and what each item turns into. The floor's top is at 192, the item's cell
// at (80, 176).
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

constexpr double kItemX = 80, kItemY = 176;

class PullTest : public PlayerTest {
protected:
    explicit PullTest(gamerig::Options options = RigOptions(false)) : PlayerTest(std::move(options)) {}

    // The item `name` in the cell under the player; a block-like item is stood on, so the player
    // stands a row higher.
    void Scene(const std::string& name, bool onTop, const std::string& second = "") {
        gamerig::LevelSection s;
        s.rows = std::vector<std::string>(9, "");
        s.rows.push_back(onTop ? "     V" : "");
        s.rows.push_back(onTop ? "" : "     V");
        s.rows.push_back(second.empty() ? "     T" : "    TU");
        s.rows.push_back(std::string(40, '#'));
        s.rows.push_back(std::string(40, '#'));
        s.legend = {{'V', "OBJECTS=VORLO"}, {'#', kSolid}, {'T', "OBJECTS=" + name}, {'U', "OBJECTS=" + second}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
        rig.LiftStartBarrier(ctrl);
        player = Player();
        ASSERT_NE(player, nullptr);
        rig.LogCalls({"instance_create", "draw_sprite_ext", "shader_set", "shader_reset"});
        rig.Step(3);   // settled on what it stands on
        ASSERT_EQ(Num("state"), 0);
    }
    // The pull key pressed in one step: its number.
    int Pull() {
        rig.Press(kRunKey);
        rig.Step();
        rig.Release(kRunKey);
        return rig.StepNumber();
    }
    CInstance* One(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // "<step>: <sound>" for the pull's sounds since step `from`.
    std::vector<std::string> PullSounds(int from) const {
        std::vector<std::string> out;
        for (const std::string& l : rig.Log()) {
            if (std::stoi(l) < from) continue;
            for (const char* n : {"snd_ya", "snd_eeegh", "snd_pickup", "snd_yah", "snd_break"})
                if (l.size() > 6 && l.substr(l.find(": ") + 2) == std::string("play ") + n)
                    out.push_back(std::to_string(std::stoi(l) - from) + " " + n);
        }
        return out;
    }
    // The creations made by `object`'s events since step `from`: "x y object".
    std::vector<std::string> MadeBy(const char* object, int from) const {
        std::vector<std::string> out;
        const std::string tail = std::string(") ") + object;
        for (const std::string& l : rig.Log()) {
            if (std::stoi(l) < from || l.find("call instance_create(") == std::string::npos) continue;
            if (l.size() < tail.size() || l.compare(l.size() - tail.size(), tail.size(), tail) != 0) continue;
            const size_t open = l.find('(') + 1;
            std::string args = l.substr(open, l.rfind(')') - open);
            std::replace(args.begin(), args.end(), ',', ' ');
            args.erase(std::unique(args.begin(), args.end(), [](char a, char b) { return a == ' ' && b == ' '; }), args.end());
            out.push_back(args);
        }
        return out;
    }
    static std::string At(double x, double y, int object) {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g %d", x, y, object);
        return text;
    }
    bool UserEvent7Since(size_t mark) const {
        for (size_t k = mark; k < rig.UserEvents().size(); ++k)
            if (rig.UserEvents()[k].find("ue 7 ") != std::string::npos) return true;
        return false;
    }
};

// Every member: how long its pull takes and what it sounds like, what it leaves and where, whether
// the hands are full after it, and that the item itself is gone.
TEST_F(PullTest, EachItemYieldsItsResultAfterItsPullTime) {
    struct Case {
        const char* name;   // catalogue name
        const char* object;
        int index;
        bool onTop, heavy;
        std::vector<std::string> made;   // by the item's user event 7, in order
        double holding;
    };
    const double px = 88, py = 160, bx = 88, by = 144;   // the player standing on a tuft / on a block
    const int shard = R::obj_shard;
    const std::vector<std::string> clods = {At(kItemX + 8, kItemY, shard), At(kItemX + 8, kItemY, shard), At(kItemX, kItemY, shard),
                                            At(kItemX, kItemY, shard)};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string coin = At(kItemX, kItemY - 1, R::obj_multiveggiecoin);
    const Case cases[] = {
        {"SMALL TURNIP", "obj_veggie_small", R::obj_veggie_small, false, false, {At(px - 8, py - 5, R::obj_vegetable_small)}, 1},
        {"LARGE TURNIP", "obj_veggie_large", R::obj_veggie_large, false, true,
         with({At(px - 8, py - 5, R::obj_vegetable_large)}, clods), 1},
        {"COIN TURNIP", "obj_veggie_coin", R::obj_veggie_coin, false, false, {At(kItemX, kItemY, R::obj_veggiecoin)}, 0},
        {"MULTI-COIN TURNIP", "obj_veggie_multicoin", R::obj_veggie_multicoin, false, true,
         with(clods, {coin, coin, coin, coin, coin}), 0},
        {"STAR TURNIP", "obj_veggie_sprout", R::obj_veggie_sprout, false, false, {At(kItemX, kItemY - 1, R::obj_grasspowerup)}, 0},
        {"BOMB TURNIP", "obj_veggie_bomb", R::obj_veggie_bomb, false, false, {At(px - 8, py - 5, R::obj_grassbomb)}, 1},
        {"SHELL TUTNIP", "obj_veggie_shell", R::obj_veggie_shell, false, false, {At(kItemX, kItemY, R::obj_vexo2shellup)}, 1},
        {"POW BLOCK", "obj_powblock", R::obj_powblock, true, false, {At(bx, by + 11, R::obj_pow)}, 1},
        {"STACKABLE BLOCK", "obj_mblock", R::obj_mblock, true, false, {At(bx, by + 11, R::obj_mblockup)}, 1},
        {"SHROOM BLOCK", "obj_pullmush", R::obj_pullmush, true, false, {At(kItemX, kItemY - 16, R::obj_mushroom)}, 0},
        {"DIG SAND", "obj_digsand", R::obj_digsand, true, false, {At(kItemX, kItemY, R::obj_smoke)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene(c.name, c.onTop);
        CInstance* item = One(c.index);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(Num("x"), c.onTop ? bx : px);
        ASSERT_EQ(Num("y"), c.onTop ? by : py);
        EXPECT_EQ(rig.Num(item, "isheavy"), c.heavy ? 1 : 0);
        const size_t solids = Count(R::obj_solid), tops = Count(R::obj_solidtop);
        SetAll({{"hspeed", 0.5}});
        rig.Create(R::obj_spinner, 20, 20);

        const int k = Pull();
        CInstance* puller = One(R::obj_puller);
        ASSERT_NE(puller, nullptr);
        EXPECT_EQ(rig.Num(puller, "pulled"), Id(item));
        EXPECT_EQ(Count(R::obj_spinner), 0u);
        EXPECT_EQ(Num("visible"), 0);
        EXPECT_EQ(Num("disablecontrols"), 1);
        EXPECT_EQ(Num("hspeed"), 0);

        const int time = c.heavy ? 90 : 20;
        rig.Step(time - 1);
        EXPECT_TRUE(rig.Instances(c.index).size() == 1) << "still in the ground a step before the end";
        rig.Step();
        EXPECT_TRUE(rig.Instances(c.index).empty());
        EXPECT_EQ(Count(R::obj_puller), 0u);
        EXPECT_EQ(Num("visible"), 1);
        EXPECT_EQ(Num("disablecontrols"), 0);
        const std::vector<std::string> sounds =
            c.heavy ? std::vector<std::string>{"0 snd_eeegh", "90 snd_pickup", "90 snd_yah", "90 snd_break"}
                    : std::vector<std::string>{"0 snd_ya", "20 snd_pickup"};
        EXPECT_EQ(PullSounds(k), sounds);
        EXPECT_EQ(MadeBy(c.object, k + 1), c.made);
        EXPECT_EQ(Num("holding"), c.holding);

        if (c.index == R::obj_veggie_large || c.index == R::obj_veggie_multicoin) {
            std::vector<double> dirs;
            for (CInstance* s : rig.Instances(R::obj_shard)) dirs.push_back(rig.Num(s, "direction"));
            // Thrown at 45, 60, 120 and 135 degrees at speed 3, already pulled down by one step of gravity 0.3.
            ASSERT_EQ(dirs.size(), 4u);
            const double thrown[] = {45, 60, 120, 135};
            for (size_t d = 0; d < 4; ++d) {
                const double r = thrown[d] * M_PI / 180;
                EXPECT_NEAR(dirs[d], std::atan2(3 * std::sin(r) - 0.3, 3 * std::cos(r)) * 180 / M_PI, 1e-3) << thrown[d];
            }
        }
        if (c.index == R::obj_veggie_multicoin) {
            // One step of the coins' downward pull leaves single-precision dust on a zero hspeed.
            std::vector<double> speeds;
            for (CInstance* m : rig.Instances(R::obj_multiveggiecoin)) speeds.push_back(rig.Num(m, "hspeed"));
            const std::vector<double> fan = {0, 1.5, 0.75, -0.75, -1.5};
            ASSERT_EQ(speeds.size(), fan.size());
            for (size_t m = 0; m < fan.size(); ++m) EXPECT_NEAR(speeds[m], fan[m], 1e-6) << m;
        }
        if (c.index == R::obj_veggie_sprout) {
            CInstance* star = One(R::obj_grasspowerup);
            ASSERT_NE(star, nullptr);
            EXPECT_EQ(rig.Num(star, "hspeed"), Num("direct"));
            EXPECT_EQ(rig.Num(star, "sprite_index"), R::spr_star);
        }
        if (c.onTop && c.index != R::obj_digsand) {
            EXPECT_EQ(Count(R::obj_solid), solids - 1);
            EXPECT_EQ(rig.CallScript(R::scr_canpull, player).Real(), 0) << "hands full or not";
            EXPECT_EQ(builtin::Number("collision_rectangle", {builtin::N(kItemX), builtin::N(kItemY), builtin::N(kItemX + 15),
                                                              builtin::N(kItemY + 15), builtin::N(R::obj_solid), builtin::N(0),
                                                              builtin::N(0)}),
                      -4)
                << "the cell is free";
        }
        if (c.index == R::obj_digsand) {
            EXPECT_EQ(Count(R::obj_solidtop), tops - 1);
            const std::vector<CInstance*> smoke = rig.Instances(R::obj_smoke);
            ASSERT_FALSE(smoke.empty());
            EXPECT_EQ(rig.Num(smoke[0], "sprite_index"), R::spr_digsand);
            rig.Step(12);
            EXPECT_EQ(Num("y"), 160) << "fell through the hole onto the floor";
        }
    }
}

// The sprout holds a mushroom unless the level says otherwise; the player's facing sends it off.
TEST_F(PullTest, ASproutWithoutAValueYieldsTheMushroomLook) {
    Scene("SMALL TURNIP", false);
    Set("direct", -1);
    CInstance* sprout = rig.Create(R::obj_veggie_sprout, 200, 176);
    EXPECT_EQ(rig.Num(sprout, "sprout"), 1);
    EXPECT_EQ(rig.Num(sprout, "isheavy"), 0);
    EXPECT_EQ(rig.Num(sprout, "image_speed"), F(0.15));
    kit::EventUser(sprout, sprout, 7);
    CInstance* item = One(R::obj_grasspowerup);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(rig.Num(item, "sprite_index"), R::spr_mushroom);
    EXPECT_EQ(rig.Num(item, "hspeed"), -1);
}

// A pull ends early when the player leaves the item or the item goes: the player is back, visible
// and under control, and the item never yields. A player gone mid-pull takes the puller with it,
// quietly.
TEST_F(PullTest, APullIsCancelledWhenThePlayerOrTheItemGoes) {
    enum How { kPushed, kItemGone, kPlayerGone };
    for (How how : {kPushed, kItemGone, kPlayerGone}) {
        SCOPED_TRACE(how);
        Scene("SMALL TURNIP", false);
        CInstance* item = One(R::obj_veggie_small);
        ASSERT_NE(item, nullptr);
        Pull();
        ASSERT_EQ(Count(R::obj_puller), 1u);
        rig.Step(5);
        const size_t events = rig.UserEvents().size(), console = rig.ConsoleLines().size(), log = rig.Log().size();
        if (how == kPushed) Set("x", 150);
        if (how == kItemGone) builtin::Number("instance_destroy", {builtin::N(Id(item))});
        if (how == kPlayerGone) builtin::Number("instance_destroy", {builtin::N(Id(player))});
        rig.Step();
        EXPECT_EQ(Count(R::obj_puller), 0u);
        EXPECT_EQ(rig.ConsoleLines().size(), console);
        for (size_t k = log; k < rig.Log().size(); ++k) EXPECT_EQ(rig.Log()[k].find("dialog"), std::string::npos) << rig.Log()[k];
        rig.Step(30);
        EXPECT_FALSE(UserEvent7Since(events));
        EXPECT_EQ(Count(R::obj_vegetable_small), 0u);
        if (how == kPlayerGone) continue;
        EXPECT_EQ(Num("visible"), 1);
        EXPECT_EQ(Num("disablecontrols"), 0);
        EXPECT_EQ(Count(R::obj_veggie_small), how == kItemGone ? 0u : 1u);
    }
}

// Two tufts under the player's feet: the first one's puller freezes the player, so the second's
// test in the same step fails.
TEST_F(PullTest, TwoTuftsUnderThePlayerGiveOnePull) {
    Scene("SMALL TURNIP", false, "COIN TURNIP");
    ASSERT_EQ(Count(R::obj_veggie_small) + Count(R::obj_veggie_coin), 2u);
    Pull();
    EXPECT_EQ(Count(R::obj_puller), 1u);
}

// The pose of the player's form, facing and transparency at the puller's whole-pixel x; inverted
// while the player flashes; nothing without a player.
TEST_F(PullTest, ThePullPoseIsThePlayersLook) {
    Scene("SMALL TURNIP", false);
    SetGlobal(V::powerup, 3);
    SetAll({{"direct", -1}, {"image_alpha", 0.5}});
    Pull();
    CInstance* puller = One(R::obj_puller);
    ASSERT_NE(puller, nullptr);
    Set(puller, "x", 88.4);   // as the step left it, then drawn
    const auto draws = [&](bool flashing) {
        Set("isflashing", flashing ? 1 : 0);
        const size_t mark = rig.Log().size();
        kit::EventPerform(puller, puller, 8, 0);
        std::vector<std::string> out;
        for (size_t k = mark; k < rig.Log().size(); ++k) out.push_back(rig.Log()[k].substr(rig.Log()[k].find("call ")));
        return out;
    };
    const std::string pose = "call draw_sprite_ext(" + std::to_string(R::spr_vorlo_pull) + ", 3, 88, 160, -1, 1, 0, 1.67772e+07, 0.5) obj_puller";   // white
    EXPECT_EQ(draws(false), std::vector<std::string>{pose});
    const std::string invert = std::to_string(R::sha_invert);
    EXPECT_EQ(draws(true), (std::vector<std::string>{"call shader_set(" + invert + ") obj_puller", pose, "call shader_reset() obj_puller"}));
    builtin::Number("instance_destroy", {builtin::N(Id(player))});
    EXPECT_TRUE(draws(true).empty());
}

class BrokenShaderPullTest : public PullTest {
protected:
    BrokenShaderPullTest() : PullTest(Options()) {}
    static gamerig::Options Options() {
        gamerig::Options o{CompiledModule_Describe};
        o.brokenShaders = {"sha_invert"};
        return o;
    }
};

// Without its shader a flashing player's pose is drawn plain and the game goes on.
TEST_F(BrokenShaderPullTest, AFlashingPoseWithoutItsShaderIsDrawnPlain) {
    Scene("SMALL TURNIP", false);
    Set("isflashing", 1);
    const size_t mark = rig.Log().size();
    Pull();
    rig.Step(3);
    ASSERT_EQ(Count(R::obj_puller), 1u);
    int poses = 0;
    for (size_t k = mark; k < rig.Log().size(); ++k) {
        const std::string& l = rig.Log()[k];
        EXPECT_EQ(l.find("dialog"), std::string::npos) << l;
        EXPECT_EQ(l.find("call shader_set"), std::string::npos) << l;
        if (l.find("call draw_sprite_ext(" + std::to_string(R::spr_vorlo_pull) + ",") != std::string::npos) ++poses;
    }
    EXPECT_EQ(poses, 4);
    rig.Step(20);
    EXPECT_EQ(Num("holding"), 1) << "the pull finished";
}

}  // namespace
