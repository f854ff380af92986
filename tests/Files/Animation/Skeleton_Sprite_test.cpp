// Skeleton sprites loading: files from the save area by a path without a folder (with the console
// lines of a load), a rejected skeleton falling through to image loading, a writer-built kind-2 entry
// of the game data (scrambled texts, the page from the stored PNG and size), the name lists and the
// pages freed with the sprite.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Animation/Animation_Skeleton.h"
#include "Animation/Skeleton_Atlas.h"
#include "Animation/Skeleton_Data.h"
#include "Code/Code_DataView.h"
#include "Code/Code_RValue.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Services/Paths.h"
#include "Sprite/Sprite_Class.h"
#include "Support/Support_Data_Structures.h"
#include "datafile/SkeletonSpriteWriter.h"

namespace ZK_UNITY_ID {

namespace {

// Reads a whole file from the ZK_SKELETON_DATA folder in binary mode, so atlas and JSON text reach
// the save area byte for byte.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(ZK_SKELETON_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Encodes a w × h PNG in memory, with every pixel the word 0xFF336699 read as B, G, R, A bytes.
// The first call passes a null buffer, so libpng only reports the size. The second call fills the
// buffer, and the resize trims it to the bytes actually written.
std::vector<uint8_t> Png(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF336699u);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Each test gets a 32 × 32 recording rig and a fresh save folder named after the process id under
// TEST_TMPDIR (or /tmp), so parallel runs do not share files.
class SkeletonSprite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(32, 32));
        const char* tmp = std::getenv("TEST_TMPDIR");
        root = std::filesystem::path(tmp ? tmp : "/tmp") / ("skeleton_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "save");
        // The prefix ends in a separator so that a bare name such as hero.json joined to it names
        // a file inside the save folder.
        Runner_SetSavePrePend(((root / "save").string() + "/").c_str());
    }
    void TearDown() override {
        // The prefix is cleared before the folder is deleted so no later test writes into a
        // removed path.
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(root);
    }
    static void Save(const std::string& name, const std::string& text) {
        ASSERT_TRUE(LoadSave_WriteSaveFile(name.c_str(), text.data(), text.size()));
    }
    static void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(LoadSave_WriteSaveFile(name.c_str(), bytes.data(), bytes.size()));
    }
    // Returns the console lines printed since the log held from lines. from is clamped to the
    // current count, so a shorter log yields an empty list rather than an iterator past the end.
    std::vector<std::string> NewLines(size_t from) {
        std::vector<std::string> all = r.Lines();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }
    // Collects the text items of a DS list in order. An unknown list id gives an empty vector, and
    // a non-text item shows as <not text> so a failed comparison names it.
    static std::vector<std::string> Texts(int list) {
        std::vector<std::string> out;
        CDS_List* l = DS_FindList(list);
        for (int i = 0; l != nullptr && i < l->Size(); ++i) {
            const char* t = RValue_GetCString(l->GetItem(i));
            out.emplace_back(t ? t : "<not text>");
        }
        return out;
    }

    rig::EngineRig r{GR_Backend::Recording};
    std::filesystem::path root;
};

TEST_F(SkeletonSprite, APathWithoutAFolderFindsBothFilesAndPrintsTheLoad) {
    Save("hero.atlas", ReadData("chain.atlas"));
    Save("hero.json", ReadData("chain.json"));
    Save("chain.png", Png(64, 32));
    // Counted before the load so that NewLines compares only the lines the load itself prints.
    const size_t before = r.Lines().size();
    CSprite s;
    // Only hero.json is named. The atlas is found as hero.atlas beside it, and the page by the
    // chain.png name written inside the atlas, as the second console line shows.
    ASSERT_TRUE(s.LoadFromFile("hero.json", 1, false, false, false, true, 0, 0, false));
    EXPECT_EQ(s.kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s.frameCount, 0x7FFFFFFF);
    ASSERT_NE(s.skeleton, nullptr);
    EXPECT_TRUE(s.skeleton->IsValid());
    EXPECT_EQ(NewLines(before), (std::vector<std::string>{"First region name: upper, x: 0, y: 0",
                                                          "First page name: chain.png, size: 64, 32",
                                                          "Default skin name: default"}));
    // The page's texture id is kept so the end of the test can show that Reset destroys it.
    const int page = s.skeleton->Atlas()->Pages()[0].texture;
    EXPECT_TRUE(GR_Texture_Exists(page));

    const int list = DS_CreateList();
    // Both calls append to the same list: the two animations first, then the one skin.
    s.skeleton->ListAnimations(list);
    s.skeleton->ListSkins(list);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"move", "other", "default"}));
    const int slots = DS_CreateList();
    s.skeleton->ListSlots(slots);
    ASSERT_EQ(DS_FindList(slots)->Size(), 3);
    CDS_Map* first = DS_FindMap(static_cast<int>(DS_FindList(slots)->GetItem(0)->val));
    ASSERT_NE(first, nullptr);

    s.Reset();
    EXPECT_FALSE(GR_Texture_Exists(page)) << "the page goes with the sprite";
}

TEST_F(SkeletonSprite, ARejectedSkeletonFallsThroughToImageLoading) {
    Save("bad.atlas", ReadData("chain.atlas"));
    // Valid JSON with an empty bones array, which the skeleton loader refuses.
    Save("bad.json", std::string("{\"format\": \"zkskeleton\", \"version\": 1, \"bones\": []}"));
    Save("chain.png", Png(64, 32));
    const size_t before = r.Lines().size();
    CSprite s;
    // Falling through to image loading still fails on a JSON file, and the sprite must not keep
    // the skeleton kind.
    EXPECT_FALSE(s.LoadFromFile("bad.json", 1, false, false, false, true, 0, 0, false));
    EXPECT_NE(s.kind, SPRITE_KIND_SKELETON);
    const std::vector<std::string> lines = NewLines(before);
    ASSERT_GE(lines.size(), 3u);
    // As in the first test, the region and page lines come first, so the bone error is the third
    // new line.
    EXPECT_EQ(lines[2], "Error: a skeleton needs a bone");

    // A page image that does not decode refuses the atlas.
    Save("nopage.atlas", std::string("zkatlas 1\npage missing.png 4 4\n"));
    Save("nopage.json", ReadData("chain.json"));
    const size_t mark = r.Lines().size();
    CSkeletonSprite sk;
    // The page image cannot be made from a file that does not exist, so the whole load fails and
    // that error is the only line printed.
    EXPECT_FALSE(sk.LoadFromPath("nopage.json"));
    EXPECT_FALSE(sk.IsValid());
    EXPECT_EQ(NewLines(mark), (std::vector<std::string>{"Error: page image missing.png could not be made"}));
}

TEST_F(SkeletonSprite, AGameDataEntryUnscramblesCopiesOfItsTexts) {
    zkdata::SkeletonSpriteEntry e;
    e.name = "spr_hero";
    e.json = ReadData("chain.json");
    e.atlas = ReadData("chain.atlas");
    e.png = Png(16, 8);
    e.textureWidth = 64;  // the stored size, not the image's, sizes the page
    e.textureHeight = 32;
    zkdata::DataFileWriter w;
    // Gives the sprite record's offset in the finished block from the label the chunk writer
    // returns. 2 is the format major, passed again to LoadFromChunk.
    const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
    w.StringPoolChunk();
    std::vector<uint8_t> bytes = w.Finish();
    // The view below gets no writable pointer. This copy lets the final byte compare prove the
    // texts were unscrambled into copies, not in the block.
    const std::vector<uint8_t> copy = bytes;
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    const size_t before = r.Lines().size();
    CSprite s;
    ASSERT_TRUE(s.LoadFromChunk(v, at, 2));
    ASSERT_NE(s.skeleton, nullptr);
    EXPECT_TRUE(s.skeleton->IsValid());
    EXPECT_TRUE(NewLines(before).empty()) << "a game-data load prints nothing";
    EXPECT_EQ(bytes, copy) << "the data block is left as it was";
    const SkeletonAtlasPage& page = s.skeleton->Atlas()->Pages()[0];
    // 64 × 32 comes from textureWidth and textureHeight, while the PNG itself is only 16 × 8.
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.height, 32);
    EXPECT_TRUE(GR_Texture_Exists(page.texture));
    EXPECT_EQ(s.skeleton->Data()->bones.size(), 3u);

    // The scrambling changes the text and undoes exactly.
    std::vector<uint8_t> round = zkdata::ScrambleSkeletonText(e.json);
    EXPECT_NE(std::string(round.begin(), round.end()), e.json);
    Skeleton_Scramble(round.data(), round.size(), false);
    EXPECT_EQ(std::string(round.begin(), round.end()), e.json);
}

}  // namespace

}  // namespace ZK_UNITY_ID
