#pragma once
// Phone services that have no library on the desktop: vibration (and, later, sharing and store
// links). The game talks to the interface; the desktop implementation logs nothing and does
// nothing visible, the recording one lets tests see what was asked.
#include <memory>
#include <string>
#include <vector>

namespace zk {

class Device {
public:
    virtual ~Device() = default;
    // One vibration of the given length.
    virtual void vibrate(int milliseconds) = 0;

    // The process-wide device; a DesktopDevice unless replaced (tests install a RecordingDevice).
    static Device& current();
    static void install(std::unique_ptr<Device> d);
};

// A desktop has no vibration motor: the request is counted so the game can show it in debug.
class DesktopDevice final : public Device {
public:
    void vibrate(int milliseconds) override { ++vibrations; lastMilliseconds = milliseconds; }
    int vibrations = 0;
    int lastMilliseconds = 0;
};

// Keeps every request, for tests.
class RecordingDevice final : public Device {
public:
    void vibrate(int milliseconds) override { vibrations.push_back(milliseconds); }
    std::vector<int> vibrations;
};

}  // namespace zk
