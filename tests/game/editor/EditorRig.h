#pragma once
// What the editor's tests share: the rig without the game controller (the window is 384 × 216 at
// scale 1, so a pointer at window (px, py) is view (px, py)), the editor opened on a level, clicks,
// instances by object with their descendants, the level's maps and tiles, and the log read back.
// Step k is the k-th step after the room change into rm_editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace editortest {

using builtin::N;

class EditorTest : public ::testing::Test {
public:
    EditorTest() = default;
    explicit EditorTest(const gamerig::Options& options) : rig(options) {}

    void SetUp() override {
        // A room with an instance to call scripts on; the file library bound for saves.
        ASSERT_TRUE(rig.Start(R::rm_gameover));
        rig.LevelGlobals();
        ASSERT_EQ(Script(qvl_Script_FS_init).Real(), 0);
    }

    template <class... A> kit::Value Script(CompiledScriptFn fn, A&&... args) {
        CInstance* any = g_RunRoom ? g_RunRoom->activeInstances.first : nullptr;
        return kit::CallScript(fn, any, any, std::forward<A>(args)...);
    }

    // The level: JSON text into global.leveldata, or a new level (scr_level_new) when empty.
    void Level(const std::string& json = "") {
        if (json.empty())
            Script(qvl_Script_scr_level_new);
        else
            rig.PutLevelData(json);
    }
    // Opens the editor on the level in memory, on `section`, its view to open at `rememberview`.
    CInstance* Open(const kit::Value& section = kit::Value("MAIN"), double vx = 0, double vy = 0,
                    const char* levelname = "test") {
        kit::SetGlobal(V::section, section);
        kit::SetGlobal(V::levelname, kit::Value(levelname));
        kit::SetGlobal(V::rememberview, vx, 0);
        kit::SetGlobal(V::rememberview, vy, 1);
        rig.GoTo(R::rm_editor);
        m_change = rig.StepNumber();
        return Ed();
    }
    // Opens the editor as `Open` does with the pointer resting away from every control, and steps
    // to the editor's step 2, when its Create and first step are done.
    CInstance* OpenSettled(const kit::Value& section = kit::Value("MAIN"), double vx = 0, double vy = 0,
                           const char* levelname = "test") {
        rig.MovePointer(200, 150);
        Open(section, vx, vy, levelname);
        ToStep(2);
        return Ed();
    }
    // The editor's own step k.
    void ToStep(int k) {
        if (m_change + k > rig.StepNumber()) rig.Step(m_change + k - rig.StepNumber());
    }
    int At(int k) const { return m_change + k; }

    CInstance* Ed() const {
        const auto all = rig.Instances(R::obj_editor);
        return all.empty() ? nullptr : all[0];
    }
    std::string Text(CInstance* i, const char* name) const {
        const kit::Value v = rig.Get(i, name);
        return v.Text() ? v.Text() : "<not text>";
    }
    double ViewX() const { return rig.Num(Ed(), "view_xview", 0); }
    double ViewY() const { return rig.Num(Ed(), "view_yview", 0); }
    void SetView(double x, double y) {
        rig.Set(Ed(), "view_xview", x, 0);
        rig.Set(Ed(), "view_yview", y, 0);
    }

    // The view at (x, y) with the pointer resting at (100, 100). The pointer reads through the view
    // as the last frame drew it, so the view is set twice around a step: the second step reads it
    // right and scrolls nothing.
    void Settle(double x, double y) {
        rig.MovePointer(100, 100);
        SetView(x, y);
        rig.Step();
        SetView(x, y);
        rig.Step();
    }
    // The pointer there a step, the left button pressed the next and released the one after: a
    // button sees the pointer of its own end step. Answers the release's step.
    int Click(int px, int py) {
        rig.MovePointer(px, py);
        rig.Step();
        rig.PressButton(1);
        rig.Step();
        rig.ReleaseButton(1);
        rig.Step();
        return rig.StepNumber();
    }
    // Toolbar button i's click point.
    int Tool(int i) { return Click(24 + 24 * i, 18); }

    // Live instances of the object and of its descendants, in the room's order.
    std::vector<CInstance*> All(int object) const {
        std::vector<CInstance*> out;
        if (!g_RunRoom) return out;
        for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next) {
            if (p->marked || p->deactivated) continue;
            for (const CObject* o = Object_Lookup(p->object_index); o; o = Object_ParentOf(o))
                if (o->index == object) {
                    out.push_back(p);
                    break;
                }
        }
        return out;
    }
    std::vector<CInstance*> ButtonsOf(const CInstance* owner) const {
        std::vector<CInstance*> out;
        for (CInstance* b : All(R::obj_button)) {
            const kit::Value to = rig.Get(b, "notifyto");
            if (to.IsNumber() && to.Real() == owner->id) out.push_back(b);
        }
        return out;
    }

    // The section map the editor holds, one of its sub-maps, and the whole level as JSON.
    int SectionData() const { return static_cast<int>(rig.Num(Ed(), "section_data")); }
    int SubMap(const char* name) const { return level::NestedMap(SectionData(), name); }
    std::string LevelJson() const { return builtin::Text("json_encode", {N(kit::GetGlobal(V::leveldata).Real())}); }
    // The id of the tile at a depth and room point, -1 when none.
    static double TileAt(int depth, double x, double y) { return builtin::Number("tile_layer_find", {N(depth), N(x), N(y)}); }

    // Log lines (without the stamp) from step `from` on that start with `prefix`.
    std::vector<std::string> LinesFrom(int from, const std::string& prefix = "") const {
        std::vector<std::string> out;
        for (const std::string& line : rig.Log()) {
            const size_t colon = line.find(": ");
            if (std::stoi(line.substr(0, colon)) < from) continue;
            if (line.compare(colon + 2, prefix.size(), prefix) == 0) out.push_back(line.substr(colon + 2));
        }
        return out;
    }
    std::vector<std::string> LinesAt(int step, const std::string& prefix = "") const {
        std::vector<std::string> only;
        const std::string stamp = std::to_string(step) + ": ";
        for (const std::string& line : rig.Log())
            if (line.rfind(stamp, 0) == 0 && line.compare(stamp.size(), prefix.size(), prefix) == 0)
                only.push_back(line.substr(stamp.size()));
        return only;
    }
    // "play <sound>" lines of one step.
    std::vector<std::string> SoundsAt(int step) const { return LinesAt(step, "play "); }
    int Count(const std::vector<std::string>& lines, const std::string& what) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), what));
    }
    // The audio_play_sound call for a sound as LogCalls writes it: "(sound, priority, loop) object".
    static std::string PlayCall(int sound, int priority, int loop, const char* by) {
        return "call audio_play_sound(" + std::to_string(sound) + ", " + std::to_string(priority) + ", " +
               std::to_string(loop) + ") " + by;
    }

    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
    int m_change = 0;
};

}  // namespace editortest
