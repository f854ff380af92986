// A picture for a person: a winged block over one turn of its circle, eight frames side by side, on
// the offscreen OpenGL device (kept in artefacts/). Coarse check: in every frame the block drawn is
// within 2 px of a circle of radius 64 around the centre its start gives.
#include <cmath>

#include "blocks/BlocksTest.h"
#include "game/GameShot.h"
#include "game/GameArt.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class WingedPictureTest : public BlocksTest {
protected:
    WingedPictureTest() : BlocksTest(true) {}
};

// Drawn off the pixel grid the sprite's colour blends a little with its neighbours.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
    return true;
}

TEST_F(WingedPictureTest, AWingedBlockKeepsToItsCircleOverOneTurn) {
    Away();
    for (CInstance* card : rig.Instances(R::obj_vorlostart)) Kill(card);   // the level's intro card
    const double x0 = 200, y0 = 24, radius = 64;
    CInstance* block = Make(R::obj_block_winged, x0, y0);
    Make(R::obj_clockwise, x0, y0);
    kit::EventPerform(block, block, 7, 4);
    Set(block, "image_speed", 0);   // one look, so one colour to find

    // The block's frame as the builder packed it: 38 x 26, drawn 11 px left of and 10 px above the cell.
    const gameart::Art art = gameart::SpriteArt(gameart::DataFile(), R::spr_qblock_winged, static_cast<int>(rig.Num(block, "image_index")));
    ASSERT_EQ(art.width, 38);

    // The room's part the circle and the wings cover, cut from each frame.
    const int cropL = 120, cropT = 8, cropW = 176, cropH = 176;
    std::vector<uint32_t> strip;
    int stripW = 0, stripH = 0;
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        rig.Step(frame == 0 ? 1 : 50);
        const gameshot::Shot picture = gameshot::Take();
        ASSERT_FALSE(picture.px.empty());
        const int w = picture.w, h = picture.h;
        const std::vector<uint32_t>& shot = picture.px;
        const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
        const double sx = w / 384.0, sy = h / 216.0;
        // Where the frame lies on the picture: the place within 8 px of the block's own where most of its
        // inked pixels match, and nearly all of them must.
        const int ex = static_cast<int>(std::lround(rig.Num(block, "x") - vx)) - 11;
        const int ey = static_cast<int>(std::lround(rig.Num(block, "y") - vy)) - 10;
        int inked = 0, best = -1, l = 0, t = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx) {
                int n = 0, same = 0;
                for (int j = 0; j < art.height; ++j)
                    for (int i = 0; i < art.width; ++i) {
                        const uint32_t c = gameart::At(art, i, j);
                        if (c >> 24 != 0xFF) continue;
                        ++n;
                        const int rx = ex + dx + i, ry = ey + dy + j;
                        if (rx < 0 || ry < 0 || rx >= 384 || ry >= 216) continue;
                        same += Near(shot[static_cast<size_t>((ry + 0.5) * sy) * w + static_cast<size_t>((rx + 0.5) * sx)], c);
                    }
                inked = n;
                if (same > best) best = same, l = ex + dx, t = ey + dy;
            }
        ASSERT_GE(best, inked * 0.9) << "the block is drawn (" << best << " of " << inked << ")";
        const double cellX = vx + l + 11, cellY = vy + t + 10;
        EXPECT_NEAR(std::hypot(cellX - x0, cellY - (y0 + radius)), radius, 2) << "at " << cellX << ", " << cellY;
        EXPECT_NEAR(cellX, rig.Num(block, "x"), 2);
        EXPECT_NEAR(cellY, rig.Num(block, "y"), 2);
        if (strip.empty()) {
            stripW = static_cast<int>(cropW * sx) * 8;
            stripH = static_cast<int>(cropH * sy);
            strip.assign(static_cast<size_t>(stripW) * stripH, 0xFF000000u);
        }
        const int fw = stripW / 8;
        for (int y = 0; y < stripH; ++y)
            for (int x = 0; x < fw; ++x) {
                const int srcX = static_cast<int>((cropL - vx) * sx) + x, srcY = static_cast<int>((cropT - vy) * sy) + y;
                if (srcX < 0 || srcY < 0 || srcX >= w || srcY >= h) continue;
                strip[static_cast<size_t>(y) * stripW + frame * fw + x] = shot[static_cast<size_t>(srcY) * w + srcX];
            }
    }
    gameshot::KeepPicture(ZK_BLOCKS_ARTEFACTS, "winged_block_turn.png", strip, stripW, stripH);
}

}  // namespace
}  // namespace blockstest
