// Harnesses that build an application state run in a private home: the state reads and writes
// settings (the transcription language among them), and those must never reach the user's file.
#include "selfchecks/editor/EditLockTests.h"
#include "selfchecks/transcription/CaptionGeometryStalenessTests.h"

#include "core/AppPaths.h"
#include "core/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

TEST(HarnessPrivateHomeTest, HarnessesThatBuildAnAppStateLeaveTheUsersSettingsAlone)
{
    const std::pair<const char*, std::function<bool()>> harnesses[] = {
        {"--run-caption-staleness-test", [] { return CaptionGeometryStalenessTests::runAll(); }},
        {"--run-editlock-test", [] { return EditLockTests::runAll(); }},
    };
    const QByteArray homeBefore = qgetenv("KESTRUNE_HOME");
    for (const auto& [flag, run] : harnesses) {
        SCOPED_TRACE(flag);
        QTemporaryDir user;
        qputenv("KESTRUNE_HOME", QFile::encodeName(user.path()));
        const QString settings = AppPaths::settingsFile();
        ASSERT_FALSE(QFile::exists(settings));
        testing::internal::CaptureStdout();
        const bool passed = run();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(passed) << out;
        EXPECT_FALSE(QFile::exists(settings)) << "the harness wrote " << settings.toStdString();
        EXPECT_EQ(qgetenv("KESTRUNE_HOME"), QFile::encodeName(user.path()));
    }
    qputenv("KESTRUNE_HOME", homeBefore);
    UserDefaults::shared().reload();
}
