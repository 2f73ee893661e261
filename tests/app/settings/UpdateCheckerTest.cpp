// "Check for Updates…": the feed verdicts, version order, the loopback feed, and the half-second
// mirror of "a check can start now".
#include "settings/CheckForUpdatesViewModel.h"
#include "settings/UpdateChecker.h"

#include "ScopedEnv.h"
#include "app/llm/FakeOllamaServer.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using Kind = UpdateChecker::Outcome::Kind;

TEST(UpdateCheckerTest, VersionOrder)
{
    // Each part of a version compares as a number: 10 > 9, so "1.10" is newer than "1.9". Missing
    // parts count as zero, so "1.0" equals "1".
    EXPECT_EQ(UpdateChecker::compareVersions("1.10", "1.9"), 1);
    EXPECT_EQ(UpdateChecker::compareVersions("1.0", "1"), 0);
    EXPECT_EQ(UpdateChecker::compareVersions("1.0", "1.0.1"), -1);
    EXPECT_EQ(UpdateChecker::compareVersions(" 2.0 ", "1.9.9"), 1);
    // A part that is not a number, an empty text, an empty part or a minus sign makes the versions
    // impossible to compare, and the result is std::nullopt.
    EXPECT_EQ(UpdateChecker::compareVersions("1.x", "1.0"), std::nullopt);
    EXPECT_EQ(UpdateChecker::compareVersions("", "1.0"), std::nullopt);
    EXPECT_EQ(UpdateChecker::compareVersions("1..2", "1.0"), std::nullopt);
    EXPECT_EQ(UpdateChecker::compareVersions("-1", "1.0"), std::nullopt);
}

TEST(UpdateCheckerTest, FeedVerdicts)
{
    struct Case {
        const char* feed;
        Kind kind;
        std::optional<QString> page;
    };
    // A newer version is reported even when its url is missing, uses http or uses file; only an
    // https url becomes the release page. A version given as a JSON number, text that is not a
    // version, a JSON array, or text that is not JSON all fail.
    const QList<Case> cases {
        { R"({"version":"1.2","url":"https://example.org/kestrune/1.2"})", Kind::newerVersion,
          QStringLiteral("https://example.org/kestrune/1.2") },
        { R"({"version":"1.2","url":"http://example.org/kestrune/1.2"})", Kind::newerVersion, std::nullopt },
        { R"({"version":"1.2","url":"file:///etc/passwd"})", Kind::newerVersion, std::nullopt },
        { R"({"version":"1.2"})", Kind::newerVersion, std::nullopt },
        { R"({"version":"1.0","url":"https://example.org"})", Kind::upToDate, std::nullopt },
        { R"({"version":"0.9"})", Kind::upToDate, std::nullopt },
        { R"({"version":1.2})", Kind::failed, std::nullopt },
        { R"({"version":"soon"})", Kind::failed, std::nullopt },
        { R"(["1.2"])", Kind::failed, std::nullopt },
        { "not json", Kind::failed, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        const UpdateChecker::Outcome outcome = UpdateChecker::evaluate(c.feed, "1.0");
        EXPECT_EQ(outcome.kind, c.kind);
        // The release page is turned into an optional string so that it can be compared with the
        // expected page in the table.
        EXPECT_EQ(outcome.releasePage ? std::optional<QString>(outcome.releasePage->toString()) : std::nullopt, c.page);
    }
    const UpdateChecker::Outcome newer = UpdateChecker::evaluate(R"({"version":"1.2","url":"https://e.org/"})", "1.0");
    EXPECT_EQ(newer.message(), "Kestrune Pro 1.2 is available; you have 1.0.");
    EXPECT_EQ(UpdateChecker::evaluate(R"({"version":"1.0"})", "1.0").message(),
              "Kestrune Pro 1.0 is the newest version available.");
    EXPECT_TRUE(UpdateChecker::evaluate(R"({"version":"1.2","url":"http://e.org/"})", "1.0")
                    .message()
                    .contains("no secure (https) release page"));
}

namespace {
UpdateChecker::Outcome runCheck(UpdateChecker& checker)
{
    // The spy is attached before the check starts, so a finished signal sent during
    // checkForUpdates() itself is caught. The count test then skips the wait.
    QSignalSpy spy(&checker, &UpdateChecker::finished);
    checker.checkForUpdates();
    EXPECT_TRUE(spy.count() > 0 || spy.wait(10000));
    // If no signal arrived, a default Outcome is returned so the test can go on and report the
    // failed expectation.
    return spy.isEmpty() ? UpdateChecker::Outcome {} : spy.first().first().value<UpdateChecker::Outcome>();
}
}

TEST(UpdateCheckerTest, LoopbackFeed)
{
    FakeOllamaServer server;
    QByteArray body = R"({"version":"2.0","url":"https://example.org/releases/2.0"})";
    int status = 200;
    // The handler captures status and body by reference, so assigning to them later in the test
    // changes what the next request receives.
    server.handler = [&](const FakeOllamaServer::Request&) { return FakeOllamaServer::Reply { status, body, false }; };
    const QByteArray feed = (server.baseUrl() + "/feed.json").toUtf8();
    // The feed address points at the loopback server for this scope and is set before the checker
    // is built.
    ScopedEnv env("KESTRUNE_UPDATE_FEED_URL", feed);
    UpdateChecker checker("1.0");

    EXPECT_TRUE(checker.canCheckForUpdates());
    QSignalSpy spy(&checker, &UpdateChecker::finished);
    checker.checkForUpdates();
    EXPECT_FALSE(checker.canCheckForUpdates());  // during the check
    checker.checkForUpdates();                   // ignored while one runs
    ASSERT_TRUE(spy.wait(10000));
    // The extra 50 ms gives any second, wrongly started check time to finish before the signal
    // count is checked.
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(checker.canCheckForUpdates());
    UpdateChecker::Outcome outcome = spy.first().first().value<UpdateChecker::Outcome>();
    EXPECT_EQ(outcome.kind, Kind::newerVersion);
    EXPECT_EQ(outcome.newestVersion, "2.0");
    EXPECT_EQ(outcome.releasePage, QUrl("https://example.org/releases/2.0"));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, "GET");
    EXPECT_EQ(server.requests.first().path, "/feed.json");

    body = R"({"version":"1.0"})";
    EXPECT_EQ(runCheck(checker).kind, Kind::upToDate);

    body = "{broken";
    outcome = runCheck(checker);
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_EQ(outcome.message(), "Checking for updates failed: the update feed is not a JSON object.");

    status = 404;
    body = "missing";
    outcome = runCheck(checker);
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_EQ(outcome.failure, "the update feed answered with HTTP 404.");

    server.close();
    outcome = runCheck(checker);
    EXPECT_EQ(outcome.kind, Kind::failed);
    // After a failed connection the checker can start a check again.
    EXPECT_TRUE(checker.canCheckForUpdates());
}

TEST(UpdateCheckerTest, NoFeedAndUnusableAddress)
{
    {
        // nullptr removes the variable. Without a feed the outcome is noFeed, and its message
        // names the variable.
        ScopedEnv env("KESTRUNE_UPDATE_FEED_URL", nullptr);
        UpdateChecker checker("1.0");
        const UpdateChecker::Outcome outcome = runCheck(checker);
        EXPECT_EQ(outcome.kind, Kind::noFeed);
        EXPECT_TRUE(outcome.message().contains("KESTRUNE_UPDATE_FEED_URL"));
    }
    {
        ScopedEnv env("KESTRUNE_UPDATE_FEED_URL", "file:///etc/hostname");
        UpdateChecker checker("1.0");
        // A file address is not used as a feed, so the check fails.
        EXPECT_EQ(runCheck(checker).kind, Kind::failed);
    }
}

namespace {
struct FakeUpdater : SoftwareUpdater {
    bool flag = true;
    int checks = 0;
    int reads = 0;
    bool canCheckForUpdates() const override
    {
        // The overridden method is const, so the counter is changed through const_cast.
        ++const_cast<FakeUpdater*>(this)->reads;
        return flag;
    }
    void checkForUpdates() override { ++checks; }
};
}

TEST(UpdateCheckerTest, ViewModelMirrorsTheFlagWithinHalfASecond)
{
    FakeUpdater updater;
    updater.flag = false;
    CheckForUpdatesViewModel model(updater);
    EXPECT_FALSE(model.canCheckForUpdates());  // starts from the updater's flag
    QSignalSpy spy(&model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged);

    updater.flag = true;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_TRUE(model.canCheckForUpdates());
    // 1500 ms leaves room above the half-second polling interval on a slow machine.
    EXPECT_LT(timer.elapsed(), 1500);

    // Several ticks with an unchanged flag: no further notification.
    const int reads = updater.reads;
    // The test waits for at least two more reads of the same flag. A model that notified on every
    // poll would push the signal count above 1.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return updater.reads >= reads + 2; }, 5000));
    EXPECT_EQ(spy.count(), 1);

    updater.flag = false;
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_FALSE(model.canCheckForUpdates());

    // The view model passes the request on to the updater once.
    model.checkForUpdates();
    EXPECT_EQ(updater.checks, 1);
}
