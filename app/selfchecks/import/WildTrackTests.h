#pragma once
// Wild-track self-checks and the wild-track dump of a real event export.
#include <QString>
#include <optional>

class WildTrackTests {
public:
    // Imports the event at eventPath (a bundle is read through its "Info.fcpxml") and prints
    // its audio-only clips and wild-track groups. True when the import succeeded.
    static bool dump(const QString& eventPath, const std::optional<QString>& eventFilter);
};
