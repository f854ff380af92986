#pragma once
// A current context on a stepped device for one fuzz input, released at the end of the scope.
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Sound/ZKOpenAL/ALu.h"

struct FuzzSteppedContext {
    zkal::ALCdevice_stepped* device = new zkal::ALCdevice_stepped;
    zkal::ALCcontext_rec* context = nullptr;
    FuzzSteppedContext() {
        zkal::ALu_BuildPanningTable(device);
        device->StartPlayback();
        context = zkal::alcCreateContext(device, nullptr);
        zkal::alcMakeContextCurrent(context);
    }
    ~FuzzSteppedContext() {
        zkal::alcMakeContextCurrent(nullptr);
        zkal::alcDestroyContext(context);
        zkal::alcCloseDevice(device);
        zkal::ALu_Release();
    }
    FuzzSteppedContext(const FuzzSteppedContext&) = delete;
    FuzzSteppedContext& operator=(const FuzzSteppedContext&) = delete;
};
