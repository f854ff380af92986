#pragma once
// Pictures of the editor on the offscreen OpenGL device: the back buffer read as view pixels, kept as
// PNG files in the test's artefacts for a person to judge, and the rig opened on OpenGL.
#include "EditorRig.h"
#include "game/GameShot.h"

namespace editortest {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // The pixel under view point (x, y).
    uint32_t At(int x, int y) const {
        return px[static_cast<size_t>(y * h / 216) * w + static_cast<size_t>(x * w / 384)];
    }
};

inline Shot Take() {
    gameshot::Shot taken = gameshot::Take();
    EXPECT_FALSE(taken.px.empty()) << "the back buffer";
    Shot s;
    s.w = taken.w;
    s.h = taken.h;
    s.px = std::move(taken.px);
    return s;
}

inline void Keep(const Shot& s, const char* name) { gameshot::KeepPicture(ZK_EDITOR_ARTEFACTS, name, s.px, s.w, s.h); }

class EditorPicture : public editortest::EditorTest {
public:
    EditorPicture() : EditorTest(OpenGl()) {}
    static gamerig::Options OpenGl() {
        gamerig::Options o{CompiledModule_Describe};
        o.opengl = true;
        return o;
    }
};

}  // namespace editortest
