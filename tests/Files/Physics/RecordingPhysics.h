#pragma once
// A physics world for tests that records the fixture calls made into it, one line per call; the
// fixture's settings are written with the bind call, when the world takes them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Physics/Physics_Fixture.h"

inline std::string FormatCall(const char* fmt, double a, double b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

class RecordingFixture : public CPhysicsFixture {
public:
    explicit RecordingFixture(std::vector<std::string>* calls) : calls_(calls) {}
    void SetCircleShape(float radius) override { calls_->push_back(FormatCall("circle %g", radius)); }
    void SetPolygonShape() override { calls_->push_back("polygon"); }
    void AddPoint(float x, float y) override { calls_->push_back(FormatCall("point %g %g", x, y)); }

private:
    std::vector<std::string>* calls_;
};

class RecordingWorld : public CPhysicsWorld {
public:
    explicit RecordingWorld(float scale) : scale_(scale) {}
    float PixelToMetreScale() const override { return scale_; }
    CPhysicsFixture* FixtureCreate() override {
        fixture_ = std::make_unique<RecordingFixture>(&calls);
        fixture_->id = 7;
        calls.push_back("create 7");
        return fixture_.get();
    }
    void FixtureDelete(int id) override {
        calls.push_back("delete " + std::to_string(id));
        fixture_.reset();
    }
    void BindFixture(CPhysicsFixture* f, void* instance, float offsetX, float offsetY) override {
        char text[256];
        std::snprintf(text, sizeof text, "bind %d offset %g %g density %g restitution %g group %d damping %g %g "
                      "friction %g sensor %d awake %d kinematic %d",
                      f->id, offsetX, offsetY, f->density, f->restitution, f->collisionGroup, f->linearDamping,
                      f->angularDamping, f->friction, f->sensor, f->awake, f->kinematic);
        calls.push_back(text);
        boundInstance = instance;
    }

    std::vector<std::string> calls;
    void* boundInstance = nullptr;

private:
    float scale_;
    std::unique_ptr<RecordingFixture> fixture_;
};
