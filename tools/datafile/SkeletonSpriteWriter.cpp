/*
 * Turns skeleton sprites into a SPRT chunk. ScrambleSkeletonText offsets each byte of a JSON or
 * atlas text by a rolling key. SkeletonSpriteChunk writes the chunk's record list first. It then
 * writes, for each sprite, the sprite header with fixed flags, kind 2, the optional speed pair,
 * the three block sizes and the texture size, and the three byte blocks.
 */
#include "datafile/SkeletonSpriteWriter.h"

#include "Animation/Animation_Skeleton.h"  // the scrambling seed the runner uses

namespace zkdata {

std::vector<uint8_t> ScrambleSkeletonText(const std::string& text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    uint8_t key = kSkeletonScrambleSeed;
    for (uint8_t& b : out) {
        // Each byte gains the current key, and the key then becomes key*(key+1) mod 256, so a seed
        // of 3 gives keys 3, 12, 156.
        b = static_cast<uint8_t>(b + key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
    return out;
}

std::vector<Label> SkeletonSpriteChunk(DataFileWriter& w, uint32_t major, const std::vector<SkeletonSpriteEntry>& sprites) {
    std::vector<Label> labels;
    // Labels exist before the chunk starts so that List can write every record's reference up
    // front; Place then pins each label at the start of its record.
    for (size_t i = 0; i < sprites.size(); ++i) labels.push_back(w.NewLabel());
    w.BeginChunk("SPRT");
    w.List(labels);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SkeletonSpriteEntry& s = sprites[i];
        w.Place(labels[i]);
        w.Ref(w.Str(s.name));
        for (int32_t v : {s.width, s.height, s.left, s.right, s.bottom, s.top}) w.S32(v);
        for (uint32_t v : {1u, 0u, 1u}) w.U32(v);  // transparent, smooth, preload
        for (int32_t v : {0, 0, s.xorigin, s.yorigin, -1}) w.S32(v);
        w.U32(1);  // the record's version word
        w.S32(2);  // kind: skeleton
        // Only major version 2 and later have the speed and speed type words.
        if (major >= 2) {
            w.F32(s.speed);
            w.S32(s.speedType);
        }
        const std::vector<uint8_t> json = ScrambleSkeletonText(s.json), atlas = ScrambleSkeletonText(s.atlas);
        w.U32(1);  // the skeleton body's version word
        w.U32(static_cast<uint32_t>(json.size()));
        w.U32(static_cast<uint32_t>(atlas.size()));
        w.U32(static_cast<uint32_t>(s.png.size()));
        w.U32(s.textureWidth);
        w.U32(s.textureHeight);
        w.Bytes(json);
        w.Bytes(atlas);
        w.Bytes(s.png);
        w.Align(4);
    }
    w.EndChunk();
    return labels;
}

}  // namespace zkdata
