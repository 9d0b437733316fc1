// Clips, and the deferred ones whose samples are rendered on a worker thread at first use.
#include <future>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/services/log.h"

namespace zk {

namespace audio_detail {
// Moves a clip between two states: samples in memory, or a pending record holding the function
// that makes them. prepare() launches that function, ready() polls for its result, and wait()
// blocks, stores the samples and drops the record. giveUpSamples() goes the other way, so a clip
// can make the round trip repeatedly.
struct PendingRender {
    std::function<std::vector<float>()> render;
    std::future<std::vector<float>> result;
    bool started = false;
};
}  // namespace audio_detail

float AudioClip::length() const {
    // Without samples the length comes from the last real render if there was one, else from the
    // estimate given to deferred().
    if (samples.empty() && pending_) return renderedLength_ > 0 ? renderedLength_ : deferredLength_;
    return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.f;
}

std::shared_ptr<AudioClip> AudioClip::deferred(std::string name, float seconds, int rate,
                                               std::function<std::vector<float>()> render) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->sampleRate = rate > 0 ? rate : Synth::kSampleRate;
    c->deferredLength_ = seconds > 0 ? seconds : 0;
    c->pending_ = std::make_shared<audio_detail::PendingRender>();
    c->pending_->render = render;
    // wait() discards the pending record, so this second copy lets giveUpSamples() queue the same
    // render again.
    c->remake_ = std::move(render);
    return c;
}

void AudioClip::giveUpSamples() {
    if (!remake_ || pending_ || samples.empty()) return;
    // Measured before the swap, because length() counts the samples.
    renderedLength_ = length();
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<float>().swap(samples);
    pending_ = std::make_shared<audio_detail::PendingRender>();
    pending_->render = remake_;
}

void AudioClip::prepare() {
    if (!pending_ || pending_->started) return;
    pending_->started = true;
    try {
        pending_->result = std::async(std::launch::async, pending_->render);
    } catch (const std::exception& e) {
        // No thread to be had: render here rather than never.
        logLine(std::string("audio: rendering '") + name + "' on the main thread (" + e.what() + ")");
        // An already fulfilled promise yields an ordinary future, so ready() and wait() need no
        // special case.
        std::promise<std::vector<float>> now;
        now.set_value(pending_->render ? pending_->render() : std::vector<float>{});
        pending_->result = now.get_future();
    }
}

bool AudioClip::ready() {
    if (!pending_) return true;
    prepare();
    if (pending_->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    wait();
    return true;
}

void AudioClip::wait() {
    if (!pending_) return;
    prepare();
    std::vector<float> s = pending_->result.get();
    pending_.reset();
    samples = std::move(s);
    if (samples.empty()) logLine("audio: clip '" + name + "' rendered no samples");
}

}  // namespace zk
