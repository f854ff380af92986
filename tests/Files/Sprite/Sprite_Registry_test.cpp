// Resources made while the game runs: the slot rules every registry follows, generated names, image
// downloads completing in the async phase (with the response bytes any server may send), sprite
// copies keeping their drawn size, and fonts built from sprite frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Files/Graphics/ImageFixtures.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Families.h"
#include "BuiltinCall.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Main.h"
#include "Path/Path_Main.h"
#include "Room/Room_Main.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_ImageUrl.h"

namespace {

// Each test starts from a recording rig opened at 64 x 32, a save area that is empty and belongs
// to this test, and freshly initialised registries for every resource kind. TearDown undoes all of
// it. SetUp must set the save prefix before any test adds a file by a bare name such as "a.png".
class RunTimeResources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        const char* tmp = std::getenv("TEST_TMPDIR");
        // The process id keeps parallel runs of the suite out of each other's directories.
        // TEST_TMPDIR is used when the runner sets it, otherwise /tmp.
        root = std::filesystem::path(tmp ? tmp : "/tmp") / ("resources_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "save");
        // The prefix ends in a separator. The tests then write and read bare names, and those
        // names land in root/save, as junk.png below shows.
        Runner_SetSavePrePend(((root / "save").string() + "/").c_str());
        // Each kind is initialised here and freed in TearDown, so indices and generated names
        // restart at 0 in every test.
        Sprite_Init();
        Background_Init();
        Font_Init();
        TimeLine_Init();
        Object_Init();
        Room_Init();
        Path_Init();
    }
    void TearDown() override {
        int map = 0, event = 0;
        while (Async_TakeEvent(&map, &event)) DS_DestroyMap(map);
        Sprite_Free();
        Background_Free();
        Font_Free();
        TimeLine_Free();
        Object_Free();
        Room_Free();
        Path_Free();
        // The prefix is cleared before root is removed, so no later code resolves names into a
        // directory that no longer exists.
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(root);
    }
    // A w x h PNG of one colour in the save area.
    static void SavePng(const char* name, int w, int h, uint32_t colour = 0xFF0000FFu) {
        // One 32-bit value per pixel. The count is computed in size_t so that w * h is not formed
        // in int.
        std::vector<uint32_t> px(static_cast<size_t>(w) * h, colour);
        ASSERT_TRUE(write_png_file(name, reinterpret_cast<const uint8_t*>(px.data()), w, h));
    }
    // Writes a w x h PNG into the save area and reads back its encoded bytes, giving tests a real
    // PNG file's contents to place elsewhere or to hand to the download handlers.
    static std::vector<uint8_t> PngBytes(int w, int h) {
        SavePng("download.png", w, h);
        size_t size = 0;
        uint8_t* data = LoadSave_ReadSaveFile("download.png", &size);
        std::vector<uint8_t> bytes(data, data + size);
        // The buffer from LoadSave_ReadSaveFile is copied into the vector and then released with
        // MM_Free.
        MM_Free(data);
        return bytes;
    }
    // The map's value for a key: a number, or the text for a string.
    static std::string MapValue(int map, const char* key) {
        CDS_Map* m = DS_FindMap(map);
        // Placeholder texts such as "(no map)" and "(none)" make a failed lookup show up as a
        // readable mismatch in an EXPECT rather than as a null dereference.
        if (m == nullptr) return "(no map)";
        RValue k = RValue_MakeUndefined();
        // The key is built as a string RValue for the lookup and freed right after Find, before
        // the result is read.
        RValue_SetString(&k, key);
        const RValue* v = m->Find(&k);
        RValue_Free(&k);
        if (v == nullptr) return "(none)";
        if (const char* t = RValue_GetCString(v)) return t;
        // A value without text is read from val and cut to int, so a status of -1 reads "-1" and
        // 200 reads "200".
        return std::to_string(static_cast<int>(v->val));
    }
    // Counts exact matches of a line in the rig's recorded output. Tests compare counts taken
    // before and after a step, so lines logged earlier do not matter.
    int Logged(const std::string& line) const {
        int n = 0;
        for (const std::string& l : r.Lines()) n += l == line;
        return n;
    }

    // The rig uses the Recording backend. Its Lines() is what Logged searches.
    rig::EngineRig r{GR_Backend::Recording};
    std::filesystem::path root;
};

// Adds fill slots 0..9 in order. A deleted slot is not refilled by a later add. A failed add,
// whether the file is missing or does not decode, hands back the slot it would have used. So the
// count stays 10 and the next add gets 10, then 11.
TEST_F(RunTimeResources, AddedSpritesTakeNewSlotsAndAFailedAddGivesItsSlotBack) {
    SavePng("a.png", 4, 4);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Sprite_Add("a.png", 1, false, false, false, false, 0, 0), i);
    ASSERT_TRUE(Sprite_Delete(3));
    EXPECT_FALSE(Sprite_Exists(3));
    // Deleting also drops the generated name from name lookup.
    EXPECT_EQ(Sprite_FindByName("__newsprite3"), -1);
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, false, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_GetCount(), 10);
    EXPECT_EQ(Sprite_Add("a.png", 1, false, false, false, false, 0, 0), 10);
    EXPECT_STREQ(Sprite_GetName(10), "__newsprite10");
    EXPECT_EQ(Sprite_FindByName("__newsprite10"), 10);
    EXPECT_FALSE(Sprite_Exists(3));
    // A file that is there but does not decode gives its slot back too.
    std::filesystem::create_directories(root / "save");
    FILE* f = std::fopen((root / "save" / "junk.png").c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);
    EXPECT_EQ(Sprite_Add("junk.png", 1, false, false, false, false, 0, 0), -1);
    // Getting 11, not 12, shows that the junk attempt consumed no slot.
    EXPECT_EQ(Sprite_Add("a.png", 1, false, false, false, false, 0, 0), 11);
    EXPECT_STREQ(Sprite_GetName(11), "__newsprite11");
}

TEST_F(RunTimeResources, ReplacingADeletedSlotMakesASpriteWithoutAName) {
    SavePng("a.png", 4, 4);
    ASSERT_EQ(Sprite_Add("a.png", 1, false, false, false, false, 0, 0), 0);
    ASSERT_TRUE(Sprite_Delete(0));
    // Replacing slot 0 after its delete rebuilds the sprite in place without a generated name. The
    // fourth argument, true here, shows up as precise.
    ASSERT_TRUE(Sprite_Replace(0, "a.png", 1, true, false, false, true, 0, 0));
    ASSERT_TRUE(Sprite_Exists(0));
    EXPECT_STREQ(Sprite_GetName(0), "");
    EXPECT_EQ(Sprite_FindByName("__newsprite0"), -1);
    EXPECT_TRUE(Sprite_Find(0)->precise);
    // Only slot 0 was ever added, so slot 1 is out of range and the replace fails.
    EXPECT_FALSE(Sprite_Replace(1, "a.png", 1, true, false, false, true, 0, 0));  // out of range
}

TEST_F(RunTimeResources, DeletingASpriteRemovesOnlyItsOwnNameEntry) {
    SavePng("a.png", 4, 4);
    ASSERT_EQ(Sprite_Add("a.png", 1, false, false, false, false, 0, 0), 0);
    // Duplicates take the next slots, 1 and 2, and each gets its own generated name. The delete
    // then removes only "__newsprite1".
    ASSERT_EQ(Sprite_Duplicate(0), 1);
    ASSERT_EQ(Sprite_Duplicate(0), 2);
    ASSERT_TRUE(Sprite_Delete(1));
    EXPECT_EQ(Sprite_FindByName("__newsprite0"), 0);
    EXPECT_EQ(Sprite_FindByName("__newsprite2"), 2);
    EXPECT_EQ(Sprite_FindByName("__newsprite1"), -1);
}

TEST_F(RunTimeResources, EveryKindNamesItsAdditionsAndKeepsTheSlotRules) {
    EXPECT_EQ(TimeLine_Add(), 0);
    EXPECT_EQ(TimeLine_Add(), 1);
    EXPECT_EQ(TimeLine_Add(), 2);
    EXPECT_EQ(TimeLine_Add(), 3);
    // A time-line delete shifts the later ones down.
    ASSERT_TRUE(TimeLine_Delete(1));
    EXPECT_EQ(TimeLine_GetCount(), 3);
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline2");
    EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline3");
    // Index 3 is now past the count of 3, so the delete fails.
    EXPECT_FALSE(TimeLine_Delete(3));

    // For each remaining kind, the first add must return 0 named "__new<kind>0" and the second
    // must return 1.
    struct Case { const char* kind; int (*add)(); const char* (*name)(int); const char* first; } cases[] = {
        {"room", Room_Add, Room_GetName, "__newroom0"},
        {"path", Path_Add, Path_GetName, "__newpath0"},
        {"background", Background_CreateEmpty, Background_GetName, "__newbackground0"},
        {"sprite", Sprite_CreateEmpty, Sprite_GetName, "__newsprite0"},
        {"object", Object_Add, Object_GetName, "__newobject0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.add(), 0);
        EXPECT_STREQ(c.name(0), c.first);
        EXPECT_EQ(c.add(), 1);
    }
    // Duplicating a room that does not exist fails without using a slot, as the unchanged count of
    // 2 shows.
    EXPECT_EQ(Room_Duplicate(7), -1);
    EXPECT_EQ(Room_GetCount(), 2);
    EXPECT_EQ(Room_Duplicate(0), 2);
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
    ASSERT_TRUE(Path_Remove(0));
    EXPECT_FALSE(Path_Exists(0));
    // A removed path leaves its slot empty; the next add takes 2, not 0.
    EXPECT_EQ(Path_Add(), 2);
}

TEST_F(RunTimeResources, ADeletedObjectIsGoneFromLookupsWhileItsRecordStaysForItsUsers) {
    ASSERT_EQ(Object_Add(), 0);
    ASSERT_EQ(Object_Add(), 1);
    CObject* child = Object_Lookup(1);
    // The parent is set by index and then resolved by Object_LinkParents, so the child refers to
    // object 0 before it is deleted.
    child->parentIndex = 0;
    Object_LinkParents();
    CObject* deleted = Object_Lookup(0);
    ASSERT_TRUE(Object_Delete(0));
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(Object_FindByName("__newobject0"), -1);
    EXPECT_EQ(Object_GetCount(), 2);  // the index is never reused
    EXPECT_EQ(Object_Add(), 2);
    // Walks up the parents end where the deleted definition stood; its record is still readable.
    EXPECT_EQ(Object_ParentOf(child), nullptr);
    // The pointer taken before the delete still reads index 0, so the record stays alive for code
    // that holds it. A second delete of the same index fails.
    EXPECT_EQ(deleted->index, 0);
    EXPECT_FALSE(Object_Delete(0));
}

// Script-chosen files: images are read only from the save area or the game folder, and saved only
// into the save area; a name leading anywhere else (absolute, "..", a link out, too long) is refused
// although a file waits at its end.
TEST_F(RunTimeResources, ScriptChosenImageFilesStayInTheSaveAreaAndTheGameFolder) {
    namespace fs = std::filesystem;
    const fs::path game = root / "game", outside = root / "outside", save = root / "save";
    fs::create_directories(game);
    fs::create_directories(outside);
    std::ofstream(game / "data.win") << "FORM";
    // The game folder is the directory of data.win. Runner_PathsReleasePass is called after each
    // change of g_GameFilePath, here and at the end.
    Options_SetText(&g_GameFilePath, (game / "data.win").c_str());
    Runner_PathsReleasePass();
    Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
    const fs::path was = fs::current_path();
    // Moving into the game folder makes "in_game.png" resolve there. The old directory is restored
    // at the end of the test.
    fs::current_path(game);

    const std::vector<uint8_t> png = PngBytes(4, 2);
    auto put = [&](const fs::path& p) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    };
    put(game / "in_game.png");
    put(save / "in_save.png");
    put(outside / "out.png");
    // Both links sit inside the save area but point outside: one to a file, one to a directory.
    // Each one names a real PNG that must still be refused.
    fs::create_symlink(outside / "out.png", save / "link.png");
    fs::create_directory_symlink(outside, save / "linkdir");
    // A 5004-character name, used for both reads and writes.
    const std::string longName = std::string(5000, 'a') + ".png";

    struct Read {
        std::string name;
        bool found;
    } reads[] = {
        {"in_save.png", true},
        {"in_game.png", true},
        {(outside / "out.png").string(), false},
        {"../outside/out.png", false},
        {"link.png", false},
        {"linkdir/out.png", false},
        {longName, false},
    };
    for (const Read& c : reads) {
        // The trace is cut to 40 characters so the long name does not flood the failure output.
        SCOPED_TRACE(c.name.substr(0, 40));
        // Each name is tried with both the sprite and the background add. Found means a
        // non-negative index.
        EXPECT_EQ(Sprite_Add(c.name.c_str(), 1, false, false, false, false, 0, 0) >= 0, c.found);
        EXPECT_EQ(Background_Add(c.name.c_str(), false, false, true) >= 0, c.found);
    }

    Function_FreeAll();
    // The builtin table is rebuilt with the resource functions so that sprite_save and the others
    // can be called by name.
    Function_Resource_Init();
    const int sprite = Sprite_Add("in_save.png", 1, false, false, false, false, 0, 0);
    const int background = Background_Add("in_save.png", false, false, true);
    // Each call writes three files: the frame under the name, the strip with "s" added, and the
    // background with "b" added.
    auto saveAll = [&](const std::string& name) {
        using builtin::N;
        using builtin::S;
        builtin::Number("sprite_save", {N(sprite), N(0), S(name.c_str())});
        builtin::Number("sprite_save_strip", {N(sprite), S((name + "s").c_str())});
        builtin::Number("background_save", {N(background), S((name + "b").c_str())});
    };
    const std::string writes[] = {(outside / "w.png").string(), "../outside/w.png", "linkdir/w.png", longName};
    for (const std::string& name : writes) saveAll(name);
    saveAll("link.png");   // the link in the save area is replaced, never written through
    for (const char* made : {"w.png", "w.pngs", "w.pngb", "link.pngs", "link.pngb"})
        EXPECT_FALSE(fs::exists(outside / made)) << made;
    size_t size = 0;
    // out.png still holds the original bytes, so writing "link.png" did not go through the link.
    uint8_t* kept = LoadSave_ReadWholeFile((outside / "out.png").c_str(), &size);
    EXPECT_EQ(std::vector<uint8_t>(kept, kept + size), png);
    MM_Free(kept);
    saveAll("ok.png");
    for (const char* made : {"ok.png", "ok.pngs", "ok.pngb", "link.png"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save / made))) << made;
    Function_FreeAll();

    fs::current_path(was);
    Options_SetText(&g_GameFilePath, nullptr);
    Runner_PathsReleasePass();
}

TEST_F(RunTimeResources, AUrlAddAnswersAtOnceAndItsFailedRequestIsReportedNextAsyncPhase) {
    // A URL add returns an index at once. The sprite exists with no frames until a download
    // completes.
    EXPECT_EQ(Sprite_Add("https://example.invalid/a.png", 1, false, false, false, false, 0, 0), 0);
    EXPECT_TRUE(Sprite_Exists(0));
    EXPECT_EQ(Sprite_Find(0)->frameCount, 0);
    EXPECT_EQ(Background_Add("http://example.invalid/b.png", false, false, true), 0);
    // Replacing with a URL returns false, yet it still queues an event. That is why three events
    // are expected.
    EXPECT_FALSE(Sprite_Replace(0, "http://example.invalid/c.png", 1, true, false, false, true, 0, 0));
    struct Expect { const char* url; int id; } expected[] = {
        {"https://example.invalid/a.png", 0}, {"http://example.invalid/b.png", 0}, {"http://example.invalid/c.png", 0}};
    for (const Expect& e : expected) {
        int map = -1, event = 0;
        ASSERT_TRUE(Async_TakeEvent(&map, &event));
        // Every event carries code 60, the same value the URL-loaded handlers return in the next
        // test.
        EXPECT_EQ(event, 60);
        EXPECT_EQ(MapValue(map, "filename"), e.url);
        EXPECT_EQ(MapValue(map, "id"), std::to_string(e.id));
        // A request that never got a response reports an http_status of 0 and a status of -1.
        EXPECT_EQ(MapValue(map, "http_status"), "0");
        EXPECT_EQ(MapValue(map, "status"), "-1");
        DS_DestroyMap(map);
    }
    // "HTTP://" is not an address: it is a file name that does not exist.
    EXPECT_EQ(Sprite_Add("HTTP://example.invalid/a.png", 1, false, false, false, false, 0, 0), -1);
}

// Calls the completion handlers directly with a status and body, as if a request had finished.
// Only an empty body gives status -1. Only a 200 with a valid PNG gives a frame. A 404 is not
// decoded even though its body is a PNG.
TEST_F(RunTimeResources, DownloadedBytesDecodeOnlyWhenTheyAreAnImageWithinTheCap) {
    const std::vector<uint8_t> png = PngBytes(6, 3);
    std::vector<uint8_t> overCap = png;
    // Only the width field of the first PNG's header changes, so the header still parses.
    overCap[16] = 0;
    overCap[17] = 0;
    overCap[18] = 0x40;  // width 16384 ...
    overCap[19] = 0x01;  // ... and one more
    const std::vector<uint8_t> gifJunk = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    const char* url = "https://example.invalid/s.png";
    struct Case {
        const char* what;
        int status;
        std::vector<uint8_t> body;
        const char* mapStatus;
        int frames;
        bool consoleLine;
    } cases[] = {
        {"200 with a PNG", 200, png, "0", 1, false},
        {"404 with a body", 404, png, "0", 0, false},
        {"an empty body", 200, {}, "-1", 0, false},
        {"GIF8 garbage", 200, gifJunk, "0", 0, true},
        {"a header over the cap", 200, overCap, "0", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sprites and backgrounds log the same line, so a case that logs adds 2 to the count.
        const std::string line = std::string("Failed to decode data in Sprite_Add ") + url;
        const int before = Logged(line);
        // A fresh empty sprite and background per case keeps each case's frame count and width
        // independent of the cases before it.
        const int s = Sprite_CreateEmpty();
        const int b = Background_CreateEmpty();
        int map = -1;
        const SpriteUrlRequest sr{s, 1, 0, 0, 0};
        EXPECT_EQ(Sprite_OnUrlLoaded(sr, url, c.status, c.body.data(), static_cast<int64_t>(c.body.size()), &map), 60);
        EXPECT_EQ(MapValue(map, "id"), std::to_string(s));
        EXPECT_EQ(MapValue(map, "http_status"), std::to_string(c.status));
        EXPECT_EQ(MapValue(map, "status"), c.mapStatus);
        DS_DestroyMap(map);
        EXPECT_EQ(Sprite_Find(s)->frameCount, c.frames);
        // After a load, the record's name must still match what the registry returns for the slot.
        EXPECT_STREQ(Sprite_Find(s)->name, Sprite_GetName(s));
        const BackgroundUrlRequest br{b, 0};
        EXPECT_EQ(Background_OnUrlLoaded(br, url, c.status, c.body.data(), static_cast<int64_t>(c.body.size()), &map), 60);
        DS_DestroyMap(map);
        // A decoded background takes the PNG's width of 6; a failed one stays at 0.
        EXPECT_EQ(Background_Find(b)->GetWidth(), c.frames ? 6 : 0);
        // Backgrounds report their failed decode with the same text.
        EXPECT_EQ(Logged(line) - before, c.consoleLine ? 2 : 0);
    }
}

TEST_F(RunTimeResources, ADuplicateOfADataFileSpriteKeepsItsDrawnSize) {
    // A frame stored at half scale on its page: 8 x 4 pixels drawn as 16 x 8.
    std::vector<uint32_t> px(8 * 4, 0xFF00FF00u);
    const int page = GR_Texture_CreatePageFromPixels(8, 4, px.data(), px.size() * 4);
    TexturePageEntry entries[2] = {
        {0, 0, 8, 4, 0, 0, 16, 8, 16, 8, static_cast<int16_t>(page)},
        {0, 0, 0, 4, 0, 0, 16, 8, 16, 8, static_cast<int16_t>(page)},  // a zero-width entry
    };
    for (TexturePageEntry& e : entries) GR_TPE_Register(&e);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        // Built by hand like a data-file sprite: the entries point at the shared registered
        // entries, and the drawn size of 16 x 8 is twice the page size.
        auto* s = new CSprite();
        s->entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*)));
        s->entries[0] = &entries[which];
        s->frameCount = 1;
        s->width = 16;
        s->height = 8;
        const int source = Sprite_AddRecord(s);
        const int copy = Sprite_Duplicate(source);
        ASSERT_GE(copy, 0);
        const CSprite* d = Sprite_Find(copy);
        EXPECT_STREQ(Sprite_GetName(copy), ("__newsprite" + std::to_string(copy)).c_str());
        if (which == 0) {
            // The copy owns its entries, and they keep the 16 x 8 target and the 16 bounding
            // width, not the 8 x 4 stored on the page.
            ASSERT_TRUE(d->ownEntries);
            EXPECT_EQ(d->entries[0]->target_width, 16);
            EXPECT_EQ(d->entries[0]->target_height, 8);
            EXPECT_EQ(d->entries[0]->bounding_width, 16);
        }
    }
}

TEST_F(RunTimeResources, FontsFromSpriteFramesMapCharactersInOrder) {
    auto* s = new CSprite();
    std::vector<uint32_t> px(12 * 4, 0xFFFFFFFFu);
    // A 12 x 4 image given three frames. From first code 65 they become 'A', 'B' and 'C', after
    // the leading space.
    ASSERT_TRUE(s->CreateFromPixels(px.data(), 12, 4, 3, false, false, false, 0, 0, true));
    const int sprite = Sprite_AddRecord(s);
    const int font = Font_AddSprite(sprite, 65, false, 0);
    ASSERT_EQ(font, 0);
    EXPECT_STREQ(Font_GetName(font), "__newfont0");
    const CFontQV* f = Font_Find(font);
    std::vector<int> codes;
    for (int i = 0; i < f->glyphCount; ++i) codes.push_back(f->glyphs[i]->code);
    EXPECT_EQ(codes, (std::vector<int>{' ', 'A', 'B', 'C'}));  // the space a sprite font always has
    // Codes that would leave 0 .. 0xFFFF make no font.
    EXPECT_EQ(Font_AddSprite(sprite, 0xFFFE, false, 0), -1);
    EXPECT_EQ(Font_AddSprite(sprite, -1, false, 0), -1);
    EXPECT_EQ(Font_GetCount(), 1);
    // A replace builds first, keeps the slot's name and fills a deleted slot.
    ASSERT_TRUE(Font_Delete(0));
    // Starting at 97 puts 'a' at glyph 1, right after the space.
    EXPECT_TRUE(Font_ReplaceSprite(0, sprite, 97, false, 0));
    EXPECT_EQ(Font_Find(0)->glyphs[1]->code, 'a');
    // Slot 1 never existed, so the replace fails.
    EXPECT_FALSE(Font_ReplaceSprite(1, sprite, 97, false, 0));
}

}  // namespace
