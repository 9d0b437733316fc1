/*
 * Fires a sphere at a wall and prints its x and both spies' event totals after each step,
 * asserting nothing.
 */
#include "physics_fixture.h"
namespace zk::test {
TEST_F(PhysicsTest, Dbg) {
    GameObject& wall = object("wall", Vec3(3, 0, 0));
    boxShape(wall, Vec3(0.2f, 4, 4));
    auto& ws = spy(wall);
    GameObject& c = movingSphere("c", Vec3(1.5f, 0, 0), Vec3(5, 0, 0));
    auto& cs = spy(c);
    for (int i=0;i<20;++i){ step(); printf("%d x=%f ws=%zu cs=%zu\n", i, c.position().x, ws.events.size(), cs.events.size()); }
}
}
