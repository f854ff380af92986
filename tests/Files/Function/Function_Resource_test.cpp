// The resource built-ins as scripts call them: what each reports and answers when its resource is
// missing, the two asset lookups and their different orders, parent changes on object definitions,
// and room resources changing only the next build of a room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Files/Graphics_API/GpuRig.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/MemoryManager.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Code/Code_Array.h"
#include "Services/Console.h"
#include "BuiltinCall.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Constant.h"
#include "Files/Code/BlockBuilder.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_Shader.h"
#include "Function/Function_Families.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Main.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace ZK_UNITY_ID {

using namespace builtin;

namespace {

// Each test starts headless with an empty function table, only the resource built-ins, every
// resource registry and constants initialised, and no error text; TearDown frees everything in
// about the same order.
class ResourceBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        RunWide_Init();
        g_OptHeadless = true;
        Function_FreeAll();
        Function_Resource_Init();
        Sprite_Init();
        Background_Init();
        Font_Init();
        TimeLine_Init();
        Object_Init();
        Room_Init();
        Path_Init();
        Code_Constant_Init();
        // Clearing the error text here means TakeError sees only the reports the test's own calls
        // make.
        Error_SetLastText("");
    }
    void TearDown() override {
        Code_Constant_Free();
        Sprite_Free();
        Background_Free();
        Font_Free();
        TimeLine_Free();
        Object_Free();
        Room_Free();
        Path_Free();
        Function_FreeAll();
        RunWide_Release();
    }
    // The table's entry by name (script_execute also has a call id of its own).
    static const FunctionEntry* Entry(const char* name) {
        for (int i = 0; i < Function_Count(); ++i)
            if (std::strcmp(Function_Entry(i)->name, name) == 0) return Function_Entry(i);
        return nullptr;
    }
    // Reading clears the text, so each check sees only the reports made since the last one.
    static std::string TakeError() {
        std::string text = Error_LastText() ? Error_LastText() : "";
        Error_SetLastText("");
        return text;
    }
};

// Every call gets its argument count of reals set to 5, an index no registry holds, since each
// registry starts empty; report is a text the error must contain, and NaN means the result must
// stay undefined.
TEST_F(ResourceBuiltins, MissingResourcesReportAndAnswerAsEachBuiltInSays) {
    struct Case {
        const char* call;
        int argc;
        const char* report;  // "" for none
        double result;       // NaN: the result stays unset
    } cases[] = {
        {"sprite_get_transparent", 1, "", -1},
        {"sprite_get_number", 1, "", -1},
        {"sprite_exists", 1, "", 0},
        {"sprite_delete", 1, "", -1},
        {"sprite_duplicate", 1, "", -1},
        {"sprite_replace", 7, "", -1},
        {"sprite_assign", 2, "Cannot assign to or from non-existing sprite", NAN},
        {"sprite_merge", 2, "Cannot merge to or from non-existing sprite", NAN},
        {"background_get_width", 1, "", -1},
        {"background_replace", 4, "Trying to replace non-existing background.", 0},
        {"background_replace_alpha", 4, "Trying to replace non-existing background.", 0},
        {"background_delete", 1, "Trying to delete non-existing background.", 0},
        {"background_duplicate", 1, "Trying to duplicate non-existing background.", -1},
        {"background_assign", 2, "Error assigning a background.", NAN},
        {"background_save", 2, "Trying to save non-existing background bitmap.", NAN},
        {"font_add_sprite", 4, "Trying to create font from non-existing sprite.", -1},
        {"font_add_sprite_ext", 4, "Trying to create font from non-existing sprite.", -1},
        {"font_replace_sprite", 5, "Trying to replace font from non-existing sprite.", 0},
        {"font_delete", 1, "Trying to delete non-existing font.", 0},
        {"font_get_first", 1, "", -1},
        {"font_get_size", 1, "", 0},
        {"timeline_delete", 1, "Trying to delete non-existing timeline.", 0},
        {"timeline_size", 1, "", -1},
        {"timeline_max_moment", 1, "", -1},
        {"script_execute", 1, "Trying to execute non-existing script.", NAN},
        {"object_delete", 1, "Trying to delete non-existing object.", 0},
        {"object_get_solid", 1, "", 0},
        {"object_get_sprite", 1, "", -1},
        {"path_exists", 1, "", 0},
        {"path_get_length", 1, "", -1},
        {"path_get_time", 2, "", -1},
        {"path_get_closed", 1, "", 0},
        {"path_get_point_speed", 2, "", -1},
        {"path_get_x", 2, "", -1},
        {"path_duplicate", 1, "Trying to duplicate non-existing path.", 0},
        {"path_assign", 2, "Error assigning a path.", NAN},
        {"path_append", 2, "Appending a non-existing path.", NAN},  // both missing: the source's report is last
        {"path_delete", 1, "Trying to delete non-existing path.", 0},
        {"path_set_kind", 2, "", NAN},
        {"path_add_point", 4, "", NAN},
        {"room_duplicate", 1, "", -1},
        {"room_assign", 2, "Error assigning a room.", NAN},
        {"room_instance_add", 4, "", -1},
        {"room_tile_add", 9, "Background does not exist.", -1},
        {"asset_get_index", 1, "", -1},
        {"asset_get_type", 1, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::vector<RValue> values(static_cast<size_t>(c.argc), RValue_MakeReal(5));
        // The asset lookups take a name, so their first argument is replaced by one that no asset
        // or constant carries.
        if (std::strncmp(c.call, "asset_", 6) == 0) RValue_SetString(&values[0], "no_such_asset");
        RValue r = RValue_MakeUndefined();
        const FunctionEntry* entry = Entry(c.call);
        ASSERT_NE(entry, nullptr);
        // The entry is called through its function pointer with no self or other instance.
        entry->function(r, nullptr, nullptr, c.argc, values.data());
        for (RValue& v : values) RValue_Free(&v);
        const std::string error = TakeError();
        // An empty report means the call must leave no error text at all.
        if (*c.report == '\0')
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.report), std::string::npos) << error;
        if (std::isnan(c.result))
            EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
        else
            EXPECT_EQ(RValue_Kind(&r) == VALUE_REAL ? r.val : NAN, c.result);
        RValue_Free(&r);
    }
    // Name queries on a missing index answer the text "<undefined>".
    EXPECT_EQ(Text("sprite_get_name", {N(3)}), "<undefined>");
    EXPECT_EQ(Text("object_get_name", {N(3)}), "<undefined>");
    EXPECT_EQ(Text("path_get_name", {N(3)}), "<undefined>");
}

TEST_F(ResourceBuiltins, AssetLookupsAskTheRegistriesInTheirOwnOrders) {
    ASSERT_EQ(Sprite_CreateEmpty(), 0);
    ASSERT_EQ(Sprite_CreateEmpty(), 1);
    ASSERT_EQ(Object_Add(), 0);
    ASSERT_EQ(Object_Add(), 1);
    ASSERT_EQ(Object_Add(), 2);
    // A name that is both a sprite (1) and an object (2).
    Object_SetName(Object_Lookup(2), "__newsprite1");
    ASSERT_EQ(TimeLine_Add(), 0);
    Code_Constant_DefineMacro("max_lives", "9");
    // asset_get_index answers 1, sprite 1's index, not object 2; asset_get_type answers a
    // different code for the shared name than for __newsprite0, which only sprite 0 carries, so
    // the type lookup meets the object first.
    EXPECT_EQ(Number("asset_get_index", {S("__newsprite1")}), 1);
    EXPECT_EQ(Number("asset_get_type", {S("__newsprite1")}), 0);
    EXPECT_EQ(Number("asset_get_type", {S("__newsprite0")}), 1);
    EXPECT_EQ(Number("asset_get_type", {S("__newtimeline0")}), 8);
    // A macro's name looks up to its value 9 as an index, but asset_get_type does not count it as
    // an asset and answers -1.
    EXPECT_EQ(Number("asset_get_index", {S("max_lives")}), 9);
    EXPECT_EQ(Number("asset_get_type", {S("max_lives")}), -1);
    // Built-in constants are found by the index lookup as well.
    EXPECT_EQ(Number("asset_get_index", {S("c_red")}), 255);

    // Shaders come after every other registry and shadow only constants.
    GR_Shader_Init();
    // The empty shader takes id 0, so sh_glow becomes shader 1 and the shader named max_lives
    // becomes shader 2.
    Shader_AddEmpty();
    Shader glow;
    glow.name = "sh_glow";
    ASSERT_EQ(Shader_Add(std::move(glow))->id, 1);
    Shader shadow;
    shadow.name = "max_lives";
    Shader_Add(std::move(shadow));
    Shader late;
    late.name = "__newtimeline0";
    Shader_Add(std::move(late));
    EXPECT_EQ(Number("asset_get_index", {S("sh_glow")}), 1);
    EXPECT_EQ(Number("asset_get_type", {S("sh_glow")}), 10);
    EXPECT_EQ(Number("asset_get_index", {S("max_lives")}), 2) << "a shader shadows a constant";
    EXPECT_EQ(Number("asset_get_type", {S("max_lives")}), 10);
    EXPECT_EQ(Number("asset_get_index", {S("__newtimeline0")}), 0) << "the time line is asked first";
    EXPECT_EQ(Number("asset_get_type", {S("__newtimeline0")}), 8);
    EXPECT_EQ(Number("asset_get_type", {S("SH_GLOW")}), -1) << "names match case and all";
    // The shader registry was set up by this test alone, so it is released here.
    GR_Shader_Release();
}

// What the script run by script_execute saw: its argument count, argument_count and its arguments.
std::vector<double> g_scriptSaw;

// Records the argument count handed on, the argument_count then current and each argument value;
// it answers argc times 100, so the result shows it came from this script.
RValue& RecordArguments(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    g_scriptSaw = {double(argc), double(Code_CurrentArgs().count)};
    for (int i = 0; i < argc; ++i) g_scriptSaw.push_back(args[i]->val);
    result = RValue_MakeReal(argc * 100);
    return result;
}
// Script 0 is pointed at this entry below, so script_execute runs RecordArguments.
const CompiledFunction kRecordArguments{"qvl_Script_scr_record", CompiledFunction::FromScript(RecordArguments)};

TEST_F(ResourceBuiltins, ScriptExecuteHandsOnAtMostFifteenArgumentsAndRestoresTheCallers) {
    // Builds a one-script chunk: the name scr_record, a record holding the name's offset and a
    // zero word, then a count of 1 and the record's offset; Script_Load reads from the count up to
    // the builder's end.
    BlockBuilder b;
    const uint32_t name = b.String("scr_record");
    const uint32_t entry = b.U32(name);
    b.U32(0);
    const uint32_t chunk = b.U32(1);
    b.U32(entry);
    ASSERT_TRUE(Script_Load(b.View(), chunk, b.Here() - chunk));
    Script_Find(0)->m_pCompiled = &kRecordArguments;

    // The caller's own arguments, 7 and 8, are made current so the test can check they come back
    // after each call.
    RValue outer[2] = {N(7), N(8)};
    Code_SetCurrentArgs(outer, 2);
    struct Case {
        int argc;
        int handed;
    } cases[] = {{20, 15}, {16, 15}, {15, 14}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argc);
        std::vector<RValue> values;
        // Argument 0 is the script index; the values 1, 2, … follow it.
        values.push_back(N(0));   // the script
        for (int i = 1; i < c.argc; ++i) values.push_back(N(i));
        RValue r = RValue_MakeUndefined();
        g_scriptSaw.clear();
        Entry("script_execute")->function(r, nullptr, nullptr, c.argc, values.data());
        // The script must see the same number as its argc and as argument_count, followed by the
        // values 1 through handed.
        std::vector<double> expected = {double(c.handed), double(c.handed)};
        for (int i = 1; i <= c.handed; ++i) expected.push_back(i);
        EXPECT_EQ(g_scriptSaw, expected);
        EXPECT_EQ(RValue_Kind(&r) == VALUE_REAL ? r.val : NAN, c.handed * 100);
        // After each call the current arguments point at the caller's array again, with its count
        // of 2.
        EXPECT_EQ(Code_CurrentArgs().values, outer);
        EXPECT_EQ(Code_CurrentArgs().count, 2) << "the caller's argument_count is back";
        EXPECT_EQ(TakeError(), "");
        RValue_Free(&r);
    }
    // outer lives on this test's stack, so the current arguments are cleared before it goes away.
    Code_SetCurrentArgs(nullptr, 0);
}

TEST_F(ResourceBuiltins, ParentChangesKeepTheRelationAcyclicAndMinusOneClearsIt) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Object_Add(), i);
    // A parent index of -100 is reported as it stands, not turned into -1.
    Object_Lookup(1)->parentIndex = -100;  // a data-file object without a parent
    EXPECT_EQ(Number("object_get_parent", {N(1)}), -100);
    Number("object_set_parent", {N(1), N(0)});
    EXPECT_EQ(Number("object_get_parent", {N(1)}), 0);
    // An object is an ancestor of its child but not of itself.
    EXPECT_EQ(Number("object_is_ancestor", {N(1), N(0)}), 1);
    EXPECT_EQ(Number("object_is_ancestor", {N(1), N(1)}), 0);
    Number("object_set_parent", {N(2), N(1)});
    // Ancestry is followed through the chain: 2's parent is 1, whose parent is 0.
    EXPECT_EQ(Number("object_is_ancestor", {N(2), N(0)}), 1);
    // Making 0 a child of its own grandchild is refused.
    Number("object_set_parent", {N(0), N(2)});
    EXPECT_NE(TakeError().find("Creating a cycle in the parent relation."), std::string::npos);
    EXPECT_EQ(Number("object_get_parent", {N(0)}), -1);
    // A parent index that no object holds is reported and not stored.
    Number("object_set_parent", {N(0), N(9)});
    EXPECT_NE(TakeError().find("Setting a non-existing parent."), std::string::npos);
    Number("object_set_parent", {N(2), N(2)});
    EXPECT_EQ(TakeError(), "");
    // -1 clears the parent record too: nothing is inherited any more.
    Number("object_set_parent", {N(1), N(-1)});
    EXPECT_EQ(Number("object_get_parent", {N(1)}), -1);
    // Besides the index, the parent pointer is cleared to nullptr.
    EXPECT_EQ(Object_Lookup(1)->parent, nullptr);
    // With 1's parent gone, the chain from 2 no longer reaches 0.
    EXPECT_EQ(Number("object_is_ancestor", {N(2), N(0)}), 0);
}

TEST_F(ResourceBuiltins, RoomSettersChangeTheResourceOnly) {
    ASSERT_EQ(Number("room_add", {}), 0);
    Number("room_set_width", {N(0), N(1234)});
    Number("room_set_height", {N(0), N(567)});
    Number("room_set_caption", {N(0), S("Caves")});
    EXPECT_EQ(Room_Find(0)->width, 1234);
    EXPECT_EQ(Room_Find(0)->height, 567);
    EXPECT_STREQ(Room_Find(0)->caption, "Caves");
    // Background numbers 8 and -1 are outside the room's list, so neither call makes any
    // background visible.
    Number("room_set_background", {N(0), N(8), N(1), N(0), N(0), N(3), N(4), N(1), N(1), N(0), N(0), N(1)});
    Number("room_set_background", {N(0), N(-1), N(1), N(0), N(0), N(3), N(4), N(1), N(1), N(0), N(0), N(1)});
    for (const RoomBackground& b : Room_Find(0)->backgrounds) EXPECT_FALSE(b.visible);
    // Background 0 has to exist before tiles can use it.
    ASSERT_EQ(Background_CreateEmpty(), 0);
    // A tile's alpha goes into the top byte of its colour word: 2 is held to fully opaque, 0.5 ×
    // 255 = 127.5 gives 0x7F, and -1 is held to 0.
    struct Case { double alpha; uint32_t blend; } tiles[] = {{2, 0xFFFFFFFFu}, {0.5, 0x7FFFFFFFu}, {-1, 0x00FFFFFFu}};
    for (const Case& t : tiles) {
        const double id = Number("room_tile_add_ext", {N(0), N(0), N(0), N(0), N(8), N(8), N(0), N(0), N(0), N(1), N(1), N(t.alpha)});
        EXPECT_GT(id, 0);
        // The last tile record is the one just added.
        const RoomTileDef def = RoomTileDef_Read(Room_Find(0)->tileDefinitions->records.back());
        EXPECT_EQ(def.colour, t.blend) << t.alpha;
    }
    // Instance positions are stored truncated toward zero: 10.7 gives 10 and -3.2 gives -3.
    const double instance = Number("room_instance_add", {N(0), N(10.7), N(-3.2), N(0)});
    EXPECT_GT(instance, 0);
    const RoomInstanceDef def = RoomInstanceDef_Read(Room_Find(0)->instanceDefinitions->records.back());
    EXPECT_EQ(def.x, 10);
    EXPECT_EQ(def.y, -3);
    Number("room_instance_clear", {N(0)});
    EXPECT_EQ(Room_Find(0)->instanceDefinitions->records.size(), 1u);
    // A duplicate copies the resource as it is now.
    EXPECT_EQ(Number("room_duplicate", {N(0)}), 1);
    EXPECT_EQ(Room_Find(1)->width, 1234);
    // The duplicate takes index 1 and the default name that goes with it.
    EXPECT_EQ(Text("room_get_name", {N(1)}), "__newroom1");
}

// In layer mode a room's views are set and read by their ports and cameras only.
TEST_F(ResourceBuiltins, ViewportsOfARoomResourceAreSetAndReadBack) {
    // The built-ins read layer mode when they register, so the table is rebuilt with the flag on
    // and the flag is turned off again before the calls.
    g_General.layerMode = true;
    Function_FreeAll();
    Function_Resource_Init();
    g_General.layerMode = false;
    ASSERT_EQ(Number("room_add", {}), 0);
    Number("room_set_viewport", {N(0), N(3), N(1), N(10), N(20), N(320), N(240)});
    Number("room_set_camera", {N(0), N(3), N(7)});
    // Reads the returned array from cell 0 until a cell is missing; a cell that is not a real
    // becomes NaN, and a result that is not an array gives an empty list.
    auto viewport = [](double room, double view) {
        Args args{N(room), N(view)};
        RValue r = Result("room_get_viewport", args);
        std::vector<double> out;
        for (int32_t i = 0; RValue_Kind(&r) == VALUE_ARRAY; ++i) {
            const RValue* cell = RValue_ArrayCell(&r, ArrayIndex_Pack(0, i));
            if (cell == nullptr) break;
            out.push_back(RValue_Kind(cell) == VALUE_REAL ? cell->val : NAN);
        }
        RValue_Free(&r);
        return out;
    };
    // A view index out of range or a missing room still answers five zeros rather than nothing.
    const std::vector<double> none = {0, 0, 0, 0, 0};
    // The first cell is the visible flag, then the port's x, y, width and height.
    EXPECT_EQ(viewport(0, 3), (std::vector<double>{1, 10, 20, 320, 240}));
    // View 2 was never set: it reads as not visible, with the port it already had.
    const RoomView& untouched = Room_Find(0)->views[2];
    EXPECT_EQ(viewport(0, 2), (std::vector<double>{0, double(untouched.xport), double(untouched.yport),
                                                   double(untouched.wport), double(untouched.hport)}));
    EXPECT_EQ(viewport(0, 8), none);
    EXPECT_EQ(viewport(0, -1), none);
    EXPECT_EQ(viewport(5, 3), none);
    EXPECT_EQ(Number("room_get_camera", {N(0), N(3)}), 7);
    // Setting a port keeps the view rectangle and the camera.
    Room_Find(0)->views[3].wview = 64;
    Number("room_set_viewport", {N(0), N(3), N(0), N(1), N(2), N(3), N(4)});
    EXPECT_EQ(viewport(0, 3), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Room_Find(0)->views[3].wview, 64);
    EXPECT_EQ(Number("room_get_camera", {N(0), N(3)}), 7);
    // In layer mode room_set_view is not registered at all.
    EXPECT_EQ(Entry("room_set_view"), nullptr);
}

TEST_F(ResourceBuiltins, SpriteQueriesAndChangesWorkOnTheRecord) {
    auto* s = new CSprite();
    std::vector<uint32_t> px(8 * 4, 0xFFFFFFFFu);
    // An 8 by 4 pixel strip cut into 2 frames gives frames 4 pixels wide.
    ASSERT_TRUE(s->CreateFromPixels(px.data(), 8, 4, 2, false, false, false, 1, 2, true));
    ASSERT_EQ(Sprite_AddRecord(s), 0);
    EXPECT_EQ(Number("sprite_get_number", {N(0)}), 2);
    EXPECT_EQ(Number("sprite_get_width", {N(0)}), 4);
    Number("sprite_set_offset", {N(0), N(3), N(1)});
    EXPECT_EQ(Number("sprite_get_xoffset", {N(0)}), 3);
    EXPECT_EQ(Number("sprite_get_yoffset", {N(0)}), 1);
    Number("sprite_set_precise", {N(0), N(1)});
    EXPECT_EQ(Number("sprite_get_precise", {N(0)}), 1);
    Number("sprite_set_precise", {N(0), N(0)});
    EXPECT_EQ(Number("sprite_get_precise", {N(0)}), 0);
    // sprite_add_sprite answers -1 here and adds nothing.
    EXPECT_EQ(Number("sprite_add_sprite", {N(0)}), -1);
    EXPECT_EQ(Number("sprite_get_tpe", {N(0), N(0)}), 0);
    // A duplicate is named and its frames are its own.
    EXPECT_EQ(Number("sprite_duplicate", {N(0)}), 1);
    EXPECT_EQ(Text("sprite_get_name", {N(1)}), "__newsprite1");
    // Deleting the duplicate answers 1, and index 1 no longer exists afterwards.
    EXPECT_EQ(Number("sprite_delete", {N(1)}), 1);
    EXPECT_EQ(Number("sprite_exists", {N(1)}), 0);
    EXPECT_EQ(Number("sprite_exists", {N(-1)}), 0);
}

}  // namespace

namespace {

TEST_F(ResourceBuiltins, PrefetchAndFlushAnswerPerResourceAndStopAtAVectorSprite) {
    // Console output is routed to a capture for the test and the previous console is put back at
    // the end.
    TErrStreamConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    ASSERT_EQ(Sprite_CreateEmpty(), 0);
    ASSERT_EQ(Sprite_CreateEmpty(), 1);
    // Sprite 1 is made a vector sprite, which prefetch and flush do not support.
    Sprite_Find(1)->kind = SPRITE_KIND_VECTOR;
    ASSERT_EQ(Sprite_CreateEmpty(), 2);
    ASSERT_EQ(Background_CreateEmpty(), 0);
    // [0, "x", 9, 1, 2]: a text is skipped, a missing sprite too, the vector sprite ends the call.
    RValue list = RValue_MakeUndefined();
    RValue entries[] = {N(0), S("x"), N(9), N(1), N(2)};
    for (int i = 0; i < 5; ++i) RValue_SetArrayElement(&list, &entries[i], ArrayIndex_Pack(0, i));
    // The array has been filled, so the string value used for "x" is freed here.
    RValue_Free(&entries[1]);
    RValue backgrounds = RValue_MakeUndefined();
    const RValue b0 = N(0), b7 = N(7);
    RValue_SetArrayElement(&backgrounds, &b0, ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(&backgrounds, &b7, ArrayIndex_Pack(0, 1));
    struct Case { const char* call; RValue arg; double result; const char* line; } cases[] = {
        {"sprite_prefetch", N(9), 0, "sprite_prefetch: Sprite id 9 not found\n"},
        {"sprite_flush", N(1), -1, "sprite_flush: not supported for vector sprites (sprite id 1)\n"},
        {"sprite_prefetch", N(0), 0, ""},
        {"sprite_prefetch_multi", list, -1,
         "sprite_prefetch_multi: array entry 1 has wrong type\nsprite_prefetch_multi: Sprite id 9 not found\n"
         "sprite_prefetch_multi: not supported for vector sprites (sprite id 1)\n"},
        {"sprite_flush_multi", N(3), -1, "sprite_flush_multi: parameter should be array of sprite indices\n"},
        {"background_flush", N(4), 0, "background_flush: Background id 4 not found\n"},
        {"background_prefetch_multi", backgrounds, 0, "background_prefetch_multi: Background id 7 not found\n"},
    };
    // seen marks how much console text earlier cases wrote, so each case checks only its own
    // lines.
    size_t seen = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.call);
        RValue r = RValue_MakeUndefined();
        Entry(c.call)->function(r, nullptr, nullptr, 1, &c.arg);
        // r.val is compared whatever kind r ends up with.
        EXPECT_EQ(r.val, c.result);
        const std::string text = console.Text();
        EXPECT_EQ(text.substr(seen), c.line);
        seen = text.size();
    }
    // The two arrays were built by this test and are freed by it before the console goes back.
    RValue_Free(&list);
    RValue_Free(&backgrounds);
    dbg_csol = saved;
}

}  // namespace

namespace {

TEST_F(ResourceBuiltins, ANewOffsetMarksTheBoxesOfInstancesShowingTheSpriteOnly) {
    ASSERT_EQ(Sprite_CreateEmpty(), 0);
    ASSERT_EQ(Object_Add(), 0);
    auto* room = new CRoom();
    // sprite_set_offset works on the instances of g_RunRoom, so a fresh room is made current and
    // the old one put back afterwards.
    CRoom* saved = g_RunRoom;
    g_RunRoom = room;
    CInstance* shows = Room_CreateInstance(room, 0, 0, 0);
    CInstance* masks = Room_CreateInstance(room, 0, 0, 0);
    ASSERT_NE(shows, nullptr);
    ASSERT_NE(masks, nullptr);
    // One instance shows sprite 0; the other shows no sprite and only uses sprite 0 as its mask.
    shows->sprite_index = 0;
    masks->sprite_index = -1;
    masks->mask_index = 0;
    // Both flags start clear, so any flag set below comes from the offset change.
    shows->bboxDirty = masks->bboxDirty = false;
    Number("sprite_set_offset", {N(0), N(2), N(2)});
    // A new offset marks only the instance that shows the sprite; using it as a mask is not
    // enough.
    EXPECT_TRUE(shows->bboxDirty);
    EXPECT_FALSE(masks->bboxDirty);
    g_RunRoom = saved;
    Room_Destroy(room);
}

}  // namespace

namespace {

// A path 0 of three points (0,0) (10,0) (10,20) at speeds 100, 50, 100; straight and open.
class PathBuiltins : public ResourceBuiltins {
protected:
    void SetUp() override {
        ResourceBuiltins::SetUp();
        MakePath();
    }
    // Empties the registry and makes path 0 afresh.
    static void MakePath() {
        // Path_Init empties the registry, so the new path is always index 0 and MakePath can run
        // again between cases.
        Path_Init();
        ASSERT_EQ(Number("path_add", {}), 0);
        // A path from path_add starts closed (the add test reads 1 from a new path), so the
        // fixture opens it.
        Number("path_set_closed", {N(0), N(0)});
        Number("path_add_point", {N(0), N(0), N(0), N(100)});
        Number("path_add_point", {N(0), N(10), N(0), N(50)});
        Number("path_add_point", {N(0), N(10), N(20), N(100)});
    }
    // Reads each point back through the built-ins, not from the record.
    static std::vector<PathPoint> Points(int path) {
        std::vector<PathPoint> out;
        const int n = static_cast<int>(Number("path_get_number", {N(path)}));
        for (int i = 0; i < n; ++i)
            out.push_back({static_cast<float>(Number("path_get_point_x", {N(path), N(i)})),
                           static_cast<float>(Number("path_get_point_y", {N(path), N(i)})),
                           static_cast<float>(Number("path_get_point_speed", {N(path), N(i)}))});
        return out;
    }
    static std::string Describe(const std::vector<PathPoint>& points) {
        std::string s;
        for (const PathPoint& p : points) {
            char buf[64];
            // %g prints whole floats without decimals, which the expected strings rely on.
            std::snprintf(buf, sizeof buf, "(%g,%g,%g)", p.x, p.y, p.speed);
            s += buf;
        }
        return s;
    }
};

TEST_F(PathBuiltins, QueriesReadThePathAndItsPointsAndPositions) {
    EXPECT_EQ(Number("path_exists", {N(0)}), 1);
    EXPECT_EQ(Text("path_get_name", {N(0)}), "__newpath0");
    EXPECT_EQ(Text("path_name", {N(0)}), "__newpath0");
    EXPECT_EQ(Number("path_get_number", {N(0)}), 3);
    EXPECT_EQ(Number("path_get_length", {N(0)}), 30);
    EXPECT_EQ(Number("path_get_kind", {N(0)}), 0);
    EXPECT_EQ(Number("path_get_closed", {N(0)}), 0);
    // Precision 4 is the value a new path gets, since the fixture never sets it.
    EXPECT_EQ(Number("path_get_precision", {N(0)}), 4);
    const double time = Number("path_get_time", {N(0), N(1)});
    EXPECT_GT(time, 0);
    // Time is proportional: half the position gives half the time of the whole path.
    EXPECT_DOUBLE_EQ(Number("path_get_time", {N(0), N(0.5)}), time * 0.5);
    // A third of the way is the corner; halfway is a quarter down the second leg.
    EXPECT_NEAR(Number("path_get_x", {N(0), N(1.0 / 3)}), 10, 1e-4);
    EXPECT_NEAR(Number("path_get_y", {N(0), N(0.5)}), 5, 1e-4);
    // A sixth is 5 along the first leg, halfway from speed 100 to 50, which gives 75.
    EXPECT_NEAR(Number("path_get_speed", {N(0), N(1.0 / 6)}), 75, 1e-3);
    EXPECT_EQ(Describe(Points(0)), "(0,0,100)(10,0,50)(10,20,100)");
    // Past either end: the fixed point the path gives for an index it does not hold.
    for (int n : {-1, 3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Number("path_get_point_x", {N(0), N(n)}), 0);
        EXPECT_EQ(Number("path_get_point_y", {N(0), N(n)}), 0);
        // Out of range, x and y read 0 and the speed matches whatever Path_GetPoint gives for that
        // index.
        EXPECT_EQ(Number("path_get_point_speed", {N(0), N(n)}), Path_GetPoint(Path_Find(0), n).speed);
    }
}

// Each case copies path 0 to index 1, runs the call on the copy, checks its points and length,
// checks that path 0 did not change, then rebuilds; a length of -1 skips the length check.
TEST_F(PathBuiltins, EditsAndTransformsChangeThePointsAndTheDerivedLength) {
    struct Case {
        const char* call;
        std::vector<double> rest;   // the arguments after the path index
        const char* points;
        double length;
    } cases[] = {
        {"path_insert_point", {1, 5, 5, 20}, "(0,0,100)(5,5,20)(10,0,50)(10,20,100)", -1},
        {"path_insert_point", {3, 1, 1, 1}, "(0,0,100)(10,0,50)(10,20,100)(1,1,1)", -1},
        {"path_insert_point", {4, 1, 1, 1}, "(0,0,100)(10,0,50)(10,20,100)", 30},
        {"path_change_point", {2, 10, 30, 7}, "(0,0,100)(10,0,50)(10,30,7)", 40},
        {"path_change_point", {3, 1, 1, 1}, "(0,0,100)(10,0,50)(10,20,100)", 30},
        {"path_delete_point", {0}, "(10,0,50)(10,20,100)", 20},
        {"path_delete_point", {-1}, "(0,0,100)(10,0,50)(10,20,100)", 30},
        {"path_clear_points", {}, "", 0},
        {"path_reverse", {}, "(10,20,100)(10,0,50)(0,0,100)", 30},
        {"path_mirror", {}, "(10,0,100)(0,0,50)(0,20,100)", 30},
        {"path_flip", {}, "(0,20,100)(10,20,50)(10,0,100)", 30},
        {"path_rotate", {180}, "(10,20,100)(0,20,50)(0,0,100)", 30},
        {"path_rescale", {2, 0.5}, "(-5,5,100)(15,5,50)(15,15,100)", 30},
        {"path_shift", {3, -4}, "(3,-4,100)(13,-4,50)(13,16,100)", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.rest.empty() ? 0 : c.rest[0]));
        // Index 1 is free only because MakePath emptied the registry after the previous case.
        ASSERT_EQ(Number("path_duplicate", {N(0)}), 1);
        std::vector<RValue> values{N(1)};
        for (double v : c.rest) values.push_back(N(v));
        RValue r = RValue_MakeUndefined();
        Entry(c.call)->function(r, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
        // Rotation works in floats: round to the nearest 1/1000 before comparing.
        std::vector<PathPoint> got = Points(1);
        for (PathPoint& p : got) {
            // Adding 0.0f turns a rounded -0 into +0, so %g never prints "-0".
            p.x = std::round(p.x * 1000) / 1000 + 0.0f;
            p.y = std::round(p.y * 1000) / 1000 + 0.0f;
        }
        EXPECT_EQ(Describe(got), c.points);
        if (c.length >= 0) { EXPECT_NEAR(Number("path_get_length", {N(1)}), c.length, 1e-3); }
        EXPECT_EQ(Describe(Points(0)), "(0,0,100)(10,0,50)(10,20,100)");
        EXPECT_EQ(TakeError(), "");
        // Rebuilding resets path 0 and the registry for the next case.
        MakePath();
    }
}

// The kind reads back 0 for 2 and for -1, not the 1 set just before; precision is held to 0
// through 8, so 12 reads 8 and -3 reads 0.
TEST_F(PathBuiltins, SettersStoreOnlyValidKindsAndClampThePrecision) {
    struct Case { const char* call; double value; const char* get; double stored; } cases[] = {
        {"path_set_kind", 1, "path_get_kind", 1},   {"path_set_kind", 2, "path_get_kind", 0},
        {"path_set_kind", -1, "path_get_kind", 0},  {"path_set_precision", 12, "path_get_precision", 8},
        {"path_set_precision", -3, "path_get_precision", 0}, {"path_set_precision", 6, "path_get_precision", 6},
        {"path_set_closed", 1, "path_get_closed", 1}, {"path_set_closed", 0, "path_get_closed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.value));
        // Known other values go in first, so a setter that stored nothing would show.
        Number("path_set_kind", {N(0), N(1)});   // a known other value first
        Number("path_set_precision", {N(0), N(5)});
        Number(c.call, {N(0), N(c.value)});
        EXPECT_EQ(Number(c.get, {N(0)}), c.stored);
    }
    // Closing the path adds the leg back to the start to its length.
    Number("path_set_kind", {N(0), N(0)});
    Number("path_set_closed", {N(0), N(1)});
    // Closed, the path adds the leg from (10,20) back to (0,0): √(10² + 20²) = √500.
    EXPECT_NEAR(Number("path_get_length", {N(0)}), 30 + std::sqrt(500.0), 1e-3);
}

TEST_F(PathBuiltins, AddDuplicateAssignAppendAndDeleteKeepIndicesAndCopies) {
    // A new path has no points and starts closed.
    EXPECT_EQ(Number("path_add", {}), 1);
    EXPECT_EQ(Text("path_get_name", {N(1)}), "__newpath1");
    EXPECT_EQ(Number("path_get_number", {N(1)}), 0);
    EXPECT_EQ(Number("path_get_closed", {N(1)}), 1);
    // A duplicate is a copy of its own: changing it leaves the original.
    Number("path_set_kind", {N(0), N(1)});
    // The duplicate copies kind 1 and the open setting from path 0.
    EXPECT_EQ(Number("path_duplicate", {N(0)}), 2);
    EXPECT_EQ(Text("path_get_name", {N(2)}), "__newpath2");
    EXPECT_EQ(Number("path_get_kind", {N(2)}), 1);
    EXPECT_EQ(Number("path_get_closed", {N(2)}), 0);
    EXPECT_EQ(Describe(Points(2)), Describe(Points(0)));
    // Shifting the copy leaves the original's first point at x 0.
    Number("path_shift", {N(2), N(1), N(1)});
    EXPECT_EQ(Number("path_get_point_x", {N(0), N(0)}), 0);
    // Assign copies into an existing path and into an emptied slot, never onto itself.
    Number("path_assign", {N(1), N(0)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Describe(Points(1)), Describe(Points(0)));
    // After the delete, assigning into the freed index 1 makes it exist again, holding the
    // source's points.
    EXPECT_EQ(Number("path_delete", {N(1)}), 1);
    EXPECT_EQ(Number("path_exists", {N(1)}), 0);
    Number("path_assign", {N(1), N(2)});
    EXPECT_EQ(Number("path_exists", {N(1)}), 1);
    EXPECT_EQ(Describe(Points(1)), Describe(Points(2)));
    // Path_AssignIndex gives the detailed self-assignment report, while the built-in gives only
    // the general one.
    EXPECT_FALSE(Path_AssignIndex(0, 0));
    EXPECT_NE(TakeError().find("ERROR: Can not assign a path to itself!"), std::string::npos);
    // Assigning to itself, to a destination that does not exist (3 or -1) or from a missing source
    // (7) each report the same general text.
    struct Failure { double destination, source; const char* report; } failures[] = {
        {0, 0, "Error assigning a path."},
        {3, 0, "Error assigning a path."},
        {-1, 0, "Error assigning a path."},
        {0, 7, "Error assigning a path."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.report);
        Number("path_assign", {N(f.destination), N(f.source)});
        EXPECT_NE(TakeError().find(f.report), std::string::npos);
    }
    // None of those failures changed path 0 or created path 3.
    EXPECT_EQ(Number("path_get_number", {N(0)}), 3);
    EXPECT_EQ(Number("path_exists", {N(3)}), 0);
    // Appending copies the source's points after the destination's; a path onto itself doubles.
    Number("path_append", {N(1), N(0)});
    // Path 1 held path 2's points, and appending adds path 0's points after them.
    EXPECT_EQ(Describe(Points(1)), Describe(Points(2)) + Describe(Points(0)));
    Number("path_append", {N(0), N(0)});
    EXPECT_EQ(Describe(Points(0)), "(0,0,100)(10,0,50)(10,20,100)(0,0,100)(10,0,50)(10,20,100)");
    EXPECT_EQ(TakeError(), "");
    // A missing source and a missing destination get different reports.
    Number("path_append", {N(0), N(9)});
    EXPECT_NE(TakeError().find("Appending a non-existing path."), std::string::npos);
    Number("path_append", {N(9), N(0)});
    EXPECT_NE(TakeError().find("Appending to non-existing path."), std::string::npos);
    EXPECT_EQ(Number("path_get_number", {N(0)}), 6);
    // A delete keeps every other index; the next add takes a new one.
    EXPECT_EQ(Number("path_delete", {N(0)}), 1);
    EXPECT_EQ(Number("path_delete", {N(0)}), 0);
    EXPECT_NE(TakeError().find("Trying to delete non-existing path."), std::string::npos);
    EXPECT_EQ(Number("path_duplicate", {N(0)}), 0);
    EXPECT_NE(TakeError().find("Trying to duplicate non-existing path."), std::string::npos);
    EXPECT_EQ(Number("path_exists", {N(2)}), 1);
    // Freed index 0 is not reused: the next add takes 3.
    EXPECT_EQ(Number("path_add", {}), 3);
}

}  // namespace

namespace {

// Without a device nothing can be grabbed: each create still answers a new index, left empty, and
// the add forms check their sprite before grabbing.
TEST_F(ResourceBuiltins, GrabsFromTheScreenOrASurfaceAnswerANewIndexEvenWithoutPixels) {
    // Headless there is no device, yet each create answers the next index and leaves a resource
    // that exists but holds no frames or pixels, without any error.
    EXPECT_EQ(Number("sprite_create_from_screen", {N(0), N(0), N(8), N(8), N(0), N(0), N(0), N(0)}), 0);
    EXPECT_EQ(Number("sprite_create_from_surface", {N(3), N(0), N(0), N(8), N(8), N(0), N(0), N(0), N(0)}), 1);
    EXPECT_EQ(Number("sprite_exists", {N(1)}), 1);
    EXPECT_EQ(Number("sprite_get_number", {N(0)}), 0);
    EXPECT_EQ(Number("sprite_get_number", {N(1)}), 0);
    EXPECT_EQ(Number("background_create_from_screen", {N(0), N(0), N(8), N(8), N(0), N(0)}), 0);
    EXPECT_EQ(Number("background_create_from_surface", {N(3), N(0), N(0), N(8), N(8), N(0), N(0)}), 1);
    EXPECT_EQ(Number("background_exists", {N(1)}), 1);
    EXPECT_EQ(Number("background_get_width", {N(1)}), 0);
    EXPECT_EQ(TakeError(), "");

    // Sprite 0 holds no frame bitmaps; sprite 1 becomes a vector sprite.
    Sprite_Find(1)->kind = SPRITE_KIND_VECTOR;
    struct Case {
        const char* call;
        int sprite;
        const char* report;
    } cases[] = {
        {"sprite_add_from_surface", 0, "sprite_add_from_surface() requires the destination sprite to have been duplicated"},
        {"sprite_add_from_surface", 1, "sprite_add_from_surface: not supported with vector sprites"},
        {"sprite_add_from_screen", 1, "sprite_add_from_screen: not supported with vector sprites"},
        {"sprite_add_from_screen", 0, ""},
        {"sprite_add_from_screen", 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.sprite));
        // The surface forms take the surface id 3 right after the sprite; the screen forms do not.
        if (std::strstr(c.call, "surface") != nullptr)
            Number(c.call, {N(c.sprite), N(3), N(0), N(0), N(8), N(8), N(0), N(0)});
        else
            Number(c.call, {N(c.sprite), N(0), N(0), N(8), N(8), N(0), N(0)});
        const std::string error = TakeError();
        if (*c.report == '\0') EXPECT_EQ(error, "");
        else EXPECT_NE(error.find(c.report), std::string::npos) << error;
        // None of the add calls gives sprite 0 a frame, whether they report or not.
        EXPECT_EQ(Number("sprite_get_number", {N(0)}), 0);
    }
}

}  // namespace

namespace {

// The grabs on the recording device: the pixels of a surface or of the screen, as device words.
class ResourceGrabs : public ::testing::Test {
protected:
    void SetUp() override {
        // Opens a 64 by 48 recording device and begins a frame before the built-ins are
        // registered, so grabs have a device to read from.
        ASSERT_TRUE(r.Open(64, 48));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        Function_FreeAll();
        Function_Resource_Init();
        Sprite_Init();
        Background_Init();
    }
    void TearDown() override {
        // The registries are freed before the frame ends.
        Sprite_Free();
        Background_Free();
        GR_D3D_EndFrame(false);
        Function_FreeAll();
    }
    // A surface of w x h filled with a script colour (alpha in the top byte), and its device word.
    int FilledSurface(int w, int h, uint32_t colour, uint32_t* word) {
        // Clears the surface as the render target, puts the target back, then grabs its first
        // pixel as the device word; the word is 0 if the grab returns nothing.
        const int id = GR_Surface_Create(w, h, -1);
        EXPECT_TRUE(GR_Surface_SetTarget(0, id));
        GR_D3D_Clear(colour, 1, 0, 7);
        EXPECT_TRUE(GR_Surface_ResetTarget());
        uint32_t* px = GR_Surface_GrabPixels(id, 0, 0, 1, 1);
        *word = px ? px[0] : 0;
        MM_Free(px);
        return id;
    }
    static std::vector<uint32_t> Pixels(const CBitmap32* b) {
        // Copies width × height words; a null bitmap gives an empty list.
        return b ? std::vector<uint32_t>(b->GetPixels(), b->GetPixels() + static_cast<size_t>(b->GetWidth()) * b->GetHeight())
                 : std::vector<uint32_t>();
    }

    rig::EngineRig r{GR_Backend::Recording};
};

TEST_F(ResourceGrabs, ABackgroundOrSpriteFromASurfaceHoldsItsPixelsAndOutsideIsTransparent) {
    uint32_t word = 0;
    const int s = FilledSurface(32, 16, 0xFF2040A0u, &word);
    // The top byte of the device word must be the full alpha of the script colour.
    ASSERT_EQ(word >> 24, 0xFFu);
    // An 8 by 6 region from (4,2) lies inside the 32 by 16 surface: 48 words, all equal to the
    // fill.
    const int b = static_cast<int>(Number("background_create_from_surface", {N(s), N(4), N(2), N(8), N(6), N(0), N(0)}));
    const CBackground* bg = Background_Find(b);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(Number("background_get_width", {N(b)}), 8);
    EXPECT_EQ(Number("background_get_height", {N(b)}), 6);
    EXPECT_EQ(Number("background_get_preload", {N(b)}), 1);
    EXPECT_EQ(Pixels(bg->bitmap), std::vector<uint32_t>(48, word));

    // Half outside the surface: the console says so and the outside part is transparent black.
    const int half = static_cast<int>(Number("background_create_from_surface", {N(s), N(28), N(0), N(8), N(1), N(0), N(0)}));
    EXPECT_NE(std::string(r.console.Text()).find("Trying to grab data from outside surface bounds: x = 28, y = 0, w = 8, h = 1"),
              std::string::npos);
    const std::vector<uint32_t> row = Pixels(Background_Find(half)->bitmap);
    EXPECT_EQ(row, (std::vector<uint32_t>{word, word, word, word, 0, 0, 0, 0}));

    // The last two arguments are the offsets 3 and 2; a sprite grabbed from a surface reads
    // precise 1 and preload 0.
    const int sp = static_cast<int>(Number("sprite_create_from_surface", {N(s), N(0), N(0), N(8), N(6), N(0), N(0), N(3), N(2)}));
    EXPECT_EQ(Number("sprite_get_number", {N(sp)}), 1);
    EXPECT_EQ(Number("sprite_get_width", {N(sp)}), 8);
    EXPECT_EQ(Number("sprite_get_xoffset", {N(sp)}), 3);
    EXPECT_EQ(Number("sprite_get_yoffset", {N(sp)}), 2);
    EXPECT_EQ(Number("sprite_get_precise", {N(sp)}), 1);
    EXPECT_EQ(Number("sprite_get_preload", {N(sp)}), 0);
    // Adding a frame from the same surface gives the sprite 2 frames, and the new frame holds the
    // fill.
    Number("sprite_add_from_surface", {N(sp), N(s), N(0), N(0), N(8), N(6), N(0), N(0)});
    EXPECT_EQ(Number("sprite_get_number", {N(sp)}), 2);
    ASSERT_GE(Sprite_Find(sp)->bitmapCount, 2);
    EXPECT_EQ(Pixels(Sprite_Find(sp)->bitmaps[1]), std::vector<uint32_t>(48, word));
}

TEST_F(ResourceGrabs, ScreenGrabsReadTheCurrentTarget) {
    GR_D3D_Clear(0xFF10C030u, 1, 0, 7);
    // The device's own readback of the cleared screen is the reference for both grabs.
    const std::vector<uint32_t> screen = r.Screen(0, 0, 8, 4);
    ASSERT_EQ(screen.size(), 32u);
    const int b = static_cast<int>(Number("background_create_from_screen", {N(0), N(0), N(8), N(4), N(0), N(0)}));
    EXPECT_EQ(Pixels(Background_Find(b)->bitmap), screen);
    // From the screen the preloads are the other way round: the background reads 0 and the sprite
    // 1.
    EXPECT_EQ(Number("background_get_preload", {N(b)}), 0);
    const int sp = static_cast<int>(Number("sprite_create_from_screen", {N(0), N(0), N(8), N(4), N(0), N(0), N(0), N(0)}));
    EXPECT_EQ(Number("sprite_get_preload", {N(sp)}), 1);
    Number("sprite_add_from_screen", {N(sp), N(0), N(0), N(8), N(4), N(0), N(0)});
    EXPECT_EQ(Number("sprite_get_number", {N(sp)}), 2);
    EXPECT_EQ(Pixels(Sprite_Find(sp)->bitmaps[1]), screen);
}

}  // namespace

namespace {

// On the real device: drawing queued in a Draw event and a delete or replace of what it draws in the
// same event. The batch goes to the device before the texture goes, so the pixels are right and the
// readback (which fails on a pending GL error) works.
class ResourceBuiltinsGl : public ::testing::Test {
protected:
    void SetUp() override {
        // A real OpenGL device of 32 by 8 with a frame begun; the graphics built-ins register for
        // the draw calls.
        ASSERT_TRUE(r.Open(W, H));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        g_OptHeadless = true;
        g_RunRoom = new CRoom;
        Background_Init();
        Function_FreeAll();
        Function_Graphics_Init();
        Function_Resource_Init();
    }
    void TearDown() override {
        Function_FreeAll();
        Background_Free();
        delete g_RunRoom;
        g_RunRoom = nullptr;
    }
    // Makes an 8 by 8 background filled with one colour and answers its index.
    static int Solid(uint32_t argb) {
        const int index = Background_CreateEmpty();
        Background_Find(index)->CreateFromColour(8, 8, argb, true);
        return index;
    }
    static constexpr int W = 32, H = 8;
    rig::EngineRig r{GR_Backend::OpenGL};
};

TEST_F(ResourceBuiltinsGl, ADeleteOrReplaceAfterADrawKeepsWhatWasDrawn) {
    const int green = Solid(rig::kGreen), white = Solid(0xFFFFFFFFu), black = Solid(rig::kBlack);
    // The draws are queued; nothing reaches the device until the flush below.
    Number("draw_clear", {N(255)});
    Number("draw_background", {N(green), N(0), N(0)});
    // Green is deleted and white is overwritten with black after each has been drawn, yet before
    // the queued batch is flushed.
    EXPECT_EQ(Number("background_delete", {N(green)}), 1);
    Number("draw_background", {N(white), N(8), N(0)});
    Number("background_assign", {N(white), N(black)});
    EXPECT_FALSE(Background_Exists(green));
    // Sends the queued batch to the device before reading back.
    GR_Draw_Flush();
    const std::vector<uint32_t> screen = r.Screen(0, 0, W, H);
    // A failed readback gives fewer words, so the size is checked before rows are compared.
    ASSERT_EQ(screen.size(), static_cast<size_t>(W * H)) << "the readback failed";
    for (int y = 0; y < H; ++y) {
        const auto row = screen.begin() + y * W;
        // Each row holds green in columns 0 to 7 and white in 8 to 15, as they were when drawn;
        // columns 16 to 31 keep the clear colour, expected as rig::kRed.
        EXPECT_EQ(std::vector<uint32_t>(row, row + 8), std::vector<uint32_t>(8, rig::kGreen)) << "row " << y;
        EXPECT_EQ(std::vector<uint32_t>(row + 8, row + 16), std::vector<uint32_t>(8, 0xFFFFFFFFu)) << "row " << y;
        EXPECT_EQ(std::vector<uint32_t>(row + 16, row + 32), std::vector<uint32_t>(16, rig::kRed)) << "row " << y;
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
