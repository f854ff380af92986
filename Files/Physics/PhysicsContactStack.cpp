// The contacts a step solved, one record per fixture pair; a pair solved again in a later sub-step
// adds its manifold to its record.
#include <algorithm>
#include <functional>

#include "Physics/Physics_Fixture.h"
#include "Services/Console.h"

namespace {
size_t PairHash(const b2Fixture* a, const b2Fixture* b) {
    const uintptr_t lo = std::min(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    const uintptr_t hi = std::max(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    // Taking the smaller pointer first makes (a, b) and (b, a) hash alike, which matches SamePair
    // accepting either order.
    return std::hash<uintptr_t>()(lo * 0x9E3779B97F4A7C15ull ^ (hi + (lo << 6) + (lo >> 2)));
}
bool SamePair(const PhysicsContact& c, const b2Fixture* a, const b2Fixture* b) {
    return (c.fixtureA == a && c.fixtureB == b) || (c.fixtureA == b && c.fixtureB == a);
}
}  // namespace

// Open addressing with linear probing: table_ holds record index + 1, so 0 marks an empty slot and
// ends the probe. The size is a power of two, so & mask wraps the index. Returns the record index
// or -1.
int32_t PhysicsContactStack::Find(const b2Fixture* a, const b2Fixture* b) const {
    if (table_.empty()) return -1;
    const size_t mask = table_.size() - 1;
    for (size_t i = PairHash(a, b) & mask;; i = (i + 1) & mask) {
        const int32_t k = table_[i];
        if (k == 0) return -1;
        if (SamePair(records_[static_cast<size_t>(k - 1)], a, b)) return k - 1;
    }
}

// Rebuilds the table at the smallest power of two from 32 up that is at least twice count_ + 1,
// never below the current size. This keeps the table at most half full, so every probe reaches a
// 0. Example: count_ 20 needs 42, so 32 doubles to 64.
void PhysicsContactStack::Rehash() {
    size_t size = 32;
    while (size < static_cast<size_t>(count_ + 1) * 2) size *= 2;
    table_.assign(std::max(size, table_.size()), 0);
    const size_t mask = table_.size() - 1;
    for (int32_t k = 0; k < count_; ++k) {
        const PhysicsContact& c = records_[static_cast<size_t>(k)];
        size_t i = PairHash(c.fixtureA, c.fixtureB) & mask;
        while (table_[i] != 0) i = (i + 1) & mask;
        table_[i] = k + 1;
    }
}

void PhysicsContactStack::Record(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const b2Manifold* m = contact->GetManifold();
    PhysicsManifold manifold{};
    // The clamp keeps pointCount within the manifold's points array.
    manifold.pointCount = std::clamp(m->pointCount, 0, kPhysicsMaxManifoldPoints);
    manifold.normal = {wm.normal.x, wm.normal.y};
    for (int p = 0; p < kPhysicsMaxManifoldPoints; ++p) manifold.points[p] = {wm.points[p].x, wm.points[p].y};

    // A pair already recorded this step gets this manifold appended. Once kPhysicsMaxManifolds is
    // reached, the manifold is dropped with a console warning.
    const int32_t found = Find(fa, fb);
    if (found >= 0) {
        PhysicsContact& c = records_[static_cast<size_t>(found)];
        if (c.manifoldCount >= kPhysicsMaxManifolds) {
            if (dbg_csol) dbg_csol->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        c.manifolds[c.manifoldCount++] = manifold;
        return;
    }
    // records_ grows by 10 at a time and is never shrunk. Records past count_ survive Pop and
    // Clear, which Forget relies on.
    if (records_.size() == static_cast<size_t>(count_)) records_.resize(records_.size() + 10);
    PhysicsContact& c = records_[static_cast<size_t>(count_++)];
    c = PhysicsContact{};
    c.fixtureA = fa;
    c.fixtureB = fb;
    c.manifoldCount = 1;
    c.manifolds[0] = manifold;
    // If this record would leave the table more than half full, Rehash rebuilds it with the new
    // record already inside, so the direct insert is skipped.
    if (table_.size() < static_cast<size_t>(count_) * 2) {
        Rehash();
        return;
    }
    const size_t mask = table_.size() - 1;
    size_t i = PairHash(fa, fb) & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = count_;
}

// Hands records back newest first. The pointer stays valid until a later Record resizes records_.
PhysicsContact* PhysicsContactStack::Pop() {
    if (count_ == 0) return nullptr;
    return &records_[static_cast<size_t>(--count_)];
}

void PhysicsContactStack::Forget(const b2Fixture* fixture) {
    // Records keep their place in the table; a forgotten fixture no longer matches any pair. The
    // record just popped (whose events may be running) is forgotten in too.
    for (size_t k = 0; k < records_.size() && k <= static_cast<size_t>(count_); ++k) {
        PhysicsContact& c = records_[k];
        if (c.fixtureA == fixture) c.fixtureA = nullptr;
        if (c.fixtureB == fixture) c.fixtureB = nullptr;
    }
}

// Storage and table size are kept; zeroing table_ is enough because Find stops at the first 0.
void PhysicsContactStack::Clear() {
    count_ = 0;
    std::fill(table_.begin(), table_.end(), 0);
}
