// libFuzzer target: a skeleton JSON text read from arbitrary bytes over a small atlas, then every
// animation, skin and slot looked up by name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Animation/Skeleton_Atlas.h"
#include "Animation/Skeleton_Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string atlasText = "zkatlas 1\npage p.png 64 64\nregion head 0 0 0 16 16 0\nregion skin 0 16 0 32 32 0\n";
    static const auto atlas = SkeletonAtlas::Read(atlasText.data(), atlasText.size(), "", SkeletonAtlasCallbacks{}, nullptr);
    std::string error;
    auto d = SkeletonData::Read(reinterpret_cast<const char*>(data), size, *atlas, &error);
    if (d) {
        for (const SkeletonAnimationData& a : d->animations) d->FindAnimation(a.name);
        for (const SkeletonSkinData& s : d->skins)
            for (const SkeletonSkinData::Entry& e : s.entries) s.Find(e.slot, e.attachment.name);
        for (const SkeletonSlotData& s : d->slots) d->FindBone(d->bones[static_cast<size_t>(s.bone)].name);
    }
    return 0;
}
