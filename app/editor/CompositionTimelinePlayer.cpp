#include "editor/CompositionTimelinePlayer.h"

CompositionTimelinePlayer::CompositionTimelinePlayer(const MediaComposition& composition)
    : m_player(std::make_unique<CompositionPlayer>(composition))
{
}

TimelinePlayerFactory CompositionTimelinePlayer::factory()
{
    return [](const MediaComposition& composition) { return std::make_shared<CompositionTimelinePlayer>(composition); };
}

void CompositionTimelinePlayer::seek(double seconds, double, double, std::function<void()> done)
{
    // Every seek lands on the asked time; the tolerances only allow a faster landing.
    m_player->seek(seconds, std::move(done));
}
