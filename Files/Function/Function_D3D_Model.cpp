#include "Function/Function_D3D_Model.h"

#include "Function/Function_Result.h"

namespace {

// Primitives, models and lights draw nothing yet: every call is accepted and leaves the result as
// the caller set it.
ZK_BUILTIN(F_D3D_NotDrawn) {
    (void)result;
    (void)args;
}

}  // namespace

const FunctionRow kD3DPrimitiveRows[21] = {
    {"d3d_primitive_begin", F_D3D_NotDrawn, 1},
    {"d3d_primitive_begin_texture", F_D3D_NotDrawn, 2},
    {"d3d_primitive_end", F_D3D_NotDrawn, 0},
    {"d3d_vertex", F_D3D_NotDrawn, 3},
    {"d3d_vertex_color", F_D3D_NotDrawn, 5},
    {"d3d_vertex_colour", F_D3D_NotDrawn, 5},
    {"d3d_vertex_texture", F_D3D_NotDrawn, 5},
    {"d3d_vertex_texture_color", F_D3D_NotDrawn, 7},
    {"d3d_vertex_texture_colour", F_D3D_NotDrawn, 7},
    {"d3d_vertex_normal", F_D3D_NotDrawn, 6},
    {"d3d_vertex_normal_color", F_D3D_NotDrawn, 8},
    {"d3d_vertex_normal_colour", F_D3D_NotDrawn, 8},
    {"d3d_vertex_normal_texture", F_D3D_NotDrawn, 8},
    {"d3d_vertex_normal_texture_color", F_D3D_NotDrawn, 10},
    {"d3d_vertex_normal_texture_colour", F_D3D_NotDrawn, 10},
    {"d3d_draw_block", F_D3D_NotDrawn, 9},
    {"d3d_draw_cylinder", F_D3D_NotDrawn, 11},
    {"d3d_draw_cone", F_D3D_NotDrawn, 11},
    {"d3d_draw_ellipsoid", F_D3D_NotDrawn, 10},
    {"d3d_draw_wall", F_D3D_NotDrawn, 9},
    {"d3d_draw_floor", F_D3D_NotDrawn, 9},
};

const FunctionRow kD3DModelLightRows[33] = {
    {"d3d_model_create", F_D3D_NotDrawn, 0},
    {"d3d_model_destroy", F_D3D_NotDrawn, 1},
    {"d3d_model_clear", F_D3D_NotDrawn, 1},
    {"d3d_model_load", F_D3D_NotDrawn, 2},
    {"d3d_model_save", F_D3D_NotDrawn, 2},
    {"d3d_model_load_buffer", F_D3D_NotDrawn, 2},
    {"d3d_model_save_buffer", F_D3D_NotDrawn, 2},
    {"d3d_model_draw", F_D3D_NotDrawn, 5},
    {"d3d_model_primitive_begin", F_D3D_NotDrawn, 2},
    {"d3d_model_primitive_end", F_D3D_NotDrawn, 1},
    {"d3d_model_vertex", F_D3D_NotDrawn, 4},
    {"d3d_model_vertex_color", F_D3D_NotDrawn, 6},
    {"d3d_model_vertex_colour", F_D3D_NotDrawn, 6},
    {"d3d_model_vertex_texture", F_D3D_NotDrawn, 6},
    {"d3d_model_vertex_texture_color", F_D3D_NotDrawn, 8},
    {"d3d_model_vertex_texture_colour", F_D3D_NotDrawn, 8},
    {"d3d_model_vertex_normal", F_D3D_NotDrawn, 7},
    {"d3d_model_vertex_normal_color", F_D3D_NotDrawn, 9},
    {"d3d_model_vertex_normal_colour", F_D3D_NotDrawn, 9},
    {"d3d_model_vertex_normal_texture", F_D3D_NotDrawn, 9},
    {"d3d_model_vertex_normal_texture_color", F_D3D_NotDrawn, 11},
    {"d3d_model_vertex_normal_texture_colour", F_D3D_NotDrawn, 11},
    {"d3d_model_block", F_D3D_NotDrawn, 9},
    {"d3d_model_cylinder", F_D3D_NotDrawn, 11},
    {"d3d_model_cone", F_D3D_NotDrawn, 11},
    {"d3d_model_ellipsoid", F_D3D_NotDrawn, 10},
    {"d3d_model_wall", F_D3D_NotDrawn, 9},
    {"d3d_model_floor", F_D3D_NotDrawn, 9},
    {"d3d_light_define_ambient", F_D3D_NotDrawn, 1},
    {"d3d_light_define_direction", F_D3D_NotDrawn, 5},
    {"d3d_light_define_point", F_D3D_NotDrawn, 6},
    {"d3d_light_enable", F_D3D_NotDrawn, 2},
    {"d3d_set_lighting", F_D3D_NotDrawn, 1},
};

const FunctionRow kDrawLightRows[8] = {
    {"draw_light_define_ambient", F_D3D_NotDrawn, 1},
    {"draw_light_define_direction", F_D3D_NotDrawn, 5},
    {"draw_light_define_point", F_D3D_NotDrawn, 6},
    {"draw_light_enable", F_D3D_NotDrawn, 2},
    {"draw_set_lighting", F_D3D_NotDrawn, 1},
    {"draw_light_get_ambient", F_D3D_NotDrawn, 0},
    {"draw_light_get", F_D3D_NotDrawn, 1},
    {"draw_get_lighting", F_D3D_NotDrawn, 0},
};
