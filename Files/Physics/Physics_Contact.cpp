/*
 * Answers a collision event's questions about the current contact's points for one body. The count
 * sums the clamped point counts of the contact's manifolds. A point index is walked through those
 * manifolds in order to find the manifold holding it and its index there, and the point or that
 * manifold's normal is read from the result. Everything reads currentContact, so these answer only
 * while the world has one set.
 */
#include "Physics/Physics_Fixture.h"

namespace {
// Counts beyond what a manifold or contact holds are never trusted.
int Points(const PhysicsManifold& m) {
    return m.pointCount < 0 ? 0 : m.pointCount > kPhysicsMaxManifoldPoints ? kPhysicsMaxManifoldPoints : m.pointCount;
}
int Manifolds(const PhysicsContact& c) {
    return c.manifoldCount < 0 ? 0 : c.manifoldCount > kPhysicsMaxManifolds ? kPhysicsMaxManifolds : c.manifoldCount;
}
}  // namespace

int CPhysicsWorld::GetCollisionPointCount(const CPhysicsObject* body) const {
    const PhysicsContact* c = currentContact;
    if (!c || !body || (c->bodyA != body && c->bodyB != body)) return 0;
    int count = 0;
    for (int m = 0; m < Manifolds(*c); ++m) count += Points(c->manifolds[m]);
    return count;
}

const PhysicsManifold* CPhysicsWorld::ManifoldOfPoint(const CPhysicsObject* body, int n, int* within) const {
    // The count is 0 when there is no current contact or the body is not in it, so every n is
    // refused and the loop below never meets a null contact. Example: manifolds of 2 and 1 points
    // with n = 2 skip the first (n becomes 0) and answer the second, within 0.
    if (n < 0 || n >= GetCollisionPointCount(body)) return nullptr;
    for (int m = 0; m < Manifolds(*currentContact); ++m) {
        const PhysicsManifold& manifold = currentContact->manifolds[m];
        if (n < Points(manifold)) {
            *within = n;
            return &manifold;
        }
        n -= Points(manifold);
    }
    return nullptr;
}

bool CPhysicsWorld::GetCollisionPoint(const CPhysicsObject* body, int n, PhysicsVec* point) const {
    int within = 0;
    const PhysicsManifold* m = ManifoldOfPoint(body, n, &within);
    if (m) *point = m->points[within];
    return m != nullptr;
}

bool CPhysicsWorld::GetCollisionNormal(const CPhysicsObject* body, int n, PhysicsVec* normal) const {
    int within = 0;
    const PhysicsManifold* m = ManifoldOfPoint(body, n, &within);
    if (m) *normal = m->normal;
    return m != nullptr;
}
