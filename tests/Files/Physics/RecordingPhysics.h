/*
 * RecordingWorld stands in for CPhysicsWorld: FixtureCreate hands out a RecordingFixture that
 * writes into the world's own calls list, so create, shape, point, bind and delete lines land in
 * one ordered list a test can compare. The world holds at most one fixture at a time, numbered 7
 * every time. RecordingBody is separate: its getters return public fields a test sets directly,
 * and each setter changes its field and appends a line to its own calls list.
 */
#pragma once
// A physics world for tests that records the fixture calls made into it, one line per call; the
// fixture's settings are written with the bind call, when the world takes them. Its library world
// stays empty.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Physics/Physics_Fixture.h"

// Formats up to two numbers into a 96-byte buffer; longer text is cut by snprintf. Formats with
// one specifier leave b unused, and float arguments arrive as doubles, as %g and %.9g expect.
inline std::string FormatCall(const char* fmt, double a, double b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

class RecordingFixture : public CPhysicsFixture {
public:
    // calls is not owned: it points at the world's list, which must outlive the fixture.
    explicit RecordingFixture(std::vector<std::string>* calls) : calls_(calls) {}
    void SetCircleShape(float radius) override { calls_->push_back(FormatCall("circle %g", radius)); }
    void SetPolygonShape() override { calls_->push_back("polygon"); }
    // Always reports the point as accepted.
    bool AddPoint(float x, float y) override {
        calls_->push_back(FormatCall("point %g %g", x, y));
        return true;
    }

private:
    std::vector<std::string>* calls_;
};

class RecordingWorld : public CPhysicsWorld {
public:
    // The scale is also kept in scale_ so PixelToMetreScale returns exactly the value given.
    explicit RecordingWorld(float scale) : CPhysicsWorld(scale, 60), scale_(scale) {}
    float PixelToMetreScale() const override { return scale_; }
    // A second create replaces the fixture held from the first; the id is 7 every time.
    CPhysicsFixture* FixtureCreate() override {
        fixture_ = std::make_unique<RecordingFixture>(&calls);
        fixture_->id = 7;
        calls.push_back("create 7");
        return fixture_.get();
    }
    // The id is only recorded; whichever fixture is held is destroyed, whatever id is passed.
    void FixtureDelete(int id) override {
        calls.push_back("delete " + std::to_string(id));
        fixture_.reset();
    }
    // Writes the fixture's settings as they stand at bind time, so setters called before bind show
    // up only here; returns 0 and remembers the instance for the test to check.
    int32_t BindFixture(CPhysicsFixture* f, void* instance, float offsetX, float offsetY) override {
        char text[256];
        std::snprintf(text, sizeof text, "bind %d offset %g %g density %g restitution %g group %d damping %g %g "
                      "friction %g sensor %d awake %d kinematic %d",
                      f->id, offsetX, offsetY, f->density, f->restitution, f->collisionGroup, f->linearDamping,
                      f->angularDamping, f->friction, f->sensor, f->awake, f->kinematic);
        calls.push_back(text);
        boundInstance = instance;
        return 0;
    }

    std::vector<std::string> calls;
    void* boundInstance = nullptr;

private:
    float scale_;
    std::unique_ptr<RecordingFixture> fixture_;
};

// A body for tests: its values are plain fields, and every setter is recorded as a line.
class RecordingBody : public CPhysicsObject {
public:
    PhysicsVec GetPosition() const override { return position; }
    float GetAngle() const override { return angle; }
    PhysicsVec GetLinearVelocity() const override { return velocity; }
    float GetAngularVelocity() const override { return angularVelocity; }
    float GetMass() const override { return mass; }
    float GetCentralInertia() const override { return inertia; }
    PhysicsVec GetLocalCenter() const override { return localCenter; }
    PhysicsVec GetWorldCenter() const override { return worldCenter; }
    float GetLinearDamping() const override { return linearDamping; }
    float GetAngularDamping() const override { return angularDamping; }
    PhysicsBodyType GetType() const override { return type; }
    bool IsAwake() const override { return awake; }
    bool IsBullet() const override { return bullet; }
    bool IsFixedRotation() const override { return fixedRotation; }
    bool IsActive() const override { return active; }

    void SetPosition(float x, float y) override {
        position = {x, y};
        // %.9g prints enough digits to give back the exact float, so recorded lines can be
        // compared as text.
        calls.push_back(FormatCall("position %.9g %.9g", x, y));
    }
    void SetLinearVelocity(float x, float y) override {
        velocity = {x, y};
        calls.push_back(FormatCall("velocity %.9g %.9g", x, y));
    }
    // Setting the rotation or the angular velocity also wakes the body; the other setters leave
    // awake as it is.
    void SetRotation(float radians) override {
        angle = radians;
        awake = true;
        calls.push_back(FormatCall("rotation %.9g", radians));
    }
    void SetAngularVelocity(float w) override {
        angularVelocity = w;
        awake = true;
        calls.push_back(FormatCall("angular velocity %.9g", w));
    }
    void SetLinearDamping(float d) override {
        linearDamping = d;
        calls.push_back(FormatCall("linear damping %.9g", d));
    }
    void SetAngularDamping(float d) override {
        angularDamping = d;
        calls.push_back(FormatCall("angular damping %.9g", d));
    }
    void SetBullet(bool on) override {
        bullet = on;
        // The bool goes through as a double, so it prints as 1 or 0.
        calls.push_back(FormatCall("bullet %g", on));
    }
    void SetFixedRotation(bool on) override {
        fixedRotation = on;
        calls.push_back(FormatCall("fixed rotation %g", on));
    }
    void SetActive(bool on) override {
        active = on;
        calls.push_back(FormatCall("active %g", on));
    }

    PhysicsVec position{0, 0}, velocity{0, 0}, localCenter{0, 0}, worldCenter{0, 0};
    float angle = 0, angularVelocity = 0, mass = 0, inertia = 0, linearDamping = 0, angularDamping = 0;
    PhysicsBodyType type = PHYSICS_BODY_DYNAMIC;
    bool awake = true, bullet = false, fixedRotation = false, active = true;
    // Setter lines only, in call order; getters add nothing.
    std::vector<std::string> calls;
};
