#pragma once
// A font resource. First form: the record exists so the registry can hold one per slot; its glyphs
// and texture come with the fonts themselves.

class CFontQV {
public:
    CFontQV() = default;
    virtual ~CFontQV() = default;
    CFontQV(const CFontQV&) = delete;
    CFontQV& operator=(const CFontQV&) = delete;
};
