// OpenAL's entry points the sound driver uses (lazy_library.h). Without the library no device
// opens, and the game runs silently as it does without a sound card.
#include <AL/al.h>
#include <AL/alc.h>

#include "platform/lazy/lazy_library.h"

// Defines one C function per line that forwards to OpenAL, loading the library at the first call
// made to it. Without it, alcOpenDevice and alcCreateContext give null, and that is where a caller
// learns that there is no sound. alGetError can't tell: it answers AL_NO_ERROR, so loops that
// drain errors end at once. Functions without a result do nothing and leave their outputs
// unwritten: after alGenSources(1, &s), s keeps the value it had before. Each function is looked
// up separately, so one missing name fails alone while the others still forward.
ZK_LAZY_VOID(openal, alBufferData, (ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei freq), (buffer, format, data, size, freq))
ZK_LAZY_VOID(openal, alDeleteBuffers, (ALsizei n, const ALuint *buffers), (n, buffers))
ZK_LAZY_VOID(openal, alDeleteSources, (ALsizei n, const ALuint *sources), (n, sources))
ZK_LAZY_VOID(openal, alDistanceModel, (ALenum distanceModel), (distanceModel))
ZK_LAZY_VOID(openal, alGenBuffers, (ALsizei n, ALuint *buffers), (n, buffers))
ZK_LAZY_VOID(openal, alGenSources, (ALsizei n, ALuint *sources), (n, sources))
ZK_LAZY_ENTRY(openal, ALenum, alGetError, (), (), AL_NO_ERROR)
ZK_LAZY_VOID(openal, alGetSourcef, (ALuint source, ALenum param, ALfloat *value), (source, param, value))
ZK_LAZY_VOID(openal, alGetSourcei, (ALuint source, ALenum param, ALint *value), (source, param, value))
ZK_LAZY_ENTRY(openal, ALboolean, alIsExtensionPresent, (const ALchar *extname), (extname), AL_FALSE)
ZK_LAZY_VOID(openal, alSource3f, (ALuint source, ALenum param, ALfloat value1, ALfloat value2, ALfloat value3), (source, param, value1, value2, value3))
ZK_LAZY_VOID(openal, alSourcePause, (ALuint source), (source))
ZK_LAZY_VOID(openal, alSourcePlay, (ALuint source), (source))
ZK_LAZY_VOID(openal, alSourceStop, (ALuint source), (source))
ZK_LAZY_VOID(openal, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value))
ZK_LAZY_VOID(openal, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value))
ZK_LAZY_ENTRY(openal, ALCboolean, alcCloseDevice, (ALCdevice *device), (device), ALC_FALSE)
ZK_LAZY_ENTRY(openal, ALCcontext*, alcCreateContext, (ALCdevice *device, const ALCint* attrlist), (device, attrlist), nullptr)
ZK_LAZY_VOID(openal, alcDestroyContext, (ALCcontext *context), (context))
ZK_LAZY_ENTRY(openal, ALCcontext*, alcGetCurrentContext, (), (), nullptr)
ZK_LAZY_ENTRY(openal, void*, alcGetProcAddress, (ALCdevice *device, const ALCchar *funcname), (device, funcname), nullptr)
ZK_LAZY_ENTRY(openal, ALCboolean, alcIsExtensionPresent, (ALCdevice *device, const ALCchar *extname), (device, extname), ALC_FALSE)
ZK_LAZY_ENTRY(openal, ALCboolean, alcMakeContextCurrent, (ALCcontext *context), (context), ALC_FALSE)
ZK_LAZY_ENTRY(openal, ALCdevice*, alcOpenDevice, (const ALCchar *devicename), (devicename), nullptr)
