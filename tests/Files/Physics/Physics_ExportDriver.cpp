// Writes particles' export bytes for the Python reader: each input line "p flags x y vx vy r g b a
// category" adds a particle (pixels, f = 0.1), each "w flags" answers the bytes the export writes
// for every particle, in hex, on one line.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Buffer/IBuffer.h"
#include "Physics/Physics_Fixture.h"

int main() {
    CPhysicsWorld world(0.1f, 60);
    const float f = world.pixelsToMetres;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "p") {
            uint32_t flags, r, g, b, a;
            float x, y, vx, vy;
            int32_t category;
            in >> flags >> x >> y >> vx >> vy >> r >> g >> b >> a >> category;
            world.particles.Create(flags, b2Vec2(x * f, y * f), b2Vec2(vx * f, vy * f),
                                   r | g << 8 | b << 16 | a << 24, category);
        } else if (op == "w") {
            uint32_t what;
            in >> what;
            IBuffer buffer;   // grows as the writes need
            world.particles.WriteData(&buffer, what, 0, world.particles.Count(), f);
            for (int i = 0; i < buffer.usedSize; ++i) std::printf("%02x", buffer.data[i]);
            std::printf("\n");
        }
    }
    return 0;
}
