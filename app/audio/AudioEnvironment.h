#pragma once
// The QXR_ environment switches of audio extraction and monitoring, in one place. They are
// read from the process environment at every call (never cached), so a change made before a
// call takes effect for that call.
#include <QString>
#include <optional>

namespace AudioEnvironment {

// QXR_AUDIO_CHANNELS as set (comma-separated 1-based channel numbers); nullopt when unset.
std::optional<QString> audioChannels();
// QXR_CHANNEL_SELECT is exactly "1": transcribe only the channel the analysis chose.
bool channelSelectEnabled();
// QXR_VOICE_ISO is exactly "1": run the voice-isolation gate over extracted files.
bool voiceIsolationEnabled();
// QXR_WORDBOOST is exactly "1": the vocabulary boost of the on-device recogniser is on.
bool wordBoostEnabled();
// QXR_MONITOR_MIX is exactly "0": no monitoring mixes (any other value or none leaves them on).
bool monitorMixDisabled();

}
