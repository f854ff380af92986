/*
 * Builds the four shader texts by prefixing the record's vertex and fragment source with a fixed
 * preamble for each stage and target.
 */
#include "gamedata/Shaders.h"

namespace gamedata {

ShaderSources ShaderSourcesFor(const ShaderRec& s) {
    static const char kDesktopVertex[] = "#version 330 core\n#define attribute in\n#define varying out\n";
    // Macros map gl_FragColor onto a declared output, so unchanged ES fragment code writes the
    // 3.30 colour output.
    static const char kDesktopFragment[] =
        "#version 330 core\n#define varying in\n#define texture2D texture\nout vec4 qv_FragColour;\n"
        "#define gl_FragColor qv_FragColour\n";
    static const char kEsVertex[] = "#version 100\n";
    static const char kEsFragment[] = "#version 100\nprecision mediump float;\n";
    return ShaderSources{kDesktopVertex + s.vertex, kDesktopFragment + s.fragment, kEsVertex + s.vertex,
                         kEsFragment + s.fragment};
}

}  // namespace gamedata
