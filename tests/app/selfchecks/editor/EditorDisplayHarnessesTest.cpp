// The timecode-display and follow-scroll self-checks pass and end with their own summary forms.
#include "selfchecks/editor/TimecodeDisplayTests.h"
#include "selfchecks/editor/TimelineFollowTests.h"

#include "core/AppPaths.h"
#include "core/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Runs each harness in its own temporary home. Each must print its title first and end with its
// summary after an empty line, pass exactly the given number of checks, and write no settings
// file.
TEST(EditorDisplayHarnesses, PassAndEndWithTheirSummaries)
{
    const struct {
        const char* title;
        const char* summary;
        int checks;
        std::function<bool()> run;
    } harnesses[] = {
        {"=== Transport-bar timecode + Action-Cut tests (#484 / #485) ===", "ALL PASSED", 33,
         [] { return TimecodeDisplayTests::runAll(); }},
        {"=== Timeline Follow Tests (#342, continuous FCP-style scrolling) ===", "✅ All timeline-follow tests passed", 44,
         [] { return TimelineFollowTests::runAll(); }},
    };
    const QByteArray homeBefore = qgetenv("KESTRUNE_HOME");
    for (const auto& h : harnesses) {
        SCOPED_TRACE(h.title);
        QTemporaryDir user;
        qputenv("KESTRUNE_HOME", QFile::encodeName(user.path()));
        testing::internal::CaptureStdout();
        const bool passed = h.run();
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(passed) << out.toStdString();
        const QStringList lines = out.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.first(), QString::fromUtf8(h.title));
        // The summary follows an empty line and ends the output.
        EXPECT_EQ(lines.at(lines.size() - 2), QString::fromUtf8(h.summary));
        EXPECT_EQ(lines.at(lines.size() - 3), QString());
        // An exact count of "  ✓ " lines means an added or dropped check shows up here.
        EXPECT_EQ(out.count(QStringLiteral("  ✓ ")), h.checks);
        EXPECT_FALSE(QFile::exists(AppPaths::settingsFile()));
    }
    qputenv("KESTRUNE_HOME", homeBefore);
    // The shared defaults are reloaded after the real home is restored, so later tests do not read
    // the temporary home's values.
    UserDefaults::shared().reload();
}
