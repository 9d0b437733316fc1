#pragma once
// The desktop's device services through SDL: a vibration rumbles the first connected game
// controller (none connected: nothing), an address opens in the browser, and a share goes to the
// clipboard as "subject", a line feed and the text.
#include "platform/services/device.h"

namespace zk {

class SdlDevice final : public Device {
public:
    SdlDevice();
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    void vibrate(int milliseconds) override;
    bool openUrl(const std::string& url) override;
    bool share(const ShareRequest& request) override;

private:
    // The controller to rumble, opened on demand and dropped once unplugged.
    void* controller();
    bool startControllers();
    void* controller_ = nullptr;  // SDL_GameController*
    bool triedStart_ = false;
    bool started_ = false;
};

}  // namespace zk
