#pragma once
// Multicam import self-checks and the multicam anchor dump of a real event export.
#include <QString>
#include <optional>

class MulticamSyncTests {
public:
    // Imports the event at eventPath and prints, for every group with a multicam clip, where
    // that clip's sound and camera-0 picture are anchored. False only when the import fails.
    static bool dumpAnchors(const QString& eventPath, const std::optional<QString>& eventFilter);
};
