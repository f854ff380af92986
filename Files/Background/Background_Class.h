#pragma once
// A background resource. First form: the record exists so the registry can hold one per slot; its
// image, texture and frame entry come with the backgrounds themselves.

class CBackground {
public:
    CBackground() = default;
    virtual ~CBackground() = default;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;
};
