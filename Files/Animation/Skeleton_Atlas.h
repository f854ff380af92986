#pragma once
// The atlas of a skeleton sprite: texture pages and the named regions on them that attachments
// draw. Read from our atlas text (tools/skeleton/README.md), or made by hand for attachments built
// from sprite frames. A page's texture comes from the owner's callbacks: `create` is called once for
// every page read from text, with the page's file name behind the folder prefix, and may set the
// page's texture and size; `dispose` is called for every such page when the atlas goes.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct SkeletonAtlasPage {
    std::string name;       // the image's file name as the atlas gives it
    int width = 0, height = 0;
    int texture = -1;       // texture page id, -1 none
    bool fromText = false;  // read from text: the callbacks own its texture
};

struct SkeletonAtlasRegion {
    std::string name;
    int page = 0;                       // index into the pages
    int x = 0, y = 0, width = 0, height = 0;  // the region's size as drawn; on the page when not rotated
    bool rotated = false;               // stored turned a quarter: it covers height × width on the page
    float u = 0, v = 0, u2 = 0, v2 = 0; // its rectangle on the page over the page's size
};

struct SkeletonAtlasCallbacks {
    // False when the page's image cannot be made: the atlas is refused.
    bool (*create)(SkeletonAtlasPage& page, const std::string& path, void* user) = nullptr;
    void (*dispose)(SkeletonAtlasPage& page, void* user) = nullptr;
    void* user = nullptr;
};

// Limits no real atlas reaches; past them the text is refused.
constexpr size_t kSkeletonAtlasMaxText = 16u << 20;
constexpr size_t kSkeletonAtlasMaxEntries = 10000;
constexpr int kSkeletonAtlasMaxSide = 16384;

class SkeletonAtlas {
public:
    SkeletonAtlas() = default;
    ~SkeletonAtlas();
    SkeletonAtlas(const SkeletonAtlas&) = delete;
    SkeletonAtlas& operator=(const SkeletonAtlas&) = delete;

    // The atlas of a text of `length` bytes, or null with the reason in *error. Page images are
    // looked up as folder + file name.
    static std::unique_ptr<SkeletonAtlas> Read(const char* text, size_t length, const std::string& folder,
                                               const SkeletonAtlasCallbacks& callbacks, std::string* error);

    // Hand-made pages and regions (texture coordinates from the page's size); each answers its index.
    int AddPage(const std::string& name, int width, int height, int texture);
    int AddRegion(const std::string& name, int page, int x, int y, int width, int height, bool rotated);

    // The first region with the name, or null.
    const SkeletonAtlasRegion* FindRegion(const std::string& name) const;
    const std::vector<SkeletonAtlasPage>& Pages() const { return m_pages; }
    const std::vector<SkeletonAtlasRegion>& Regions() const { return m_regions; }

private:
    void SetCoordinates(SkeletonAtlasRegion& r) const;

    std::vector<SkeletonAtlasPage> m_pages;
    std::vector<SkeletonAtlasRegion> m_regions;
    SkeletonAtlasCallbacks m_callbacks;
};
