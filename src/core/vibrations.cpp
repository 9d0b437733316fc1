/*
 * Caches the stored switch on awake, a missing key counting as on, for peek().
 */
#include "core/vibrations.h"

#include "platform/services/device.h"
#include "platform/services/prefs.h"

namespace zk {

void Vibrations::awake() { active = PlayerPrefs::getInt("vibration", 1) == 1; }

void Vibrations::peek() {
    if (active) Device::current().vibrate(25);
}

}  // namespace zk
