/*
 * Checks how the app picks a self-check from its arguments, when it switches to the offscreen
 * platform, and where the layout harness writes. matchingSelfCheck gives the winning table row,
 * and harnessArguments takes the output folder from the argument after the flag.
 */
#include "KestruneProApp.h"

#include "core/AppPaths.h"

#include <gtest/gtest.h>

TEST(OffscreenHarnessShellTest, TheLayoutHarnessRunsOffscreenAfterTheOtherRowsWithItsFolder)
{
    const QString flag = QStringLiteral("--run-blockeditor-layout-test");
    const auto winner = [](const QStringList& args) {
        const KestruneProApp::SelfCheck* check = KestruneProApp::matchingSelfCheck(args);
        return check ? check->flag : QString();
    };
    // Its position among the arguments does not matter; an earlier row of the table wins.
    EXPECT_EQ(winner({"app", "--run-session-switch-test", flag}), flag);
    // The offscreen platform follows the winning row, not the mere presence of the flag.
    EXPECT_TRUE(KestruneProApp::usesOffscreenPlatform({"app", flag, "out"}));
    EXPECT_EQ(winner({"app", flag, "--run-storemodel-test"}), QStringLiteral("--run-storemodel-test"));
    EXPECT_FALSE(KestruneProApp::usesOffscreenPlatform({"app", flag, "--run-storemodel-test"}));
    EXPECT_FALSE(KestruneProApp::usesOffscreenPlatform({"app", "--run-storemodel-test"}));

    const KestruneProApp::SelfCheck* check = KestruneProApp::matchingSelfCheck({"app", flag});
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(KestruneProApp::harnessArguments(*check, {"app", flag}).outputDir,
              AppPaths::temporaryDirectoryWithSlash() + QStringLiteral("blockeditor-layout"));
    // The argument after the flag becomes the output folder even when it is another flag. Without
    // one, a folder under the temporary directory is used.
    EXPECT_EQ(KestruneProApp::harnessArguments(*check, {"app", flag, "--run-popup-clamp-test"}).outputDir,
              QStringLiteral("--run-popup-clamp-test"));
    EXPECT_EQ(KestruneProApp::harnessArguments(*check, {"app", flag, "/x/y", flag, "/z"}).outputDir, QStringLiteral("/x/y"));
}
