#pragma once
// The interface the game's shader programs are written against. The names and locations here drive
// both the attribute binding before a link and the code the device adds around a program; the
// engine side (the shader table) looks its uniforms up by the same names.
//
//   in_Position                      vec3       location 0
//   in_Colour, in_Colour1            vec4       locations 1, 2 (a colour word read as r, g, b, a)
//   in_Normal                        vec3       location 3
//   in_TextureCoord, ..1 .. ..7      vec2       locations 4-11
//   in_BlendWeight, in_BlendIndices,
//   in_Tangent, in_Binormal          vec4       locations 12-15
//   qv_Matrices                      mat4[5]    view, projection, world, world-view, world-view-projection
//   qv_BaseTexture                   sampler2D  the texture of the batch, unit 0
//   qv_Lights_Direction, _PosRange,
//   _Colour                          vec4[8]    the light table
//   qv_AmbientColour                 vec4       ambient colour (bytes / 255)
//   qv_LightingEnabled               bool       the lighting switch
//   qv_FragColour                    out vec4   fragment output (GLSL ES: gl_FragColor)
//
// Matrices are sent untransposed: qv_Matrices[4] * vec4(in_Position, 1.0) is the clip position.
// Desktop sources are GLSL 3.30 core ("#version 330 core" is added when missing), GLSL ES ones
// "#version 100". The device renames the program's main and adds a main of its own that calls it and
// then does what the fixed pipeline does around every draw: the pixel-centre fix-up (and the y flip
// and depth map where the context has no clip control) on the position, and the alpha test on the
// output. The names it adds start with kHostPrefix and are not listed among the uniforms.

namespace gpu::shader {

struct AttributeSlot {
    const char* name;
    int location;
};
inline constexpr AttributeSlot kAttributes[] = {
    {"in_Position", 0},        {"in_Colour", 1},          {"in_Colour1", 2},         {"in_Normal", 3},
    {"in_TextureCoord", 4},    {"in_TextureCoord1", 5},   {"in_TextureCoord2", 6},   {"in_TextureCoord3", 7},
    {"in_TextureCoord4", 8},   {"in_TextureCoord5", 9},   {"in_TextureCoord6", 10},  {"in_TextureCoord7", 11},
    {"in_BlendWeight", 12},    {"in_BlendIndices", 13},   {"in_Tangent", 14},        {"in_Binormal", 15},
};

// The attribute location of a name, -1 for names outside the interface.
inline int AttributeLocation(const char* name) {
    for (const AttributeSlot& a : kAttributes) {
        const char* p = a.name;
        const char* q = name;
        while (*p && *p == *q) ++p, ++q;
        if (!*p && !*q) return a.location;
    }
    return -1;
}

inline constexpr const char* kMatrices = "qv_Matrices";
inline constexpr int kMatrixCount = 5;
inline constexpr const char* kBaseTexture = "qv_BaseTexture";
inline constexpr int kBaseTextureUnit = 0;
// Further samplers take the units after the base texture's, in the order the program lists them.
inline constexpr int kLastSamplerUnit = 7;
inline constexpr const char* kLightsDirection = "qv_Lights_Direction";
inline constexpr const char* kLightsPosRange = "qv_Lights_PosRange";
inline constexpr const char* kLightsColour = "qv_Lights_Colour";
inline constexpr int kLights = 8;
inline constexpr const char* kAmbientColour = "qv_AmbientColour";
inline constexpr const char* kLightingEnabled = "qv_LightingEnabled";
inline constexpr const char* kFragColour = "qv_FragColour";

inline constexpr const char* kHostPrefix = "qv_Host";
inline constexpr const char* kHostMain = "qv_HostMain";
inline constexpr const char* kHostFixup = "qv_HostFixup";        // vec2: pixel-centre fix-up and nudge, clip units
inline constexpr const char* kHostFlipY = "qv_HostFlipY";        // int: flip y and map depth (no clip control)
inline constexpr const char* kHostAlphaFunc = "qv_HostAlphaFunc";  // int: comparison 1-8 (8 always)
inline constexpr const char* kHostAlphaRef = "qv_HostAlphaRef";    // int: 0-255

}  // namespace gpu::shader
