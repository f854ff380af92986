// libFuzzer target: a skeleton atlas text read from arbitrary bytes, its pages made by a callback that
// refuses every third one, and its regions looked up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Animation/Skeleton_Atlas.h"

namespace {
bool Create(SkeletonAtlasPage& page, const std::string& path, void* user) {
    int& made = *static_cast<int*>(user);
    if (++made % 3 == 0 || path.empty()) return false;
    page.texture = made;
    return true;
}
void Dispose(SkeletonAtlasPage& page, void*) { page.texture = -1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int made = 0;
    SkeletonAtlasCallbacks cb;
    cb.create = Create;
    cb.dispose = Dispose;
    cb.user = &made;
    std::string error;
    auto atlas = SkeletonAtlas::Read(reinterpret_cast<const char*>(data), size, "pages/", cb, &error);
    if (atlas)
        for (const SkeletonAtlasRegion& r : atlas->Regions()) atlas->FindRegion(r.name);
    return 0;
}
