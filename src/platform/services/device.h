#pragma once
// Phone services that have no library on the desktop: vibration, the share sheet and store links.
// The game talks to the interface; the window's SDL device does what a desktop can (a game
// controller's rumble, the clipboard, the browser), the headless one only counts, and the
// recording one lets tests see what was asked.
#include <memory>
#include <string>
#include <vector>

namespace zk {

// What a share sheet is handed: the player picks the app to share with.
struct ShareRequest {
    std::string subject;
    std::string text;
};

class Device {
public:
    virtual ~Device() = default;
    // One vibration of the given length.
    virtual void vibrate(int milliseconds) = 0;
    // Opens an address in the system's browser or store. False when nothing took it.
    virtual bool openUrl(const std::string& url) = 0;
    // Hands a share request to the system. True when it went to the clipboard instead of a
    // share sheet, so the game can tell the player where it is.
    virtual bool share(const ShareRequest& request) = 0;
    // Whether store addresses (market://) lead anywhere on this device.
    virtual bool hasAppStore() const { return false; }

    // The process-wide device; a HeadlessDevice unless replaced (the window installs its own,
    // tests a RecordingDevice).
    static Device& current();
    static void install(std::unique_ptr<Device> d);
};

// Without a window nothing can be felt, opened or pasted: requests are only counted.
class HeadlessDevice final : public Device {
public:
    void vibrate(int milliseconds) override { ++vibrations; lastMilliseconds = milliseconds; }
    bool openUrl(const std::string&) override { return false; }
    bool share(const ShareRequest&) override { return false; }
    int vibrations = 0;
    int lastMilliseconds = 0;
};

// Keeps every request, for tests.
class RecordingDevice final : public Device {
public:
    void vibrate(int milliseconds) override { vibrations.push_back(milliseconds); }
    bool openUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    bool share(const ShareRequest& request) override {
        shares.push_back(request);
        return clipboard;
    }
    bool hasAppStore() const override { return appStore; }
    std::vector<int> vibrations;
    std::vector<std::string> urls;
    std::vector<ShareRequest> shares;
    bool clipboard = true;
    bool appStore = false;
};

}  // namespace zk
