// The skeleton built-ins: the fixed results without a skeleton, the list and draw messages, and what
// the built-ins ask of an instance's skeleton (a recording stand-in).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Animation/Animation_Skeleton.h"
#include "BuiltinCall.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Code/WorldTestSupport.h"
#include "Function/Function_Graphics.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;
using builtin::S;

namespace {

// A skeleton that remembers what it was told.
class RecordingSkeleton : public CSkeletonInstance {
public:
    // SetAnimation writes track 0. This is why skeleton_animation_get with no track, or with track
    // 0, reads back the same name.
    void SetAnimation(const char* name) override { tracks[0] = name; }
    void SetAnimationOnTrack(const char* name, int track) override { tracks[track] = name; }
    const char* GetAnimation(int track) override {
        auto it = tracks.find(track);
        return it == tracks.end() ? nullptr : it->second.c_str();
    }
    void SetMix(const char*, const char*, float) override {}
    // These fixed answers (2.5, 75 and frame 3) let a test tell a forwarded result apart from the
    // fixed no-skeleton values.
    float GetAnimationDuration(const char*) override { return 2.5f; }
    int GetAnimationFrames(const char*) override { return 75; }
    void ClearTrack(int track) override { tracks.erase(track); }
    int GetFrame(int) override { return 3; }
    void SetFrame(int, int) override {}
    void SetSkin(const char* name) override { skin = name; }
    const char* GetSkin() override { return skin.c_str(); }
    // Finds an attachment only if CreateAttachment was called earlier with that name. That is how
    // a repeated sprite attachment is made only once.
    bool FindAttachment(const char*, const char* name) override {
        for (const std::string& m : made)
            if (m == name) return true;
        return false;
    }
    void CreateAttachment(const char* name, int, int, float, float, float, float, float) override { made.push_back(name); }
    void SetAttachment(const char* slot, const char* name) override {
        // A null name is stored as an empty string, so a cleared slot reads back as "".
        slots[slot] = name ? name : "";
        ++sets;
    }
    // operator[] inserts an empty entry for an unknown slot, so reading an unset slot gives "".
    const char* GetAttachment(const char* slot) override { return slots[slot].c_str(); }
    void SetDrawCollision(bool) override {}
    bool GetBoneData(const char*, int) override { return true; }
    bool SetBoneData(const char*, int) override { return false; }
    bool GetBoneState(const char*, int) override { return true; }
    bool SetBoneState(const char*, int) override { return true; }
    // Fills the four bounds -1, -2, 3 and 4, which skeleton_get_minmax returns in that order.
    bool GetMinMax(float out[4]) override {
        out[0] = -1, out[1] = -2, out[2] = 3, out[3] = 4;
        return true;
    }
    int GetBoundsCount() override { return 1; }
    // Only bound 0 exists. It has 2 points, which is 4 floats, written only when a buffer is
    // given. Any other index returns false, and the built-in then answers [0, ""].
    bool GetBounds(int index, const char** name, int* count, float* points) override {
        if (index != 0) return false;
        *name = "hitbox";
        *count = 2;
        if (points) {
            const float p[4] = {1, 2, 3, 4};
            std::copy(p, p + 4, points);
        }
        return true;
    }

    // Maps a track number to the name last set on it; ClearTrack erases the entry.
    std::map<int, std::string> tracks;
    std::string skin = "default";
    // Names passed to CreateAttachment, in call order.
    std::vector<std::string> made;
    std::map<std::string, std::string> slots;
    // Counts SetAttachment calls, so a test can see that each attachment set reaches the skeleton.
    int sets = 0;
};

// Each test starts with only the skeleton built-ins registered and the console redirected to a
// capturing stream. There are two empty sprites: one plain, and one marked as a skeleton sprite
// with a CSkeletonSprite. Instance 100001 uses the plain sprite at image_index 4, so a test can
// see whether a built-in resets the frame.
class SkeletonBuiltins : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Function_FreeAll();
        Function_Graphics_AddSkeletons();
        // The original console is kept here and put back in TearDown.
        saved_ = dbg_csol;
        dbg_csol = &console_;
        bitmap = Sprite_CreateEmpty();
        skeletal = Sprite_CreateEmpty();
        Sprite_Find(skeletal)->kind = SPRITE_KIND_SKELETON;
        Sprite_Find(skeletal)->skeleton = new CSkeletonSprite;
        instance = self = Make(100001, 0);
        self->sprite_index = bitmap;
        self->image_index = 4;
        // Starts from an empty error text, so later checks see only this test's reports.
        Error_SetLastText("");
    }
    void TearDown() override {
        // A test may point the instance at a local RecordingSkeleton, so the pointer is cleared
        // before the world is torn down.
        instance->skeleton = nullptr;
        dbg_csol = saved_;
        Sprite_Free();
        Function_FreeAll();
        WorldTest::TearDown();
    }
    // The result starts at -12345, so a built-in that never writes it is visible. self serves as
    // both the self and other instance. argc overrides the argument count when it is not negative.
    RValue Call(const char* name, Args&& args, int argc = -1) {
        RValue r = RValue_MakeReal(-12345);
        int id = -1;
        if (!Function_Find(name, &id)) {
            ADD_FAILURE() << name;
            return r;
        }
        Function_Entry(id)->function(r, self, self, argc < 0 ? args.size() : argc, args.data());
        return r;
    }
    double Num(const char* name, Args&& args) {
        RValue r = Call(name, std::move(args));
        // A result of any other kind gives NaN, which no expected number equals.
        const double d = RValue_Kind(&r) == VALUE_REAL ? r.val : NAN;
        RValue_Free(&r);
        return d;
    }
    std::string Text(const char* name, Args&& args) {
        RValue r = Call(name, std::move(args));
        const char* t = RValue_GetCString(&r);
        // A result that is not a string, or has no text, becomes the marker "(not a string)".
        std::string s = RValue_Kind(&r) == VALUE_STRING && t ? t : "(not a string)";
        RValue_Free(&r);
        return s;
    }
    // An array result's cells as display texts ("s:" before strings).
    std::vector<std::string> Cells(const char* name, Args&& args) {
        RValue r = Call(name, std::move(args));
        std::vector<std::string> out;
        // Reads row 0 cells from index 0 upward until a cell is missing. A result that is not an
        // array gives an empty list. Strings get an "s:" prefix, and numbers are cut to int.
        for (int32_t i = 0; RValue_Kind(&r) == VALUE_ARRAY; ++i) {
            RValue* c = RValue_ArrayCell(&r, ArrayIndex_Pack(0, i));
            if (c == nullptr) break;
            if (RValue_Kind(c) == VALUE_STRING) out.push_back(std::string("s:") + RValue_GetCString(c));
            else out.push_back(std::to_string(static_cast<int>(c->val)));
        }
        RValue_Free(&r);
        return out;
    }
    std::string Console() const { return console_.Text() ? console_.Text() : ""; }
    // Matches a substring of the last error text; if there is no text, it answers false.
    bool Reported(const std::string& m) const {
        return Error_LastText() && std::string(Error_LastText()).find(m) != std::string::npos;
    }

    int bitmap = -1, skeletal = -1;
    CInstance* instance = nullptr;
    // self is the same instance, unless a test sets it to null to call with no instance.
    CInstance* self = nullptr;   // the caller
    TErrStreamConsole console_;
    tagIConsole* saved_ = nullptr;
};

// With no skeleton data, each built-in returns a fixed number. For example, skeleton_animation_set
// gives 0 and skeleton_animation_mix gives -1. Each is called with the same three arguments,
// whatever its own count.
TEST_F(SkeletonBuiltins, WithoutASkeletonEachBuiltInGivesItsFixedValue) {
    struct Case {
        const char* name;
        double value;
    } numbers[] = {
        {"skeleton_animation_set", 0},          {"skeleton_animation_mix", -1},     {"skeleton_animation_set_ext", -1},
        {"skeleton_animation_get_duration", 0}, {"skeleton_animation_get_frames", 0}, {"skeleton_animation_clear", 0},
        {"skeleton_skin_set", -1},              {"skeleton_attachment_set", -1},    {"skeleton_attachment_create", -1},
        {"skeleton_collision_draw_set", -1},    {"skeleton_bone_data_get", -1},     {"skeleton_bone_data_set", -1},
        {"skeleton_bone_state_get", -1},        {"skeleton_bone_state_set", -1},    {"skeleton_animation_get_frame", -1},
        {"skeleton_animation_set_frame", 0},    {"skeleton_get_num_bounds", 0},     {"draw_skeleton", -1},
        {"draw_skeleton_time", -1},             {"draw_skeleton_collision", -1},
    };
    for (const Case& c : numbers) EXPECT_EQ(Num(c.name, {S("walk"), N(0), N(0)}), c.value) << c.name;
    for (const char* name : {"skeleton_animation_get", "skeleton_animation_get_ext", "skeleton_skin_get",
                             "skeleton_attachment_get"})
        EXPECT_EQ(Text(name, {}), "") << name;
    // No skeleton means no animation was set, so the frame stays at 4.
    EXPECT_EQ(self->image_index, 4);
    // The minmax array holds four zeros, and the bounds array holds count 0 and an empty name.
    EXPECT_EQ(Cells("skeleton_get_minmax", {}), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(Cells("skeleton_get_bounds", {N(0)}), (std::vector<std::string>{"0", "s:"}));
    // None of these fixed answers is reported as an error.
    EXPECT_STREQ(Error_LastText(), "");
    // Called without an instance the same values come back.
    self = nullptr;
    EXPECT_EQ(Num("skeleton_animation_set", {S("walk")}), 0);
    EXPECT_EQ(Text("skeleton_skin_get", {}), "");
}

// Each list built-in is tried three ways. A plain sprite reports an error naming the built-in;
// skeleton_slot_data's message says skeleton_slot_map. A list index with no list reports the
// missing structure. A valid pair still returns -1, but without an error.
TEST_F(SkeletonBuiltins, ListsWantASkeletonSpriteAndAnExistingList) {
    const int list = DS_CreateList();
    struct Case {
        const char* name;
        const char* error;
    } cases[] = {{"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton"},
                 {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton"},
                 {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton"}};
    for (const Case& c : cases) {
        Error_SetLastText("");
        EXPECT_EQ(Num(c.name, {N(bitmap), N(list)}), -1) << c.name;
        EXPECT_TRUE(Reported(c.error)) << c.name;
        Error_SetLastText("");
        // Forty past the new list's index names no list.
        EXPECT_EQ(Num(c.name, {N(skeletal), N(list + 40)}), -1) << c.name;
        EXPECT_TRUE(Reported("Data structure with index does not exist.")) << c.name;
        Error_SetLastText("");
        EXPECT_EQ(Num(c.name, {N(skeletal), N(list)}), -1) << c.name;
        EXPECT_STREQ(Error_LastText(), "") << c.name;
    }
    // Once the list is destroyed, its own index reports as missing too.
    DS_DestroyList(list);
    Error_SetLastText("");
    Num("skeleton_animation_list", {N(skeletal), N(list)});
    EXPECT_TRUE(Reported("Data structure with index does not exist."));
}

// Drawing another instance writes console lines, not error reports. An unknown id -5 gives the
// "could not find" line and the result -1. The existing instance 100001 has no skeleton, which
// gives the "does not have skeleton data" line.
TEST_F(SkeletonBuiltins, DrawingAnotherInstanceWritesConsoleLinesNotErrors) {
    // The full eleven arguments are given, but only the instance id shapes the message.
    Args args{N(-5), S(""), S(""), N(0), N(0), N(0), N(1), N(1), N(0), N(0xFFFFFF), N(1)};
    RValue r = Call("draw_skeleton_instance", std::move(args));
    EXPECT_EQ(r.val, -1);
    EXPECT_EQ(Console(), "skeleton_draw_instance: could not find specified instance -5\n");
    // A single argument is enough to reach the skeleton-data check.
    Num("draw_skeleton_instance", {N(100001)});
    EXPECT_EQ(Console(), "skeleton_draw_instance: could not find specified instance -5\n"
                         "skeleton_draw_instance: specified instance 100001 does not have skeleton data\n");
    EXPECT_STREQ(Error_LastText(), "");
}

TEST_F(SkeletonBuiltins, WithASkeletonTheBuiltInsForwardAndShapeResults) {
    RecordingSkeleton sk;
    self->skeleton = &sk;
    // Setting track 1 returns 1 and keeps image_index 4. Setting track 0 resets the frame to 0.
    EXPECT_EQ(Num("skeleton_animation_set_ext", {S("run"), N(1)}), 1);
    EXPECT_EQ(self->image_index, 4);   // another track keeps the frame
    EXPECT_EQ(Num("skeleton_animation_set_ext", {S("walk"), N(0)}), 1);
    EXPECT_EQ(self->image_index, 0);
    // With no track, or with track 0, the animation on track 0 is read. Track 5 has none and gives
    // "".
    EXPECT_EQ(Text("skeleton_animation_get", {}), "walk");
    EXPECT_EQ(Text("skeleton_animation_get", {N(0)}), "walk");
    EXPECT_EQ(Text("skeleton_animation_get", {N(1)}), "run");
    EXPECT_EQ(Text("skeleton_animation_get_ext", {N(1)}), "run");
    EXPECT_EQ(Text("skeleton_animation_get", {N(5)}), "");
    // A non-zero frame shows that skeleton_animation_set resets it to 0.
    self->image_index = 2;
    EXPECT_EQ(Num("skeleton_animation_set", {S("jump")}), 1);
    EXPECT_EQ(self->image_index, 0);
    EXPECT_EQ(Num("skeleton_animation_get_duration", {S("jump")}), 2.5);
    // The skeleton's false and true come back as 0 and 1.
    EXPECT_EQ(Num("skeleton_bone_data_set", {S("arm"), N(0)}), 0);
    EXPECT_EQ(Num("skeleton_bone_data_get", {S("arm"), N(0)}), 1);

    // A sprite attachment is made once, named after the sprite, and set each time.
    const std::string spriteName = Sprite_GetName(bitmap);
    // The first set creates an attachment named after the sprite. The second finds it through
    // FindAttachment, so made keeps one entry while sets reaches 2.
    EXPECT_EQ(Num("skeleton_attachment_set", {S("hand"), N(bitmap)}), 1);
    EXPECT_EQ(Num("skeleton_attachment_set", {S("hand"), N(bitmap)}), 1);
    EXPECT_EQ(sk.made, std::vector<std::string>{spriteName});
    EXPECT_EQ(sk.sets, 2);
    EXPECT_EQ(Text("skeleton_attachment_get", {S("hand")}), spriteName);
    // A string is taken as an attachment name and set directly.
    EXPECT_EQ(Num("skeleton_attachment_set", {S("hand"), S("sword")}), 1);
    EXPECT_EQ(Text("skeleton_attachment_get", {S("hand")}), "sword");
    // A sprite index with no sprite still returns 1, but empties the slot.
    EXPECT_EQ(Num("skeleton_attachment_set", {S("hand"), N(999)}), 1);   // no such sprite: emptied
    EXPECT_EQ(Text("skeleton_attachment_get", {S("hand")}), "");
    // A missing sprite or a negative frame makes nothing.
    EXPECT_EQ(Num("skeleton_attachment_create", {S("a"), N(999), N(0)}), -1);
    EXPECT_EQ(Num("skeleton_attachment_create", {S("a"), N(bitmap), N(-1)}), -1);
    EXPECT_EQ(Num("skeleton_attachment_create", {S("a"), N(bitmap), N(0)}), 1);
    EXPECT_EQ(sk.made.back(), "a");

    // The minmax array holds the skeleton's four values in the order they were filled.
    EXPECT_EQ(Cells("skeleton_get_minmax", {}), (std::vector<std::string>{"-1", "-2", "3", "4"}));
    // The bounds array is the point count, then the name, then the 2 points as 4 floats. Index 1
    // has no bounds and gives [0, ""].
    EXPECT_EQ(Cells("skeleton_get_bounds", {N(0)}), (std::vector<std::string>{"2", "s:hitbox", "1", "2", "3", "4"}));
    EXPECT_EQ(Cells("skeleton_get_bounds", {N(1)}), (std::vector<std::string>{"0", "s:"}));
}

}  // namespace

}  // namespace ZK_UNITY_ID
