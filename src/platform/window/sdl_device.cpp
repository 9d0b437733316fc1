#include "platform/window/sdl_device.h"

#include <SDL.h>

#include "platform/services/log.h"

namespace zk {

SdlDevice::SdlDevice() = default;

bool SdlDevice::startControllers() {
    // Controllers are optional: without the subsystem a vibration is simply not felt. It starts
    // with the first vibration, not with the window: looking for controllers takes a few
    // milliseconds of every start, and most players never have one rumble.
    if (triedStart_) return started_;
    triedStart_ = true;
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) logLine(std::string("device: no game controller support: ") + SDL_GetError());
    return started_;
}

SdlDevice::~SdlDevice() {
    if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void* SdlDevice::controller() {
    auto* c = static_cast<SDL_GameController*>(controller_);
    if (c && SDL_GameControllerGetAttached(c)) return c;
    if (c) SDL_GameControllerClose(c);
    controller_ = nullptr;
    if (!startControllers()) return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        if ((controller_ = SDL_GameControllerOpen(i))) break;
    }
    return controller_;
}

void SdlDevice::vibrate(int milliseconds) {
    if (milliseconds <= 0) return;
    if (auto* c = static_cast<SDL_GameController*>(controller()))
        SDL_GameControllerRumble(c, 0x6000, 0xC000, static_cast<Uint32>(milliseconds));
}

bool SdlDevice::openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    logLine("device: could not open " + url + ": " + SDL_GetError());
    return false;
}

bool SdlDevice::share(const ShareRequest& request) {
    const std::string text = request.subject + "\n" + request.text;
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    logLine(std::string("device: could not reach the clipboard: ") + SDL_GetError());
    return false;
}

}  // namespace zk
