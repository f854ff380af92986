#pragma once
// Shaders loaded from a SHDR chunk made by the data-file writer, on the engine set up with either
// back end: the sources a test needs and the loaded table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/Graphics_Load.h"
#include "Host/Gpu/Gpu.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "datafile/DataFileWriter.h"

namespace shaderfixture {

// A pass-through vertex program and a fragment program that writes its vertex colour, with the
// declarations given in front of each main.
inline std::string Vertex(const std::string& declarations = "") {
    return "#version 330 core\nin vec3 in_Position;\nin vec4 in_Colour;\nin vec2 in_TextureCoord;\n"
           "uniform mat4 qv_Matrices[5];\nout vec4 v_colour;\nout vec2 v_uv;\n" +
           declarations +
           "void main() {\n    gl_Position = qv_Matrices[4] * vec4(in_Position, 1.0);\n"
           "    v_colour = in_Colour;\n    v_uv = in_TextureCoord;\n}\n";
}
inline std::string Fragment(const std::string& declarations = "", const std::string& body = "qv_FragColour = v_colour;") {
    return "#version 330 core\nin vec4 v_colour;\nin vec2 v_uv;\nuniform sampler2D qv_BaseTexture;\n" + declarations +
           "void main() {\n    " + body + "\n}\n";
}

inline zkdata::ShaderEntry Desktop(const std::string& name, const std::string& vs, const std::string& fs) {
    zkdata::ShaderEntry e;
    e.name = name;
    e.sources[2] = vs;
    e.sources[3] = fs;
    return e;
}

// The engine on a device of 64 × 64 with the shaders of `entries` loaded; errors are only logged.
class ShaderTest : public ::testing::Test {
protected:
    explicit ShaderTest(GR_Backend backend = GR_Backend::Recording) : engine(backend) {}

    void SetUp() override {
        g_OptNoErrors = true;
        ASSERT_TRUE(engine.Open(64, 64)) << engine.console.Text();
    }
    void TearDown() override {
        Shader_FreeAll();
        g_OptNoErrors = false;
    }

    // The block of a data file whose SHDR chunk holds the entries (kept in `block`).
    void Build(const std::vector<zkdata::ShaderEntry>& entries) {
        zkdata::DataFileWriter w;
        w.ShaderChunk(entries);
        w.StringPoolChunk();
        block = w.Finish();
    }
    // Where the SHDR chunk's body starts in `block`.
    size_t Body() const { return *zkdata::FindChunk(block, "SHDR") + 8; }
    bool Load(const std::vector<zkdata::ShaderEntry>& entries) {
        Build(entries);
        return LoadBlock();
    }
    bool LoadBlock() {
        const size_t at = *zkdata::FindChunk(block, "SHDR");
        DataView v;
        v.base = block.data();
        v.size = block.size();
        return Shader_Load(v, at + 8, zkdata::ReadU32(block, at + 4));
    }

    // The index of a uniform of a shader by its exact name, -1 when absent.
    static int UniformIndex(int shader, const char* name) {
        const Shader* s = Shader_Get(shader);
        if (!s || !s->program) return -1;
        for (size_t i = 0; i < s->program->uniforms.size(); ++i)
            if (s->program->uniforms[i].name == name) return static_cast<int>(i);
        return -1;
    }

    rig::EngineRig engine;
    std::vector<uint8_t> block;
};

}  // namespace shaderfixture
