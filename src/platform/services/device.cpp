/*
 * Holds the process-wide device in a function-local static, headless at first; installing null
 * changes nothing.
 */
#include "platform/services/device.h"

namespace zk {
namespace {
std::unique_ptr<Device>& slot() {
    static std::unique_ptr<Device> d = std::make_unique<HeadlessDevice>();
    return d;
}
}  // namespace

Device& Device::current() { return *slot(); }
void Device::install(std::unique_ptr<Device> d) {
    if (d) slot() = std::move(d);
}

}  // namespace zk
