#pragma once
// Wild-track self-checks and the wild-track dump of a real event export.
#include <QString>
#include <optional>

class WildTrackTests {
public:
    // "--run-wildtrack-test": imports a small event of audio-only browser clips of every shape
    // and checks their clips and groups, then exports keywords onto them and reads them back.
    // The fixture lives in a private temporary folder that is removed afterwards.
    static bool runAll();

    // Imports the event at eventPath (a bundle is read through its "Info.fcpxml") and prints
    // its audio-only clips and wild-track groups. True when the import succeeded.
    static bool dump(const QString& eventPath, const std::optional<QString>& eventFilter);
};
