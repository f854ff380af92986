// The layer, tilemap and tile built-ins: registration, presets and defaults, messages, the four
// element destroyers, tile words and the tilemap cell and pixel operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "BuiltinCall.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Files/Code/WorldTestSupport.h"
#include "Files/Variable/VariableTestSupport.h"
#include "Function/Function_Families.h"
#include "Graphics_API/GR_Layers.h"
#include "Graphics_API/Graphics_Options.h"
#include "Object/Instance.h"
#include "Room/Room_Layers.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;
using builtin::S;

namespace {

// Fixture on the world test base with layer mode on and only the layer family registered. Error
// output goes to a console whose text the tests read, and the run room's layers and backgrounds
// are released afterwards.
class LayerBuiltins : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_General.layerMode = true;
        // The layer system is initialised before the family is registered, and it is released last
        // in TearDown.
        Layer_InitSystem();
        Function_FreeAll();
        Function_Layer_Init();
        saved_ = dbg_output_csol;
        dbg_output_csol = &console_;
    }
    // TearDown undoes SetUp in this order: the console, then the room layers and backgrounds while
    // the world still exists, the function table, the world, and finally the layer system.
    void TearDown() override {
        dbg_output_csol = saved_;
        RoomLayers_Clear(g_RunRoom);
        Background_Free();
        Function_FreeAll();
        WorldTest::TearDown();
        Layer_ReleaseSystem();
        g_General.layerMode = false;
    }

    double Call(const char* name, Args&& args) { return builtin::Number(name, std::move(args)); }
    // Array results as numbers.
    std::vector<double> Row(const char* name, Args&& args) {
        RValue r = builtin::Result(name, args);
        std::vector<double> out;
        EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_ARRAY)) << name;
        for (int32_t i = 0; RValue_Kind(&r) == VALUE_ARRAY; ++i) {
            RValue* cell = RValue_ArrayCell(&r, ArrayIndex_Pack(0, i));
            if (cell == nullptr) break;
            out.push_back(cell->val);
        }
        RValue_Free(&r);
        return out;
    }
    // A console that has written nothing gives empty text.
    std::string Console() const { return console_.Text() ? console_.Text() : ""; }

    // A tile set of `count` tiles of 16 by 16 as background 0.
    void LoadTileSet(int32_t count) {
        // The buffer holds two uint32 values at byte 0 and the 16 words from byte 8. Word indexes
        // 6 and 7 give the 16 by 16 tile size, and index 12 gives the tile count.
        tileSet_.assign(8 + 16 * 4, 0);
        const int32_t words[16] = {0, 0, 0, 0, 0, 2, 16, 16, 0, 0, 1, 0, count, 0, 0, 0};
        const uint32_t list[2] = {1, 8};
        std::memcpy(tileSet_.data(), list, sizeof list);
        std::memcpy(tileSet_.data() + 8, words, sizeof words);
        // The data major version is set to 2 before loading, and a failed load ends the test.
        g_GROptions.dataMajorVersion = 2;
        ASSERT_TRUE(Background_Load(DataView{tileSet_.data(), tileSet_.size()}, 0, tileSet_.size()));
    }

    // Receives error output while a test runs; `saved_` keeps the previous console so TearDown can
    // restore it, and `tileSet_` keeps the loaded bytes for the whole test.
    TErrStreamConsole console_;
    tagIConsole* saved_ = nullptr;
    std::vector<uint8_t> tileSet_;
};

// The whole table is compared as one joined string of names and argument counts, so any insertion,
// removal or reorder shows up in one place.
TEST_F(LayerBuiltins, TheFamilyRegisters153EntriesInOrderWithFlagOne) {
    const char* const expected =
        "layer_get_id 1,layer_get_id_at_depth 1,layer_get_depth 1,layer_create 2,layer_destroy 1,"
        "layer_destroy_instances 1,layer_add_instance 2,layer_has_instance 2,layer_set_visible 2,layer_get_visible 1,"
        "layer_exists 1,layer_x 2,layer_y 2,layer_get_x 1,layer_get_y 1,layer_hspeed 2,layer_vspeed 2,"
        "layer_get_hspeed 1,layer_get_vspeed 1,layer_script_begin 2,layer_script_end 2,layer_shader 2,"
        "layer_get_script_begin 1,layer_get_script_end 1,layer_get_shader 1,layer_set_target_room 1,"
        "layer_get_target_room 0,layer_reset_target_room 0,layer_get_all 0,layer_get_all_elements 1,layer_get_name 1,"
        "layer_depth 2,layer_get_element_layer 1,layer_get_element_type 1,layer_element_move 2,"
        "layer_force_draw_depth 2,layer_is_draw_depth_forced 0,layer_get_forced_depth 0,layer_background_get_id 1,"
        "layer_background_exists 2,layer_background_create 2,layer_background_destroy 1,layer_background_visible 2,"
        "layer_background_htiled 2,layer_background_vtiled 2,layer_background_xscale 2,layer_background_yscale 2,"
        "layer_background_stretch 2,layer_background_blend 2,layer_background_alpha 2,layer_background_index 2,"
        "layer_background_speed 2,layer_background_sprite 2,layer_background_change 2,layer_background_get_visible 1,"
        "layer_background_get_sprite 1,layer_background_get_htiled 1,layer_background_get_vtiled 1,"
        "layer_background_get_xscale 1,layer_background_get_yscale 1,layer_background_get_stretch 1,"
        "layer_background_get_blend 1,layer_background_get_alpha 1,layer_background_get_index 1,"
        "layer_background_get_speed 1,layer_sprite_get_id 2,layer_sprite_exists 2,layer_sprite_create 4,"
        "layer_sprite_destroy 1,layer_sprite_change 2,layer_sprite_index 2,layer_sprite_speed 2,layer_sprite_xscale 2,"
        "layer_sprite_yscale 2,layer_sprite_angle 2,layer_sprite_blend 2,layer_sprite_alpha 2,layer_sprite_x 2,"
        "layer_sprite_y 2,layer_sprite_get_sprite 1,layer_sprite_get_index 1,layer_sprite_get_speed 1,"
        "layer_sprite_get_xscale 1,layer_sprite_get_yscale 1,layer_sprite_get_angle 1,layer_sprite_get_blend 1,"
        "layer_sprite_get_alpha 1,layer_sprite_get_x 1,layer_sprite_get_y 1,instance_activate_layer 1,"
        "instance_deactivate_layer 1,layer_tilemap_get_id 1,layer_tilemap_exists 2,layer_tilemap_create 6,"
        "layer_tilemap_destroy 1,tilemap_tileset 2,tilemap_x 2,tilemap_y 2,tilemap_set 4,tilemap_set_at_pixel 4,"
        "tilemap_get_tileset 1,tilemap_get_tile_width 1,tilemap_get_tile_height 1,tilemap_get_width 1,"
        "tilemap_get_height 1,tilemap_set_width 1,tilemap_set_height 1,tilemap_get_x 1,tilemap_get_y 1,"
        "tilemap_get 3,tilemap_get_at_pixel 3,tilemap_get_cell_x_at_pixel 3,tilemap_get_cell_y_at_pixel 3,"
        "tilemap_clear 2,draw_tilemap 3,draw_tile 5,tilemap_set_global_mask 1,tilemap_get_global_mask 0,"
        "tilemap_set_mask 2,tilemap_get_mask 1,tilemap_get_frame 1,tile_set_empty 1,tile_set_index 2,"
        "tile_set_flip 2,tile_set_mirror 2,tile_set_rotate 2,tile_get_empty 1,tile_get_index 1,tile_get_flip 1,"
        "tile_get_mirror 1,tile_get_rotate 1,layer_tile_exists 2,layer_tile_create 8,layer_tile_destroy 1,"
        "layer_tile_change 2,layer_tile_xscale 2,layer_tile_yscale 2,layer_tile_blend 2,layer_tile_alpha 2,"
        "layer_tile_x 2,layer_tile_y 2,layer_tile_region 5,layer_tile_visible 2,layer_tile_get_sprite 1,"
        "layer_tile_get_xscale 1,layer_tile_get_yscale 1,layer_tile_get_blend 1,layer_tile_get_alpha 1,"
        "layer_tile_get_x 1,layer_tile_get_y 1,layer_tile_get_region 1,layer_tile_get_visible 1,"
        "layer_instance_get_instance 1,";
    ASSERT_EQ(Function_Count(), 153);
    EXPECT_EQ(builtin::Registrations(1), expected);
    EXPECT_EQ(Function_Entry(52)->function, Function_Entry(53)->function) << "sprite and change are one built-in";
}

// The game family's creation built-in finds the layer by id or, for a text, by name (any case).
TEST_F(LayerBuiltins, InstanceCreateLayerCreatesOnTheLayerByIdOrName) {
    // The game family is registered on top of the layer family so that instance_create_layer can
    // be found.
    Function_Game_Init();
    Object(0, "thing");
    CLayer* l = Layer_Create(g_RunRoom, 25, "Things");
    // The new instance takes its layer and the layer's depth, 25, and keeps the x it was given.
    CInstance* byId = Instance_FindById(static_cast<int>(Call("instance_create_layer", {N(4), N(5), N(l->id), N(0)})));
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->layerId, l->id);
    EXPECT_EQ(byId->depth, 25.0f);
    EXPECT_EQ(byId->x, 4.0f);
    CInstance* byName = Instance_FindById(static_cast<int>(Call("instance_create_layer", {N(1), N(2), S("THINGS"), N(0)})));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->layerId, l->id);
    const int32_t count = g_RunRoom->activeInstances.count;
    // An unknown layer id answers -4, creates no instance and writes the message to the error
    // console.
    EXPECT_EQ(Call("instance_create_layer", {N(0), N(0), N(l->id + 1000), N(0)}), -4);
    EXPECT_EQ(g_RunRoom->activeInstances.count, count);
    EXPECT_NE(Console().find("Specified layer does not exist"), std::string::npos);
}

TEST_F(LayerBuiltins, PresetsDefaultsAndSignsWhenNothingIsFound) {
    struct Case { const char* name; int argc; double want; };
    // Each built-in gets its count of 9999 arguments, which names no layer or element, so the
    // result shows what it answers when nothing is found. In the last two rows a wrong count
    // leaves -1 in place, while a matching count for the same built-ins answers 1.
    const Case cases[] = {
        {"layer_get_depth", 1, -1}, {"layer_get_visible", 1, 0}, {"layer_exists", 1, 0}, {"layer_get_x", 1, 0},
        {"layer_get_script_begin", 1, -1}, {"layer_background_get_visible", 1, 1},
        {"layer_background_get_xscale", 1, 1}, {"layer_background_get_index", 1, -1},
        {"layer_background_get_blend", 1, 0}, {"layer_sprite_get_index", 1, -1}, {"layer_sprite_get_speed", 1, 0},
        {"layer_sprite_get_xscale", 1, 1}, {"layer_tile_get_xscale", 1, 1}, {"layer_tile_get_sprite", 1, -1},
        {"layer_instance_get_instance", 1, -4}, {"layer_background_visible", 2, -1}, {"tilemap_get_width", 1, -1},
        {"layer_has_instance", 2, -1}, {"instance_deactivate_layer", 1, 0},
        // A wrong count keeps the preset.
        {"layer_background_get_visible", 0, -1}, {"layer_tile_get_xscale", 3, -1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> values(static_cast<size_t>(c.argc), N(9999));
        RValue r = RValue_MakeUndefined();
        int id;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        Function_Entry(id)->function(r, nullptr, nullptr, c.argc, values.data());
        EXPECT_EQ(r.val, c.want) << c.name << " with " << c.argc;
        RValue_Free(&r);
    }
    // Blend is read back signed from a background and unsigned from a sprite.
    CLayer* l = Layer_Create(g_RunRoom, 0, "l");
    const double bg = Call("layer_background_create", {N(l->id), N(3)});
    const double sp = Call("layer_sprite_create", {N(l->id), N(1), N(2), N(3)});
    // Both defaults are the same all-ones 32-bit value: -1 read signed from the background and
    // 4294967295 read unsigned from the sprite.
    EXPECT_EQ(Call("layer_background_get_blend", {N(bg)}), -1);
    EXPECT_EQ(Call("layer_sprite_get_blend", {N(sp)}), 4294967295.0);
    EXPECT_EQ(Call("layer_background_visible", {N(sp), N(0)}), -1) << "another kind counts as not found";
    EXPECT_EQ(Call("layer_background_get_visible", {N(bg)}), 1);
    // Asking a sprite element for its instance answers -4, the same as when nothing is found.
    EXPECT_EQ(Call("layer_instance_get_instance", {N(sp)}), -4);
}

TEST_F(LayerBuiltins, WrongCountsShowTheirOwnMessages) {
    struct Case { const char* name; int argc; const char* message; };
    const Case cases[] = {
        {"layer_get_id", 0, "layer_get_id() - wrong number of arguments"},
        {"layer_create", 0, "layer_create() - must have at least 1 argument"},
        {"layer_get_all", 1, "layer_get_all() - doesn't take any arguments"},
        {"layer_depth", 1, "layer_depth() - wrong number of parameters"},
        {"layer_tile_change", 1, "\"layer_tile_change\"() - wrong number of arguments"},
        {"layer_tile_region", 1, "layer_tile_region() - wrong number of arguments"},
        {"layer_tile_exists", 3, "layer_tile_exists() - takes one or two parameters"},
        {"tile_get_flip", 2, "tilemap_tile_get_flip() - wrong number of arguments"},
        {"tile_set_flip", 1, "tile_set_flip() - wrong number of arguments"},
        {"tilemap_set", 1, "tilemap_set() - wrong number of arguments\n"},
        {"tilemap_set_width", 1, "tilemap_set_width() - wrong number of arguments"},
        {"layer_get_name", 0, "layer_get_name() - takes a layer name or ID"},
    };
    // The last error text is cleared before each call, so the text compared comes from that call
    // alone. Each built-in has its own wording, and texts must match exactly, including any
    // newline or quotes.
    for (const Case& c : cases) {
        std::vector<RValue> values(static_cast<size_t>(c.argc), N(1));
        RValue r = RValue_MakeUndefined();
        int id;
        ASSERT_TRUE(Function_Find(c.name, &id));
        Error_SetLastText(nullptr);
        Function_Entry(id)->function(r, nullptr, nullptr, c.argc, values.data());
        EXPECT_STREQ(Error_LastText(), c.message) << c.name;
        RValue_Free(&r);
    }
}

TEST_F(LayerBuiltins, LayersByNameOrIdAtDepthAndTheFourDestroyersTakeAnyKind) {
    const double a = Call("layer_create", {N(0), S("Front")});
    const double b = Call("layer_create", {N(0), S("Back")});
    // A dynamic layer at depth 0 is made as well, and it appears neither at depth 0 nor in
    // get_all.
    Layer_CreateDynamic(g_RunRoom, 0);
    EXPECT_EQ(Call("layer_get_id", {S("fRONT")}), a);
    EXPECT_EQ(Row("layer_get_id_at_depth", {N(0)}), (std::vector<double>{a, b}));
    // No layer at depth 7 gives a one-cell array holding -1, not an empty array.
    EXPECT_EQ(Row("layer_get_id_at_depth", {N(7)}), (std::vector<double>{-1}));
    EXPECT_EQ(Row("layer_get_all", {}), (std::vector<double>{a, b}));

    const double map = Call("layer_tilemap_create", {S("back"), N(0), N(0), N(0), N(2), N(2)});
    // The sprite destroyer also removes a tilemap element, and answers -1.
    EXPECT_EQ(Call("layer_sprite_destroy", {N(map)}), -1);
    EXPECT_EQ(FindLayerElement(g_RunRoom, static_cast<int32_t>(map), nullptr), nullptr) << "a tilemap goes too";

    CLayer* dyn = Layer_CreateDynamic(g_RunRoom, 3);
    const int32_t dynId = dyn->id;
    // A lone tile element on a fresh dynamic layer is added; destroying it through the background
    // destroyer empties that layer.
    const int32_t tile = Layer_AddElement(g_RunRoom, dyn, Layer_NewTileElement(), true);
    Call("layer_background_destroy", {N(tile)});
    EXPECT_EQ(Layer_Find(g_RunRoom, dynId), nullptr) << "the emptied dynamic layer goes";

    const double s1 = Call("layer_sprite_create", {N(a), N(0), N(0), N(0)});
    const double s2 = Call("layer_tile_create", {N(a), N(0), N(0), N(0), N(1), N(2), N(3), N(4)});
    // Elements are listed newest first: the tile made after the sprite comes first.
    EXPECT_EQ(Row("layer_get_all_elements", {N(a)}), (std::vector<double>{s2, s1}));
    EXPECT_EQ(Row("layer_tile_get_region", {N(s2)}), (std::vector<double>{1, 2, 3, 4}));
    // With one argument the sprite's id answers 1, while the two-argument form on layer `a`
    // answers 0.
    EXPECT_EQ(Call("layer_tile_exists", {N(s1)}), 1);
    EXPECT_EQ(Call("layer_tile_exists", {N(a), N(s1)}), 0);
    EXPECT_EQ(Call("layer_get_element_type", {N(s1)}), LAYER_ELEMENT_SPRITE);
    Call("layer_element_move", {N(s1), N(b)});
    EXPECT_EQ(Call("layer_get_element_layer", {N(s1)}), b);

    // A dynamic layer answers an empty name.
    RValue name = builtin::Result("layer_get_name", Args{N(Layer_CreateDynamic(g_RunRoom, 9)->id)});
    EXPECT_STREQ(RValue_GetCString(&name), "");
    RValue_Free(&name);

    // Forcing takes a flag and a depth, and the two getters read them back.
    Call("layer_force_draw_depth", {N(1), N(5)});
    EXPECT_EQ(Call("layer_is_draw_depth_forced", {}), 1);
    EXPECT_EQ(Call("layer_get_forced_depth", {}), 5);
    Call("layer_set_target_room", {N(12345)});
    EXPECT_EQ(Call("layer_get_id", {S("front")}), a) << "a target naming no room acts on the current room";
}

TEST_F(LayerBuiltins, TileWordsAndTheGlobalMask) {
    struct Case { const char* name; Args* args; double want; };
    Args a1{N(0x30000005)}, a2{N(0x30000005), N(7)}, a3{N(0x20000000), N(0.5)}, a4{N(0), N(0.51)},
        a5{N(0x10000000)}, a6{N(-2147483648.0 + 5)}, a7{N(5), N(0x80000)}, a8{N(0x40000000)};
    // Worked words: setting index 7 on 0x30000005 keeps the high bits and gives 0x30000007. Flip
    // treats 0.5 as off and 0.51 as on. Clearing a word with only the sign bit and index 5 leaves
    // just the sign bit, -2147483648. An index of 0x80000 is stored whole.
    const Case cases[] = {
        {"tile_set_index", &a2, 0x30000007}, {"tile_set_flip", &a3, 0}, {"tile_set_flip", &a4, 0x20000000},
        {"tile_get_empty", &a5, 1}, {"tile_set_empty", &a6, -2147483648.0}, {"tile_get_index", &a1, 5},
        {"tile_set_index", &a7, 0x80000}, {"tile_get_rotate", &a8, 1}, {"tile_get_mirror", &a1, 1},
    };
    for (const Case& c : cases) {
        RValue r = builtin::Result(c.name, *c.args);
        EXPECT_EQ(r.val, c.want) << c.name;
        RValue_Free(&r);
    }
    // The global mask starts at 0x7fffffff.
    EXPECT_EQ(Call("tilemap_get_global_mask", {}), 2147483647.0);
    Call("tilemap_set_global_mask", {N(0x0fffffff)});
    LoadTileSet(6);
    // With the mask at 0x0fffffff, the word 0x70000005 draws without a message in a set of 6.
    // Index 6 is outside the set and writes the message.
    Call("draw_tile", {N(0), N(0x70000005), N(0), N(1), N(2)});
    EXPECT_EQ(Console(), "") << "a tile index inside the set is drawn (the drawing is checked with the layer tests)";
    Call("draw_tile", {N(0), N(6), N(0), N(1), N(2)});
    EXPECT_EQ(Console(), "draw_tile() - tile index outside tile set count\n");
}

TEST_F(LayerBuiltins, TilemapCellsCreationSizesAndPixels) {
    LoadTileSet(6);
    CLayer* l = Layer_Create(g_RunRoom, 0, "map");
    // The layer x offset of 20 plus the tilemap x of 100 puts cell column 0 at pixel 120.
    l->xOffset = 20;
    struct Size { int32_t w, h; bool made; };
    // A 0 by 0 map is made. A negative size and one of 0x10000 on each side are refused with a
    // negative id. The 10 by 10 map is made.
    for (const Size& s : {Size{0, 0, true}, Size{-1, 2, false}, Size{0x10000, 0x10000, false}, Size{10, 10, true}}) {
        const double id = Call("layer_tilemap_create", {N(l->id), N(100), N(0), N(0), N(s.w), N(s.h)});
        EXPECT_EQ(id >= 0, s.made) << s.w << " x " << s.h;
    }
    // Elements come newest first, so the last entry is the 0 by 0 map made first.
    const double empty = Row("layer_get_all_elements", {N(l->id)}).back();
    EXPECT_EQ(builtin::Number("tilemap_set", {N(empty), N(1), N(0), N(0)}), 0);
    EXPECT_NE(Console().find("tilemap_set() - tilemap is 0 by 0, not setting anything\n"), std::string::npos);

    // The first entry is the newest element, the 10 by 10 map.
    const double map = Row("layer_get_all_elements", {N(l->id)}).front();
    struct Set { double word; int32_t x, y; bool written; };
    const Set sets[] = {{0x10000005, 0, 0, true}, {6, 1, 0, false}, {1, 10, 0, false}, {0x80000003, 9, 9, true}};
    for (const Set& s : sets) {
        // Words of 2^31 or more are passed as their signed equivalent, so 0x80000003 goes in as
        // -2147483645. Index 6 in a set of 6 and column 10 in a width of 10 are both refused.
        RValue r = builtin::Result("tilemap_set", Args{N(map), N(s.word >= 2147483648.0 ? s.word - 4294967296.0 : s.word),
                                                      N(s.x), N(s.y)});
        EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_BOOL));
        EXPECT_EQ(r.val != 0, s.written) << s.word;
        RValue_Free(&r);
    }
    EXPECT_EQ(Call("tilemap_get", {N(map), N(0), N(0)}), 0x10000005);
    // The same word reads back unsigned as 2147483651, and an out-of-range cell reads -1.
    EXPECT_EQ(Call("tilemap_get", {N(map), N(9), N(9)}), 2147483651.0);
    EXPECT_EQ(Call("tilemap_get", {N(map), N(10), N(0)}), -1);
    Call("tilemap_set_mask", {N(map), N(0x7ff80000)});
    EXPECT_EQ(builtin::Number("tilemap_set", {N(map), N(99), N(2), N(2)}), 1) << "a mask without index bits passes";
    EXPECT_EQ(Call("tilemap_get", {N(map), N(2), N(2)}), 99) << "the stored word is not masked";

    struct Pixel { double x; double cellX; };
    // Cells are 16 pixels wide from pixel 120 (20 + 100). So 135.9 is still column 0, 136 starts
    // column 1, 279.9 is the last column 9, and 119 and 280 fall outside and give -1.
    for (const Pixel& p : {Pixel{120, 0}, Pixel{135.9, 0}, Pixel{136, 1}, Pixel{119, -1}, Pixel{279.9, 9}, Pixel{280, -1}}) {
        EXPECT_EQ(Call("tilemap_get_cell_x_at_pixel", {N(map), N(p.x), N(5)}), p.cellX) << p.x;
    }
    EXPECT_EQ(Call("tilemap_get_at_pixel", {N(map), N(121), N(1)}), 0x10000005);
    EXPECT_EQ(builtin::Number("tilemap_set_at_pixel", {N(map), N(2), N(137), N(1)}), 1);
    EXPECT_EQ(Call("tilemap_get", {N(map), N(1), N(0)}), 2);

    // A width of 0 leaves the map one column wide, and clearing then fills every cell, including
    // (0, 9), with the word.
    Call("tilemap_set_width", {N(map), N(0)});
    EXPECT_EQ(Call("tilemap_get_width", {N(map)}), 1);
    Call("tilemap_clear", {N(map), N(0x30000001)});
    EXPECT_EQ(Call("tilemap_get", {N(map), N(0), N(9)}), 0x30000001);

    // The tile blend exchanges bytes 0 and 2 both ways.
    const double tile = Call("layer_tile_create", {N(l->id), N(0), N(0), N(0), N(0), N(0), N(8), N(8)});
    // 255.9 is cut to 255, 0x0000ff, and stored with bytes 0 and 2 exchanged as 16711680,
    // 0xff0000. The getter exchanges them back to 255.
    Call("layer_tile_blend", {N(tile), N(255.9)});
    EXPECT_EQ(static_cast<CLayerTileElement*>(FindLayerElement(g_RunRoom, static_cast<int32_t>(tile), nullptr))->blend,
              16711680);
    EXPECT_EQ(Call("layer_tile_get_blend", {N(tile)}), 255);
}

TEST_F(LayerBuiltins, InstancesOnLayersThroughTheBuiltIns) {
    CObject* parent = Object(0, "parent");
    // Both instances are of the child object, so passing the parent's index 0 to
    // layer_has_instance still matches.
    Object(1, "child", parent);
    CInstance* p = Make(100001, 1);
    CInstance* q = Make(100002, 1);
    CLayer* l = Layer_Create(g_RunRoom, 10, "l");
    Call("layer_add_instance", {N(l->id), N(100001)});
    Call("layer_add_instance", {S("l"), N(100002)});
    EXPECT_TRUE(p->onLayer);
    EXPECT_EQ(p->depth, 10.0f);
    EXPECT_EQ(Call("layer_has_instance", {N(l->id), N(0)}), 1) << "an ancestor matches";
    // An object index with no instance on the layer answers -1.
    EXPECT_EQ(Call("layer_has_instance", {N(l->id), N(5)}), -1);
    EXPECT_EQ(Call("layer_has_instance", {N(l->id), N(100002)}), 1);

    // The activation list is emptied first, so the count checked below comes from these two calls
    // alone.
    if (ActivationList) ActivationList->count = 0;
    Call("instance_deactivate_layer", {N(l->id)});
    EXPECT_TRUE(p->deactivated && q->deactivated);
    Call("instance_activate_layer", {N(l->id)});
    EXPECT_FALSE(p->deactivated || q->deactivated);
    ASSERT_NE(ActivationList, nullptr);
    EXPECT_EQ(ActivationList->count, 4) << "each instance is entered twice";
    ActivationList->count = 0;

    // Changing the layer's depth moves both instances to -5 and enters each of them once in the
    // depth-change list.
    Call("layer_depth", {N(l->id), N(-5)});
    EXPECT_EQ(p->depth, -5.0f);
    EXPECT_EQ(DepthChangeList->count, 2);
    DepthChangeList->count = 0;

    // Without a room of that index the target is the current room.
    g_Layers.targetRoom = 3;
    EXPECT_EQ(Layer_GetTargetRoom(), g_RunRoom);
    g_Layers.targetRoom = -1;
}

TEST_F(LayerBuiltins, TheLayerAndDepthVariablesMoveTheInstance) {
    Variable_BuiltIn_Init();
    Object(0, "o");
    CInstance* p = Make(100001, 0);
    CLayer* l = Layer_Create(g_RunRoom, 10, "l");
    // Setting the layer variable puts the instance on the layer and gives it the layer's depth,
    // 10.
    vartest::Set(p, "layer", l->id);
    EXPECT_TRUE(p->onLayer);
    EXPECT_EQ(vartest::Num(p, "layer"), l->id);
    EXPECT_EQ(p->depth, 10.0f);
    // Setting depth moves the instance onto a dynamic layer at depth 33 and leaves layer `l` with
    // no elements.
    vartest::Set(p, "depth", 33);
    CLayer* moved = Layer_Find(g_RunRoom, p->layerId);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->dynamic);
    EXPECT_EQ(moved->depth, 33);
    EXPECT_EQ(l->elements.count, 0);
    const int32_t movedId = moved->id;
    // An unknown id takes the instance off its layer but is still read back, and the dynamic layer
    // it leaves empty is removed.
    vartest::Set(p, "layer", 999);
    EXPECT_FALSE(p->onLayer);
    EXPECT_EQ(vartest::Num(p, "layer"), 999) << "an unknown layer is kept as the id";
    EXPECT_EQ(Layer_Find(g_RunRoom, movedId), nullptr) << "the emptied dynamic layer went";
    Variable_BuiltIn_FreeAll();
}

}  // namespace

}  // namespace ZK_UNITY_ID
