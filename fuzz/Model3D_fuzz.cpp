// libFuzzer target: arbitrary bytes as a 3D model text in a buffer, loaded, saved back to a buffer and
// loaded again (the same commands must come back), then replayed into a recording.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Buffer/Buffer_Manager.h"
#include "FuzzStartUp.h"
#include "Graphics/Graphics_3D_Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    FuzzStartUp startUp;
    const int in = Buffer_Create(static_cast<int>(size > 0 ? size : 1), BUFFER_GROW, 1);
    if (size > 0) Buffer_Find(in)->WriteBlock(data, static_cast<int>(size), 0, -1, 0);
    C3DModel model;
    if (model.LoadFromBuffer(in)) {
        const int out = Buffer_Create(64, BUFFER_GROW, 1);
        model.SaveToBuffer(out);
        C3DModel again;
        if (!again.LoadFromBuffer(out) || again.Count() != model.Count()) std::abort();
        for (int i = 0; i < model.Count(); ++i)
            if (again.Command(i).kind != model.Command(i).kind) std::abort();
        Buffer_Free(out);
        // Only short models are replayed: every shape's steps are held to 128 already.
        if (model.Count() <= 256) model.Draw(0, 0, 0, -1);
    }
    Buffer_Free(in);
    return 0;
}
