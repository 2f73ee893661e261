/*
 * Builds the scene-15 case of the default test folder, where scene-12 lines exclude resembling
 * editor lines at threshold 0.5.
 */
#include "evaluation/TestConfiguration.h"

#include "evaluation/MatchingEngineTest.h"

TestConfiguration TestConfiguration::builtInCase()
{
    TestConfiguration config;
    config.name = QStringLiteral("Scene 15");
    config.folderName = MatchingEngineTest::defaultTestFolder();
    config.sceneNumbers = { QStringLiteral("15") };
    config.excludedSceneNumbers = { QStringLiteral("12") };
    config.exclusionThreshold = 0.5;
    return config;
}
