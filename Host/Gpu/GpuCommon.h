#pragma once
// What both back ends share: vertex layouts, injected health, capability overrides and counters.
#include <memory>
#include <vector>

#include "Host/Gpu/Gpu.h"

namespace gpu {

class DeviceBase : public Device {
public:
    const Caps& caps() const override { return m_caps; }
    Health health() const override { return m_health; }
    const DeviceSettings& settings() const override { return m_settings; }
    const VertexLayout* layoutFromFlags(uint32_t fvf) override;
    const VertexLayout* createLayout(const VertexElement* elements, int count) override;
    FrameStats frameStats() const override { return m_stats; }
    void injectLoss(Health state) override { m_health = state; }
    void overrideCaps(const Caps& caps) override { m_caps = caps; }
    // Streams keep their bytes in memory; a draw sends the range it reads.
    VertexStream* createStream(size_t bytes, bool dynamic) override;
    void destroy(VertexStream* stream) override;
    void* map(VertexStream* stream, size_t offset, size_t length, MapMode mode) override;
    void unmap(VertexStream* stream) override;
    void drawStream(Primitive kind, const VertexLayout* layout, VertexStream* stream, size_t offset, int stride,
                    int count) override;

protected:
    // The sample count a setting gets: the requested one when offered, else 0.
    int SupportedSamples(int samples) const;

    Caps m_caps;
    Health m_health = Health::Ok;
    DeviceSettings m_settings;
    FrameStats m_stats;

private:
    struct FlagLayout {
        uint32_t fvf;
        std::unique_ptr<VertexLayout> layout;
    };
    std::vector<FlagLayout> m_flagLayouts;
    std::vector<std::unique_ptr<VertexLayout>> m_layouts;
    std::vector<std::unique_ptr<VertexStream>> m_streams;
};

}  // namespace gpu
