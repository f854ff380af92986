#pragma once
// What the stage pieces' tests share on top of the enemy kit: the player's box put where a test
// wants it, and an instance a piece keeps by id (its block, its strip, its companions).
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "game/GameShot.h"

namespace pieces {

// The player's box height (its form decides it).
inline double BoxHeight(const gamerig::GameRig& rig, CInstance* player) {
    return rig.Num(player, "bbox_bottom") - rig.Num(player, "bbox_top") + 1;
}

// The player at rest with the top-left corner of its box (10 px wide around its x) at (left, top).
inline void PlaceBox(gamerig::GameRig& rig, CInstance* player, double left, double top) {
    const double dy = rig.Num(player, "bbox_top") - rig.Num(player, "y");
    rig.Set(player, "x", left + 5);
    rig.Set(player, "y", top - dy);
    rig.Set(player, "hspeed", 0);
    rig.Set(player, "vspeed", 0);
}

// The player at rest with its x and y (the middle of its box, the top of its figure) at (x, y).
inline void PlaceAt(gamerig::GameRig& rig, CInstance* player, double x, double y) {
    PlaceBox(rig, player, x - 5, y + rig.Num(player, "bbox_top") - rig.Num(player, "y"));
}

// The sounds played from log line `line` on, without the section's music (which starts on its own
// clock).
inline std::vector<std::string> EffectsSince(const gamerig::GameRig& rig, size_t line) {
    std::vector<std::string> out;
    for (const std::string& s : rig.PlayedSince(line))
        if (s.rfind("snd_music", 0) != 0) out.push_back(s);
    return out;
}

// The active instance of `object` whose id the piece keeps in `variable`, or null once it is gone.
inline CInstance* Kept(const gamerig::GameRig& rig, CInstance* piece, const char* variable, int object) {
    const int id = rig.Get(piece, variable).Int();
    for (CInstance* i : rig.Instances(object))
        if (i->id == id) return i;
    return nullptr;
}

// A picture of the 384-px-wide view at the room's origin: its pixel at the room point (x, y).
inline uint32_t At(const gameshot::Shot& s, double x, double y) {
    const double scale = s.w / 384.0;
    return s.px[static_cast<size_t>(y * scale) * static_cast<size_t>(s.w) + static_cast<size_t>(x * scale)];
}

// A point of a piece's picture, by name.
struct Spot {
    const char* what;
    double x, y;
};
// Each spot's pixel differs between the picture with the pieces shown and with them hidden.
inline void ExpectDrawnAt(const gameshot::Shot& shown, const gameshot::Shot& hidden, const std::vector<Spot>& spots) {
    for (const Spot& p : spots) EXPECT_NE(At(shown, p.x, p.y), At(hidden, p.x, p.y)) << p.what;
}

}  // namespace pieces
