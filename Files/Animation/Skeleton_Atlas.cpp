// The atlas text, line by line: "zkatlas 1" first, then "page <file> <width> <height>" and
// "region <name> <page> <x> <y> <width> <height> <rotated>" lines in any order after their page;
// blank lines and lines starting with '#' are skipped. The text comes from outside the program:
// every number is checked whole and every rectangle must lie on its page.
#include "Animation/Skeleton_Atlas.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

// The header's first word; its version must parse in 0..1000000 and then equal kVersion, or the
// text is refused.
constexpr std::string_view kFormat = "zkatlas";
constexpr int kVersion = 1;

// Whitespace-separated words of one line.
size_t Words(std::string_view line, std::string_view* out, size_t room) {
    // Only spaces and tabs separate words, and "a  b\t c" gives three. As soon as a word would
    // exceed room, room + 1 is returned and that word is not stored.
    size_t n = 0, i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) {
            if (n == room) return room + 1;
            out[n++] = line.substr(start, i - start);
        }
    }
    return n;
}

// A whole decimal integer within [lo, hi].
bool Int(std::string_view word, long lo, long hi, int* out) {
    // Eleven characters fit "-2147483648". The word is copied so that strtol sees a terminated
    // string.
    if (word.empty() || word.size() > 11) return false;
    char buf[12];
    word.copy(buf, word.size());
    buf[word.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(buf, &end, 10);
    // end must reach the word's last character, so "12x" fails, and errno catches values beyond
    // long. The range check comes before the cast to int.
    if (errno != 0 || end != buf + word.size() || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

SkeletonAtlas::~SkeletonAtlas() {
    // Only pages marked fromText by Read are disposed; pages added through AddPage stay with the
    // caller.
    if (m_callbacks.dispose == nullptr) return;
    for (SkeletonAtlasPage& p : m_pages)
        if (p.fromText) m_callbacks.dispose(p, m_callbacks.user);
}

void SkeletonAtlas::SetCoordinates(SkeletonAtlasRegion& r) const {
    const SkeletonAtlasPage& p = m_pages[static_cast<size_t>(r.page)];
    // A rotated region covers height × width on its page. At (10, 20), 30×40 rotated on a 100×200
    // page, it gives u 0.1..0.5 and v 0.1..0.25.
    const int w = r.rotated ? r.height : r.width, h = r.rotated ? r.width : r.height;
    // A page of size zero divides by 1 instead.
    const float pw = p.width > 0 ? static_cast<float>(p.width) : 1.0f;
    const float ph = p.height > 0 ? static_cast<float>(p.height) : 1.0f;
    r.u = static_cast<float>(r.x) / pw;
    r.v = static_cast<float>(r.y) / ph;
    r.u2 = static_cast<float>(r.x + w) / pw;
    r.v2 = static_cast<float>(r.y + h) / ph;
}

int SkeletonAtlas::AddPage(const std::string& name, int width, int height, int texture) {
    SkeletonAtlasPage p;
    p.name = name;
    p.width = width;
    p.height = height;
    p.texture = texture;
    m_pages.push_back(std::move(p));
    return static_cast<int>(m_pages.size()) - 1;
}

int SkeletonAtlas::AddRegion(const std::string& name, int page, int x, int y, int width, int height, bool rotated) {
    // The page must exist before its regions; -1 otherwise. Coordinates use the page size as it is
    // now.
    if (page < 0 || static_cast<size_t>(page) >= m_pages.size()) return -1;
    SkeletonAtlasRegion r;
    r.name = name;
    r.page = page;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.rotated = rotated;
    SetCoordinates(r);
    m_regions.push_back(std::move(r));
    return static_cast<int>(m_regions.size()) - 1;
}

const SkeletonAtlasRegion* SkeletonAtlas::FindRegion(const std::string& name) const {
    // A linear search where the first of several duplicate names wins. The pointer can go stale
    // once a later AddRegion makes the vector grow.
    for (const SkeletonAtlasRegion& r : m_regions)
        if (r.name == name) return &r;
    return nullptr;
}

std::unique_ptr<SkeletonAtlas> SkeletonAtlas::Read(const char* text, size_t length, const std::string& folder,
                                                   const SkeletonAtlasCallbacks& callbacks, std::string* error) {
    std::string scratch;
    // A null error pointer still gets a message, written into a local string that is thrown away.
    std::string& err = error != nullptr ? *error : scratch;
    err.clear();
    if (text == nullptr || length > kSkeletonAtlasMaxText) {
        err = "atlas text missing or too long";
        return nullptr;
    }
    auto atlas = std::make_unique<SkeletonAtlas>();
    const std::string_view all(text, length);
    bool header = false;
    size_t lineNo = 0;
    const auto fail = [&](const char* what) {
        err = std::string(what) + " on line " + std::to_string(lineNo);
        return nullptr;
    };
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(at, end - at);
        // Past the last line, at exceeds the size and the loop ends. lineNo counts skipped lines
        // too, so messages match the text.
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view w[9];
        const size_t n = Words(line, w, 8);
        // Comments are tested before the word limit, so a long '#' line is still skipped.
        if (n == 0 || w[0][0] == '#') continue;
        if (n > 8) return fail("too many words");
        if (!header) {
            int version = 0;
            // The header must be the first line that is neither blank nor a comment, with exactly
            // two words.
            if (n != 2 || w[0] != kFormat || !Int(w[1], 0, 1000000, &version)) return fail("not an atlas");
            if (version != kVersion) return fail("unknown atlas version");
            header = true;
            continue;
        }
        if (w[0] == "page") {
            int width = 0, height = 0;
            if (n != 4 || !Int(w[2], 1, kSkeletonAtlasMaxSide, &width) || !Int(w[3], 1, kSkeletonAtlasMaxSide, &height))
                return fail("bad page");
            if (atlas->m_pages.size() >= kSkeletonAtlasMaxEntries) return fail("too many pages");
            atlas->AddPage(std::string(w[1]), width, height, -1);
        } else if (w[0] == "region") {
            int page = 0, x = 0, y = 0, rw = 0, rh = 0, rotated = 0;
            if (n != 8 || !Int(w[2], 0, kSkeletonAtlasMaxEntries, &page) || !Int(w[3], 0, kSkeletonAtlasMaxSide, &x) ||
                !Int(w[4], 0, kSkeletonAtlasMaxSide, &y) || !Int(w[5], 0, kSkeletonAtlasMaxSide, &rw) ||
                !Int(w[6], 0, kSkeletonAtlasMaxSide, &rh) || !Int(w[7], 0, 1, &rotated))
                return fail("bad region");
            if (static_cast<size_t>(page) >= atlas->m_pages.size()) return fail("region on a missing page");
            const SkeletonAtlasPage& p = atlas->m_pages[static_cast<size_t>(page)];
            // The footprint follows the rotation. On a 256-wide page, a rotated 100×50 region at x
            // 220 needs 50 columns, and 270 > 256 fails.
            const int pw = rotated ? rh : rw, ph = rotated ? rw : rh;
            if (x + pw > p.width || y + ph > p.height) return fail("region outside its page");
            if (atlas->m_regions.size() >= kSkeletonAtlasMaxEntries) return fail("too many regions");
            atlas->AddRegion(std::string(w[1]), page, x, y, rw, rh, rotated != 0);
        } else {
            return fail("unknown line");
        }
    }
    if (!header) {
        err = "not an atlas";
        return nullptr;
    }
    // The pages' images: the callbacks may give each page its texture and real size. When one
    // fails, the pages made before it are disposed with the atlas.
    atlas->m_callbacks = callbacks;
    for (SkeletonAtlasPage& p : atlas->m_pages) {
        // With no create callback, every page is taken as is and marked fromText.
        if (callbacks.create != nullptr && !callbacks.create(p, folder + p.name, callbacks.user)) {
            err = "page image " + p.name + " could not be made";
            return nullptr;
        }
        p.fromText = true;
    }
    // Recomputed because create may have changed the page sizes after the regions were parsed.
    for (SkeletonAtlasRegion& r : atlas->m_regions) atlas->SetCoordinates(r);
    return atlas;
}
