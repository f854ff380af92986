// The player's picture: x on whole pixels (halves to even), y as it is, facing and alpha its own, and
// the inverting shader only while it flashes, and only when that shader was built.
#include "player/PlayerTest.h"

namespace playertest {
namespace ZK_UNITY_ID {

class DrawTest : public PlayerTest {
protected:
    DrawTest() = default;
    explicit DrawTest(gamerig::Options options) : PlayerTest(std::move(options)) {}
    // The calls of one Draw event of the player, without their stamps.
    std::vector<std::string> Draw() {
        const size_t mark = rig.Log().size();
        kit::EventPerform(player, player, 8, 0);
        std::vector<std::string> out;
        for (size_t k = mark; k < rig.Log().size(); ++k) {
            const std::string& l = rig.Log()[k];
            if (l.find("call ") != std::string::npos) out.push_back(l.substr(l.find(": ") + 2));
        }
        return out;
    }
    std::string Sprite(double x, double y, double xscale, double alpha) const {
        char line[200];
        std::snprintf(line, sizeof line, "call draw_sprite_ext(%d, %g, %g, %g, %g, 1, 0, %g, %g) obj_vorlo",
                      static_cast<int>(kit::Get(player, V::sprite_index).Real()), kit::Get(player, V::image_index).Real(),
                      x, y, xscale, 16777215.0, alpha);
        return line;
    }
};

TEST_F(DrawTest, ThePlayerIsDrawnOnWholePixelsAcrossInvertedOnlyWhileFlashing) {
    ASSERT_NE(StartFlat(), nullptr);
    rig.LogCalls({"draw_sprite_ext", "shader_set", "shader_reset"});
    rig.Step();
    struct Case {
        double x, y, direct, alpha, flashing;
        double drawnX;
        bool shader;
    };
    const Case cases[] = {
        {10.5, 20.25, 1, 1, 0, 10, false},  {11.5, 20.25, -1, 0.5, 0, 12, false}, {12.25, 7, 1, 1, 1, 12, true},
        {12.75, 7, -1, 0.25, 1, 13, true}, {30, 40, 1, 1, 0.5, 30, false},         {30, 40, 1, 1, 2, 30, false},
    };
    for (const Case& c : cases) {
        SetAll({{"x", c.x}, {"y", c.y}, {"direct", c.direct}, {"image_alpha", c.alpha}, {"isflashing", c.flashing}});
        std::vector<std::string> want = {Sprite(c.drawnX, c.y, c.direct, c.alpha)};
        if (c.shader) {
            want.insert(want.begin(), "call shader_set(" + std::to_string(R::sha_invert) + ") obj_vorlo");
            want.push_back("call shader_reset() obj_vorlo");
        }
        EXPECT_EQ(Draw(), want) << "x " << c.x << " isflashing " << c.flashing;
    }
}

// A flash shader the device refused: the plain picture, no error, and the run goes on.
class BrokenShaderDrawTest : public DrawTest {
protected:
    BrokenShaderDrawTest() : DrawTest(Options()) {}
    static gamerig::Options Options() {
        gamerig::Options o{CompiledModule_Describe};
        o.brokenShaders = {"sha_invert"};
        return o;
    }
};

TEST_F(BrokenShaderDrawTest, AFlashingPlayerWithoutItsShaderIsDrawnPlain) {
    ASSERT_NE(StartFlat(), nullptr);
    rig.LogCalls({"draw_sprite_ext", "shader_set", "shader_reset"});
    rig.Step();
    SetAll({{"x", 50}, {"y", 100}, {"direct", 1}, {"image_alpha", 1}, {"isflashing", 1}});
    EXPECT_EQ(Draw(), std::vector<std::string>{Sprite(50, 100, 1, 1)});
    const size_t mark = rig.Log().size();
    rig.Step(3);
    ASSERT_EQ(Count(R::obj_vorlo), 1u);
    for (size_t k = mark; k < rig.Log().size(); ++k) {
        EXPECT_EQ(rig.Log()[k].find("dialog"), std::string::npos) << rig.Log()[k];
        EXPECT_EQ(rig.Log()[k].find("call shader_set"), std::string::npos) << rig.Log()[k];
    }
}

}  // namespace
}  // namespace playertest
