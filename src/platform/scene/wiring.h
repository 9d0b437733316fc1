#pragma once
// Wiring checks: the reference fields that a component marks required (the scene data always
// sets them) and finds empty. Tests run them over the built scene, so the code can rely on the
// marked references without guarding each use.
#include <string>
#include <vector>

namespace zk {

class GameObject;
class Scene;

// "path/to/Object: Component.field" for every required field left empty (a list: empty, or with
// an empty element) on `root` and its descendants, inactive ones included.
std::vector<std::string> missingRequiredRefs(const GameObject& root);
// The same over every live root of the scene.
std::vector<std::string> missingRequiredRefs(const Scene& scene);

}  // namespace zk
