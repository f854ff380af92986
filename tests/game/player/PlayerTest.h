#pragma once
// What the player's tests share: the rig without the game controller, sections from ASCII maps with
// the player on a floor, keys as the player presses them (X jumps, Z runs), variables by name, the
// log, and the single-precision replay of speeds and motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace playertest {

// Sheet cells of bg_tiles by their terrain letter.
constexpr const char* kSolid = "TILES=8,1";
constexpr const char* kOneWay = "TILES=8,0";
constexpr const char* kIce = "TILES=9,30";
constexpr const char* kWater = "TILES=30,14";
constexpr const char* kClimb = "TILES=43,26";

// The keys as the player presses them: the controller maps X and Z onto Shift and Control.
constexpr int kJump = 'X', kRunKey = 'Z';
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// The engine's comparison of reals.
constexpr double kEpsilon = 0.00001;
inline bool Lt(double a, double b) { return a < b && std::fabs(a - b) > kEpsilon; }
inline bool Gt(double a, double b) { return Lt(b, a); }
// A single-precision store, as the engine keeps x, y and the speeds.
inline double F(double v) { return static_cast<float>(v); }

// The engine's motion after the step: gravity pulls toward 270 degrees (radians of single-precision
// pi), then the position moves by the speeds.
struct Motion {
    double x = 0, y = 0, h = 0, v = 0, g = 0;
    void Apply() {
        if (g != 0) {
            const double r = static_cast<float>(270.0 * 3.1415927410125732 / 180.0);
            const double amount = static_cast<float>(g);
            h = F(h + amount * std::cos(r));
            v = F(v - amount * std::sin(r));
        }
        x = F(x + h);
        y = F(y + v);
    }
};

// One frame of the walking rules on a plain or slippery floor: `dir` the key held (1 right, -1 left,
// 0 none), `top` the frame's top speed. Every write is stored in single precision.
inline double WalkFrame(double h, int dir, double top, bool slip, bool air = false) {
    if (dir > 0) {
        if (Lt(h, top)) {
            if (slip) {
                h = F(h + 0.04);
            } else {
                if (Lt(h, 0)) h = F(h + 0.075);
                h = F(h + 0.06);
            }
        }
    } else if (dir < 0) {
        if (Gt(h, -top)) {
            if (slip) {
                h = F(h - 0.04);
            } else {
                if (Gt(h, 0)) h = F(h - 0.075);
                h = F(h - 0.06);
            }
        }
    } else if (!air) {
        const double step = slip ? 0.025 : 0.05;
        if (Gt(h, 0)) h = F(h - step);
        else if (Lt(h, 0)) h = F(h + step);
        if (Lt(std::fabs(h), step)) h = 0;
    }
    if (!air && Gt(std::fabs(h), top)) {
        if (Gt(h, 0)) h = F(h - 0.025);
        else if (Lt(h, 0)) h = F(h + 0.025);
        if (Lt(std::fabs(h), 0.025)) h = 0;
    }
    return h;
}

class PlayerTest : public ::testing::Test {
protected:
    // `opengl`: draw on the offscreen OpenGL device, for pictures.
    explicit PlayerTest(bool opengl = false) : rig(RigOptions(opengl)) {}
    explicit PlayerTest(gamerig::Options options) : rig(std::move(options)) {}
    static gamerig::Options RigOptions(bool opengl) {
        gamerig::Options o{CompiledModule_Describe};
        o.opengl = opengl;
        return o;
    }
    void SetUp() override { ASSERT_TRUE(rig.Start()); }

    // A section from rows: 'V' the player (its origin at the cell's centre column and top row, its
    // feet on the row below), '#' solid, '-' one-way, '~' ice, 'w' water, 'H' a climbable area.
    // The start-up barrier is lifted so the action key works from the first frame.
    CInstance* Start(std::vector<std::string> rows, std::map<std::string, std::string> keys = {}) {
        gamerig::LevelSection s;
        s.rows = std::move(rows);
        s.legend = {{'V', "OBJECTS=VORLO"}, {'#', kSolid}, {'-', kOneWay}, {'~', kIce}, {'w', kWater}, {'H', kClimb}};
        s.keys = std::move(keys);
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        rig.LiftStartBarrier(ctrl);
        player = Player();
        return player;
    }
    // A flat floor 40 cells wide with the player standing on it at (88, 160); the floor's top is 192.
    CInstance* StartFlat() {
        std::vector<std::string> rows(10, "");
        rows.push_back("     V");
        rows.push_back("");
        rows.push_back(std::string(40, '#'));
        rows.push_back(std::string(40, '#'));
        return Start(rows);
    }

    CInstance* Player() const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_vorlo);
        return all.empty() ? nullptr : all[0];
    }
    // The player's variable as a number.
    double Num(const char* name, int index = ARRAY_INDEX_NONE) const { return rig.Num(player, name, index); }
    void Set(CInstance* i, const char* name, double v, int index = ARRAY_INDEX_NONE) { rig.Set(i, name, kit::Value(v), index); }
    void Set(const char* name, double v) { Set(player, name, v); }
    void SetAll(std::initializer_list<std::pair<const char*, double>> values) {
        for (const auto& [name, v] : values) Set(name, v);
    }
    static double Global(const CompiledVariable& v) { return kit::GetGlobal(v).Real(); }
    static void SetGlobal(const CompiledVariable& v, double value) { kit::SetGlobal(v, value); }
    double Id(CInstance* i) const { return rig.Num(i, "id"); }
    size_t Count(int object) const { return rig.Instances(object).size(); }

    // Log lines after step `from` that contain `part`, without their stamp.
    std::vector<std::string> Lines(const std::string& part, int from = 0) const {
        std::vector<std::string> out;
        for (const std::string& l : rig.Log()) {
            const size_t colon = l.find(": ");
            if (std::stoi(l) > from && l.find(part) != std::string::npos) out.push_back(l.substr(colon + 2));
        }
        return out;
    }
    // Sounds played since the log held `size` lines, the section's music left out.
    std::vector<std::string> PlayedSince(size_t size) const {
        std::vector<std::string> out;
        for (size_t k = size; k < rig.Log().size(); ++k) {
            const std::string& l = rig.Log()[k];
            if (l.find("play snd_") != std::string::npos && l.find("snd_music") == std::string::npos)
                out.push_back(l.substr(l.find(": ") + 2));
        }
        return out;
    }
    // Sounds played after step `from`, in order, the section's music left out.
    std::vector<std::string> Played(int from) const {
        std::vector<std::string> out = Lines("play snd_", from);
        out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& l) { return l.find("snd_music") != std::string::npos; }),
                  out.end());
        return out;
    }

    gamerig::GameRig rig;
    CInstance* ctrl = nullptr;
    CInstance* player = nullptr;
};

}  // namespace playertest
