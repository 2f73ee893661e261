/*
 * Thin readers of QXR_ environment variables; the boolean ones compare exact strings, so "true" or
 * " 1" count as off.
 */
#include "audio/AudioEnvironment.h"

#include <QtGlobal>

namespace AudioEnvironment {

std::optional<QString> audioChannels()
{
    // Set but empty yields an empty string, distinct from nullopt.
    if (!qEnvironmentVariableIsSet("QXR_AUDIO_CHANNELS"))
        return std::nullopt;
    return qEnvironmentVariable("QXR_AUDIO_CHANNELS");
}

bool channelSelectEnabled()
{
    return qEnvironmentVariable("QXR_CHANNEL_SELECT") == QLatin1String("1");
}

bool voiceIsolationEnabled()
{
    return qEnvironmentVariable("QXR_VOICE_ISO") == QLatin1String("1");
}

bool wordBoostEnabled()
{
    return qEnvironmentVariable("QXR_WORDBOOST") == QLatin1String("1");
}

bool monitorMixDisabled()
{
    return qEnvironmentVariable("QXR_MONITOR_MIX") == QLatin1String("0");
}

}
