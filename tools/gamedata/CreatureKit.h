#pragma once
// The pieces the creature painters share: a job (which sprite, which frame, which colours), shaded
// bodies, eyes that look right, feet that step, wings that flap, spikes, flames and shells. Every
// figure faces right; the game mirrors it.
#include <cstdint>
#include <string>

#include "gamedata/Art.h"
#include "gamedata/Draw.h"
#include "gamedata/Palette.h"

namespace gamedata::creature {

// A body colour with its shadow and its highlight.
struct Tones {
    uint32_t dark, body, light;
};

namespace tone {
constexpr Tones kBrown{palette::kBrownDark, palette::kBrown, palette::kTan};
constexpr Tones kGreen{palette::kGreenDark, palette::kGreen, palette::kGreenLight};
constexpr Tones kRed{palette::kRedDark, palette::kRed, palette::kPink};
constexpr Tones kBlue{palette::kBlueDark, palette::kBlue, palette::kSky};
constexpr Tones kPurple{palette::kPurpleDark, palette::kPurple, palette::kViolet};
constexpr Tones kGold{palette::kGoldDark, palette::kGold, palette::kYellow};
constexpr Tones kGrey{palette::kGreyDark, palette::kGrey, palette::kGreyLight};
constexpr Tones kStone{palette::kStoneDark, palette::kStone, palette::kGrey};
constexpr Tones kBone{palette::kGrey, palette::kGreyLight, palette::kWhite};
constexpr Tones kGhost{palette::kGreyLight, palette::kWhite, palette::kWhite};
constexpr Tones kFire{palette::kLava, palette::kFlame, palette::kYellow};
constexpr Tones kLava{palette::kLavaDark, palette::kLava, palette::kFlame};
constexpr Tones kIce{palette::kSky, palette::kSkyLight, palette::kWhite};
constexpr Tones kNight{palette::kBlack, palette::kNight, palette::kStoneDark};
constexpr Tones kSand{palette::kTan, palette::kSkin, palette::kCream};
constexpr Tones kCyan{palette::kWater, palette::kCyan, palette::kSkyLight};
constexpr Tones kOlive{palette::kGreenDark, palette::kOlive, palette::kGreenLight};
constexpr Tones kOrange{palette::kLavaDark, palette::kOrange, palette::kFlame};
}  // namespace tone

// One frame to draw: the sprite, the frame's index and the colours its family and name chose.
struct Job {
    const SpriteRec& s;
    int f;
    Tones t;
    int w() const { return s.width; }
    int h() const { return s.height; }
    int frames() const { return s.frames; }
    bool Has(const char* word) const { return s.name.find(word) != std::string::npos; }
};

using Painter = void (*)(const Job&, Image&);

// Shaded body: the ellipse in the box, a shadow along its lower rows and a highlight up left.
void Blob(Image& img, int x, int y, int w, int h, const Tones& t);
// A rounded box with the same shading.
void Slab(Image& img, int x, int y, int w, int h, const Tones& t);
// An eye whose pupil looks right (or up when `up`); `angry` puts a brow over it.
void Eye(Image& img, int x, int y, int h, bool angry = false);
// A big eye, `w` x `h`, its pupil on the right.
void WideEye(Image& img, int x, int y, int w, int h);
// Two eyes on a face whose right edge is at `x`.
void Eyes(Image& img, int x, int y, int h, bool angry = false);
// Two feet under a body whose middle is `cx`, stepping on odd frames.
void Feet(Image& img, int cx, int y, int spread, int f, uint32_t c);
// A wing from (x, y) reaching left; `up` flaps it.
void Wing(Image& img, int x, int y, bool up);
// Teeth along a row.
void Teeth(Image& img, int x, int y, int w);
// A row of spikes pointing up, `n` of them from x on, each `size` wide.
void SpikesUp(Image& img, int x, int y, int n, int size, uint32_t c);
// A flame filling the box, flickering with `f`; `dir` is where its tip points (0 up, 1 right, 2 down, 3 left).
void Flame(Image& img, int x, int y, int w, int h, int f, int dir);
// A ball with a shine.
void Ball(Image& img, int x, int y, int w, int h, const Tones& t);
// The dark outline around everything drawn so far.
void Finish(Image& img);
// Rotates a point (px, py) about (cx, cy) by `turns` eighths of a turn.
void Turn(double cx, double cy, double& px, double& py, double eighths);

// The family painters, one per kind of creature (see the files they live in).
void PaintWalker(const Job& j, Image& img);       // CreatureWalkers.cpp
void PaintMaskedWalker(const Job& j, Image& img);
void PaintUpright(const Job& j, Image& img);
void PaintHeavy(const Job& j, Image& img);
void PaintSquashed(const Job& j, Image& img);
void PaintDino(const Job& j, Image& img);
void PaintTurtle(const Job& j, Image& img);       // CreatureShelled.cpp
void PaintShell(const Job& j, Image& img);
void PaintBeetle(const Job& j, Image& img);
void PaintUrchin(const Job& j, Image& img);
void PaintGhost(const Job& j, Image& img);        // CreatureFlying.cpp
void PaintWinged(const Job& j, Image& img);
void PaintParachute(const Job& j, Image& img);
void PaintBiter(const Job& j, Image& img);
void PaintSpark(const Job& j, Image& img);
void PaintSun(const Job& j, Image& img);
void PaintCloudRider(const Job& j, Image& img);
void PaintFish(const Job& j, Image& img);         // CreatureSwimmers.cpp
void PaintPuffer(const Job& j, Image& img);
void PaintSquid(const Job& j, Image& img);
void PaintLavaBubble(const Job& j, Image& img);
void PaintPipePlant(const Job& j, Image& img);    // CreaturePlants.cpp
void PaintFlower(const Job& j, Image& img);
void PaintCactus(const Job& j, Image& img);
void PaintCaterpillar(const Job& j, Image& img);
void PaintCaster(const Job& j, Image& img);       // CreatureBosses.cpp
void PaintBigBoss(const Job& j, Image& img);
void PaintWheel(const Job& j, Image& img);
void PaintBossDoor(const Job& j, Image& img);
void PaintBridge(const Job& j, Image& img);
void PaintAxe(const Job& j, Image& img);
void PaintOrb(const Job& j, Image& img);
void PaintStatue(const Job& j, Image& img);
void PaintFire(const Job& j, Image& img);         // CreatureShots.cpp
void PaintJet(const Job& j, Image& img);
void PaintSpinner(const Job& j, Image& img);
void PaintShot(const Job& j, Image& img);
void PaintBullet(const Job& j, Image& img);
void PaintMagic(const Job& j, Image& img);
void PaintBolt(const Job& j, Image& img);
void PaintEgg(const Job& j, Image& img);
void PaintBomb(const Job& j, Image& img);
void PaintCannon(const Job& j, Image& img);       // CreatureHazards.cpp
void PaintBlade(const Job& j, Image& img);
void PaintGiantSpike(const Job& j, Image& img);
void PaintMask(const Job& j, Image& img);
void PaintIce(const Job& j, Image& img);
void PaintFlash(const Job& j, Image& img);
void PaintRubble(const Job& j, Image& img);
void PaintCrusher(const Job& j, Image& img);
void PaintChain(const Job& j, Image& img);
void PaintLauncher(const Job& j, Image& img);
void PaintPlatform(const Job& j, Image& img);

}  // namespace gamedata::creature
