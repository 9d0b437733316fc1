/*
 * Keeps the volume groups in one map by name and, in a second map, which group each exposed
 * parameter drives. Setting a parameter goes through the second map to that group's level in dB. A
 * gain is worked out on request by walking from the group up to its root, so nothing is cached and
 * a new level counts from the next query. addGroup() keeps the two maps in step and refuses cycles
 * before it changes anything.
 */
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/services/log.h"

namespace zk {

AudioMixer::AudioMixer() { reset(); }

void AudioMixer::reset() {
    groups_.clear();
    exposed_.clear();
    warnedUnknown_.clear();
    groups_["Master"] = Entry{{"Master", "", ""}, 0};
    groups_["Music"] = Entry{{"Music", "Master", ""}, 0};
    groups_["Effects"] = Entry{{"Effects", "Master", ""}, 0};
}

bool AudioMixer::wouldCycle(const std::string& name, const std::string& parent) const {
    // A parent that has not been added yet ends the walk with false, so children may come first.
    // With A added under the unknown B, adding B under A later walks A, then B, and is refused.
    std::string p = parent;
    // The walk is bounded: the tree without `name` is acyclic, so it ends within size() steps.
    for (size_t steps = 0; !p.empty() && steps <= groups_.size(); ++steps) {
        if (p == name) return true;
        auto it = groups_.find(p);
        if (it == groups_.end()) return false;
        p = it->second.group.parent;
    }
    return !p.empty();
}

void AudioMixer::addGroup(Group g) {
    if (g.name.empty()) {
        logLine("audio mixer: a group needs a name");
        return;
    }
    if (wouldCycle(g.name, g.parent)) {
        logLine("audio mixer: group '" + g.name + "' under '" + g.parent + "' would contain itself");
        return;
    }
    if (!g.exposedVolume.empty()) {
        auto ex = exposed_.find(g.exposedVolume);
        if (ex != exposed_.end() && ex->second != g.name) {
            logLine("audio mixer: parameter '" + g.exposedVolume + "' already belongs to group '" +
                    ex->second + "'");
            return;
        }
    }
    auto it = groups_.find(g.name);
    if (it != groups_.end()) {
        const std::string& old = it->second.group.exposedVolume;
        // `old` refers into the entry that the next line overwrites, so the erase has to come
        // first.
        if (!old.empty() && old != g.exposedVolume) exposed_.erase(old);
        it->second.group = g;
    } else {
        groups_[g.name] = Entry{g, 0};
    }
    if (!g.exposedVolume.empty()) exposed_[g.exposedVolume] = g.name;
}

bool AudioMixer::setFloat(const std::string& exposedName, float dB) {
    auto ex = exposed_.find(exposedName);
    if (ex == exposed_.end()) {
        logLine("audio mixer: no exposed parameter '" + exposedName + "'");
        return false;
    }
    // Without this test fmax would turn a NaN into kMinDb and mute the group.
    if (std::isnan(dB)) {
        logLine("audio mixer: '" + exposedName + "' set to a value that is not a number; ignored");
        return false;
    }
    groups_[ex->second].volumeDb = std::fmin(std::fmax(dB, kMinDb), kMaxDb);
    return true;
}

bool AudioMixer::getFloat(const std::string& exposedName, float& dB) const {
    auto ex = exposed_.find(exposedName);
    if (ex == exposed_.end()) return false;
    auto g = groups_.find(ex->second);
    if (g == groups_.end()) return false;
    dB = g->second.volumeDb;
    return true;
}

float AudioMixer::dbToLinear(float dB) {
    if (!(dB > kMinDb)) return 0.f;  // the floor is silence, not 1/10000
    return std::pow(10.f, dB / 20.f);
}

float AudioMixer::groupGain(const std::string& group) const {
    auto it = groups_.find(group);
    if (it == groups_.end()) {
        // insert() reports true only for a new name, so each unknown group is logged once until
        // reset().
        if (!group.empty() && warnedUnknown_.insert(group).second)
            logLine("audio mixer: no group '" + group + "'; playing through Master");
        it = groups_.find("Master");
        if (it == groups_.end()) return 1.f;
    }
    float gain = 1.f;
    for (size_t steps = 0; it != groups_.end() && steps <= groups_.size(); ++steps) {
        // Music at -20 dB under Master at -20 dB gives 0.1 * 0.1 = 0.01.
        gain *= dbToLinear(it->second.volumeDb);
        if (gain == 0.f || it->second.group.parent.empty()) break;
        it = groups_.find(it->second.group.parent);
    }
    return gain;
}

AudioMixer& AudioMixer::main() {
    static AudioMixer mixer;
    return mixer;
}

}  // namespace zk
