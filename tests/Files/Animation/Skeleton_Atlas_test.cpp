// The skeleton atlas text: pages and regions with their texture coordinates, the page callbacks with
// the folder prefix, refused texts with the line they fail on, and hand-made pages and regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/Skeleton_Atlas.h"

namespace ZK_UNITY_ID {

namespace {

// Records what the atlas asks of the callbacks: each path given to create and each page name given
// to dispose, in call order. failOn names a page whose image cannot be made.
struct Calls {
    std::vector<std::string> created, disposed;
    std::string failOn;
    int width = 0, height = 0;  // when set, the size the image turns out to have
};

// Fails for the page named failOn, compared with page.name, which has no folder, while path does.
// Otherwise the texture is the count of images made so far, so the first page gets 1 and the
// second 2.
bool Create(SkeletonAtlasPage& page, const std::string& path, void* user) {
    auto* c = static_cast<Calls*>(user);
    c->created.push_back(path);
    if (page.name == c->failOn) return false;
    page.texture = static_cast<int>(c->created.size());
    if (c->width > 0) {
        page.width = c->width;
        page.height = c->height;
    }
    return true;
}

// Records the bare page name, so the expected lists hold no folder prefix.
void Dispose(SkeletonAtlasPage& page, void* user) { static_cast<Calls*>(user)->disposed.push_back(page.name); }

// The user pointer is c itself, so c must outlive the atlas, whose pages are disposed through it
// when it is destroyed.
SkeletonAtlasCallbacks With(Calls& c) {
    SkeletonAtlasCallbacks cb;
    cb.create = Create;
    cb.dispose = Dispose;
    cb.user = &c;
    return cb;
}

// The folder goes before each page name only in the path given to create.
std::unique_ptr<SkeletonAtlas> Read(const std::string& text, Calls& c, std::string* error = nullptr,
                                    const std::string& folder = "") {
    return SkeletonAtlas::Read(text.data(), text.size(), folder, With(c), error);
}

TEST(SkeletonAtlas, PagesAndRegionsWithTheirCoordinates) {
    // The header ends in CRLF, the comment and blank lines are skipped, and words may be split by
    // two spaces or a tab. A region line holds name, page index, x, y, width, height and a rotated
    // flag.
    const std::string text =
        "zkatlas 1\r\n"
        "# two pages\n"
        "\n"
        "page body.png 256 128\n"
        "region head 0 0 0 64 32 0\n"
        "region arm 0 64 32 16 48 1\n"
        "page  extra.png\t32 32\n"
        "region dot 1 8 8 8 8 0\n"
        "region head 1 0 0 4 4 0\n";
    Calls c;
    auto atlas = Read(text, c, nullptr, "skins/");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(c.created, (std::vector<std::string>{"skins/body.png", "skins/extra.png"}));
    ASSERT_EQ(atlas->Pages().size(), 2u);
    EXPECT_EQ(atlas->Pages()[1].name, "extra.png");
    EXPECT_EQ(atlas->Pages()[1].texture, 2);
    struct Case {
        size_t index;
        const char* name;
        int page;
        float u, v, u2, v2;
    };
    // head on body.png (256 × 128) at 0, 0 with 64 × 32 gives u2 64 / 256 = 0.25 and v2 32 / 128 =
    // 0.25. arm at 64, 32 spans 48 × 16 on the page, so u2 is 112 / 256 = 0.4375 and v2 is 48 /
    // 128 = 0.375.
    const Case cases[] = {
        {0, "head", 0, 0, 0, 0.25f, 0.25f},
        // Rotated: 16 × 48 as drawn, 48 × 16 on the page.
        {1, "arm", 0, 0.25f, 0.25f, 0.4375f, 0.375f},
        {2, "dot", 1, 0.25f, 0.25f, 0.5f, 0.5f},
    };
    for (const Case& k : cases) {
        const SkeletonAtlasRegion& r = atlas->Regions()[k.index];
        EXPECT_EQ(r.name, k.name);
        EXPECT_EQ(r.page, k.page) << k.name;
        EXPECT_FLOAT_EQ(r.u, k.u) << k.name;
        EXPECT_FLOAT_EQ(r.v, k.v) << k.name;
        EXPECT_FLOAT_EQ(r.u2, k.u2) << k.name;
        EXPECT_FLOAT_EQ(r.v2, k.v2) << k.name;
    }
    EXPECT_TRUE(atlas->Regions()[1].rotated);
    EXPECT_EQ(atlas->Regions()[1].width, 16);
    EXPECT_EQ(atlas->FindRegion("head"), &atlas->Regions()[0]) << "the first of a name";
    EXPECT_EQ(atlas->FindRegion("tail"), nullptr);
    // Destroying the atlas disposes its pages in the order they were read.
    atlas.reset();
    EXPECT_EQ(c.disposed, (std::vector<std::string>{"body.png", "extra.png"}));
}

TEST(SkeletonAtlas, TheImagesSizeGivesTheCoordinates) {
    Calls c;
    // The made image's 512 × 256 replaces the declared 256 × 128, so u is 128 / 512 = 0.25 and v2
    // is (64 + 32) / 256 = 0.375, where the declared size would give 0.5 and 0.75.
    c.width = 512;
    c.height = 256;
    auto atlas = Read("zkatlas 1\npage a.png 256 128\nregion r 0 128 64 64 32 0\n", c);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->Pages()[0].width, 512);
    EXPECT_FLOAT_EQ(atlas->Regions()[0].u, 0.25f);
    EXPECT_FLOAT_EQ(atlas->Regions()[0].v2, 0.375f);
}

TEST(SkeletonAtlas, RefusedTextsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Only an empty or comment-only text has no line number. A rotated 6 × 2 region needs 6 rows,
    // more than the page's 4. A negative coordinate is a bad region, not one outside its page.
    const Case cases[] = {
        {"", "not an atlas"},
        {"# only a comment\n", "not an atlas"},
        {"page a.png 4 4\n", "not an atlas on line 1"},
        {"zkatlas 2\n", "unknown atlas version on line 1"},
        {"zkatlas one\n", "not an atlas on line 1"},
        {"zkatlas 1\npage a.png 4\n", "bad page on line 2"},
        {"zkatlas 1\npage a.png 4 0\n", "bad page on line 2"},
        {"zkatlas 1\npage a.png 4x 4\n", "bad page on line 2"},
        {"zkatlas 1\npage a.png 99999999999 4\n", "bad page on line 2"},
        {"zkatlas 1\npage a.png 16385 4\n", "bad page on line 2"},
        {"zkatlas 1\nregion r 0 0 0 1 1 0\n", "region on a missing page on line 2"},
        {"zkatlas 1\npage a.png 8 8\nregion r 1 0 0 1 1 0\n", "region on a missing page on line 3"},
        {"zkatlas 1\npage a.png 8 8\nregion r 0 4 0 5 1 0\n", "region outside its page on line 3"},
        {"zkatlas 1\npage a.png 8 8\nregion r 0 0 4 1 5 0\n", "region outside its page on line 3"},
        {"zkatlas 1\npage a.png 8 4\nregion r 0 0 0 6 2 1\n", "region outside its page on line 3"},
        {"zkatlas 1\npage a.png 8 8\nregion r 0 -1 0 1 1 0\n", "bad region on line 3"},
        {"zkatlas 1\npage a.png 8 8\nregion r 0 0 0 1 1 2\n", "bad region on line 3"},
        {"zkatlas 1\npage a.png 8 8\nregion r 0 0 0 1 1\n", "bad region on line 3"},
        {"zkatlas 1\npage a.png 8 8 1 2 3 4 5 6\n", "too many words on line 2"},
        {"zkatlas 1\nbone b\n", "unknown line on line 2"},
    };
    for (const Case& k : cases) {
        Calls c;
        std::string error;
        EXPECT_EQ(Read(k.text, c, &error), nullptr) << k.text;
        EXPECT_EQ(error, k.error) << k.text;
        // Images are made only once the whole text is accepted, so an error after a good page line
        // still makes none.
        EXPECT_TRUE(c.created.empty()) << "no image is made for a refused text: " << k.text;
    }
    Calls c;
    std::string error;
    // One byte over kSkeletonAtlasMaxText gets its own message, not the one a comment-only text
    // gets.
    const std::string huge(kSkeletonAtlasMaxText + 1, '#');
    EXPECT_EQ(SkeletonAtlas::Read(huge.data(), huge.size(), "", With(c), &error), nullptr);
    EXPECT_EQ(error, "atlas text missing or too long");
}

TEST(SkeletonAtlas, APageImageThatCannotBeMadeRefusesTheAtlasAndFreesTheEarlierPages) {
    Calls c;
    // b.png fails, so c.png is never tried; a.png is disposed, and b.png, never made, is not.
    c.failOn = "b.png";
    std::string error;
    EXPECT_EQ(Read("zkatlas 1\npage a.png 4 4\npage b.png 4 4\npage c.png 4 4\n", c, &error), nullptr);
    EXPECT_EQ(error, "page image b.png could not be made");
    EXPECT_EQ(c.created, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(c.disposed, (std::vector<std::string>{"a.png"}));
}

TEST(SkeletonAtlas, HandMadePagesAndRegionsAreNotDisposed) {
    Calls c;
    {
        SkeletonAtlas atlas;
        // AddPage returns the new page's index and keeps the texture 7 as given.
        const int page = atlas.AddPage("spr_arm", 64, 32, 7);
        // Region 0 at 16, 8, sized 32 × 16 on the 64 × 32 page, gives u 16 / 64 = 0.25, v 8 / 32 =
        // 0.25, u2 48 / 64 = 0.75 and v2 24 / 32 = 0.75. A page index past the last gives -1.
        EXPECT_EQ(atlas.AddRegion("arm", page, 16, 8, 32, 16, false), 0);
        EXPECT_EQ(atlas.AddRegion("bad", page + 1, 0, 0, 1, 1, false), -1);
        const SkeletonAtlasRegion* r = atlas.FindRegion("arm");
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(r->u, 0.25f);
        EXPECT_FLOAT_EQ(r->v, 0.25f);
        EXPECT_FLOAT_EQ(r->u2, 0.75f);
        EXPECT_FLOAT_EQ(r->v2, 0.75f);
        EXPECT_EQ(atlas.Pages()[0].texture, 7);
    }
    EXPECT_TRUE(c.disposed.empty());
}

}  // namespace

}  // namespace ZK_UNITY_ID
