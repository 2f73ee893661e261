// The "About" tab with its sheets, the "Check for Updates…" command against a loopback feed, and
// PNG renders of every tab and of the privacy sheet under "settings-renders" beside the test binary.
#include "SettingsTestSupport.h"

#include "ScopedEnv.h"
#include "app/llm/FakeOllamaServer.h"
#include "settings/CheckForUpdatesViewModel.h"
#include "views/settings/AboutTab.h"
#include "views/settings/CheckForUpdatesView.h"
#include "views/settings/PrivacyPolicyView.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

using namespace settingstest;

// Tests below use the fixture's open() for the settings window, its state and client, and the
// click() helper from settingstest.
class AboutAndUpdatesTest : public SettingsFixture {};

// The privacy sheet is opened twice, closed first with Escape and then with its close button;
// privacySheet() returning null is the sign that it is gone.
TEST_F(AboutAndUpdatesTest, PrivacySheetOpensAndEscapeCloses)
{
    SettingsView& window = open();
    window.selectTab(SettingsView::About);
    AboutTab& about = *window.aboutTab();
    about.privacyButton()->click();
    PrivacyPolicyView* sheet = about.privacySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(520, 560));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // The texts do not fit: they scroll below the fixed header.
    EXPECT_GT(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Polling up to five seconds lets the event loop run until the closed sheet is dropped,
    // instead of checking right after the key press.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return about.privacySheet() == nullptr; }, 5000));

    about.privacyButton()->click();
    ASSERT_NE(about.privacySheet(), nullptr);
    about.privacySheet()->closeButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return about.privacySheet() == nullptr; }, 5000));

    // What this build sends is said plainly.
    const QString all = [] {
        // Introduction and every section title and body are joined into one string, so each phrase
        // is found wherever it sits.
        QString text = PrivacyPolicyView::introduction();
        for (const auto& [title, body] : PrivacyPolicyView::sections())
            text += title + body;
        return text;
    }();
    // Each phrase is checked on its own, and streaming it into the failure names the one that is
    // missing.
    for (const char* phrase : { "Linux account name", "Send Diagnostics Ticket", "media file paths", "none is set by default",
                                "PocketSphinx", "Ollama", "If you attach a screenshot, that image is sent too." })
        EXPECT_TRUE(all.contains(QString::fromUtf8(phrase))) << phrase;
}

TEST_F(AboutAndUpdatesTest, SendFeedbackOpensTheSheetForAbout)
{
    QString area;
    // The factory records the area passed in and returns a bare QDialog, so the test sees which
    // area the sheet was opened for without building the real sheet.
    AboutTab::setFeedbackSheetFactory([&](AppState&, const QString& a, QWidget* parent) {
        area = a;
        return new QDialog(parent);
    });
    SettingsView& window = open();
    window.aboutTab()->sendFeedbackButton()->click();
    EXPECT_EQ(area, "About");
    EXPECT_NE(window.aboutTab()->feedbackSheet(), nullptr);
    // Resetting the factory to empty makes the next click take the other path, checked below by
    // counting signal emissions.
    AboutTab::setFeedbackSheetFactory({});

    // Without a registered sheet the request goes to the main window.
    int posted = 0;
    QObject::connect(state.get(), &AppState::showFeedbackSheetRequested, [&]() { ++posted; });
    SettingsView& again = open();
    again.aboutTab()->sendFeedbackButton()->click();
    EXPECT_EQ(posted, 1);
}

TEST_F(AboutAndUpdatesTest, CheckForUpdatesAgainstALoopbackFeed)
{
    // The fake server is used here as a plain loopback HTTP feed; the handler captures body by
    // reference, so reassigning body changes the next reply without restarting the server.
    FakeOllamaServer server;
    QByteArray body = R"({"version":"1.4","url":"https://example.org/kestrune/1.4"})";
    server.handler = [&](const FakeOllamaServer::Request&) { return FakeOllamaServer::Reply { 200, body, false }; };
    ScopedEnv env("KESTRUNE_UPDATE_FEED_URL", (server.baseUrl() + "/feed").toUtf8());
    QWidget window;
    QAction action("Check for Updates\u2026");
    window.addAction(&action);
    // The running version is 1.0, so 1.4 and 2.0 count as newer and 1.0 as equal.
    UpdateChecker checker("1.0");
    CheckForUpdatesView command(&action, &checker, &window);
    QList<QUrl> opened;
    // The injected opener records URLs instead of launching them, which lets the test assert
    // exactly what would have been opened.
    command.setUrlOpener([&](const QUrl& url) { opened.append(url); });
    EXPECT_TRUE(action.isEnabled());

    action.trigger();
    // The action is disabled right after trigger and enabled again once the alert is shown.
    EXPECT_FALSE(action.isEnabled());  // during the check
    ASSERT_TRUE(QTest::qWaitFor([&]() { return command.activeAlert() != nullptr; }, 10000));
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(command.activeAlert()->text(), "A new version is available");
    EXPECT_EQ(command.activeAlert()->informativeText(), "Kestrune Pro 1.4 is available; you have 1.0.");
    click(command.activeAlert(), "Open Release Page");
    EXPECT_EQ(opened, QList<QUrl> { QUrl("https://example.org/kestrune/1.4") });

    // The same version: up to date, nothing to open.
    body = R"({"version":"1.0","url":"https://example.org/kestrune/1.0"})";
    // QPointer goes null if the old alert is destroyed, and the wait requires an alert different
    // from it, so a stale alert never satisfies the check.
    QPointer<QMessageBox> previous = command.activeAlert();
    action.trigger();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return command.activeAlert() && command.activeAlert() != previous; }, 10000));
    EXPECT_EQ(command.activeAlert()->text(), "You're up to date");
    // A single button means no "Open Release Page" choice is offered when already up to date.
    EXPECT_EQ(command.activeAlert()->buttons().size(), 1);

    // A newer version on a non-https page: reported, no button, nothing opened.
    body = R"({"version":"2.0","url":"http://example.org/kestrune/2.0"})";
    previous = command.activeAlert();
    action.trigger();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return command.activeAlert() && command.activeAlert() != previous; }, 10000));
    EXPECT_EQ(command.activeAlert()->buttons().size(), 1);
    // Clicking the only button must not open anything: opened still holds just the 1.4 page.
    click(command.activeAlert(), command.activeAlert()->buttons().first()->text());
    EXPECT_EQ(opened.size(), 1);

    // A broken feed and no feed at all.
    body = "<html>";
    previous = command.activeAlert();
    action.trigger();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return command.activeAlert() && command.activeAlert() != previous; }, 10000));
    EXPECT_EQ(command.activeAlert()->informativeText(), "Checking for updates failed: the update feed is not a JSON object.");
    {
        // With the variable removed for this block only, the checker reports that no feed is set
        // up; leaving the block restores the loopback URL.
        ScopedEnv none("KESTRUNE_UPDATE_FEED_URL", nullptr);
        previous = command.activeAlert();
        action.trigger();
        ASSERT_TRUE(QTest::qWaitFor([&]() { return command.activeAlert() && command.activeAlert() != previous; }, 10000));
        EXPECT_EQ(command.activeAlert()->text(), "Can't check for updates");
        EXPECT_TRUE(command.activeAlert()->informativeText().contains("No update feed is set up"));
    }
    // Five triggers but four requests: the no-feed case never reaches the server.
    EXPECT_EQ(server.requests.size(), 4);
}

TEST_F(AboutAndUpdatesTest, RendersEveryTabAndThePrivacySheet)
{
    // The current palette is kept so the dark one set for the renders can be put back at the end.
    const QPalette previous = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(22, 22, 24));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    dark.setColor(QPalette::Button, QColor(44, 44, 48));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    QApplication::setPalette(dark);

    // The LLM tab checks its server when shown: a loopback one of the test's own.
    FakeOllamaServer server;
    server.handler = [](const FakeOllamaServer::Request&) {
        return FakeOllamaServer::json(QJsonObject { { "models", QJsonArray { QJsonObject { { "name", "qwen3.5:9b" } } } } });
    };
    // The loopback server lists one model, so the LLM tab finds a reachable server when it is
    // shown.
    ScopedEnv env("KESTRUNE_LLM_BASE_URL", server.baseUrl().toUtf8());
    const QDir folder(QCoreApplication::applicationDirPath() + "/settings-renders");
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    // With dev mode, LLM enabled and open(Qt::AltModifier), the window is expected to show eight
    // tabs.
    state->setDevMode(true);
    state->setLlmEnabled(true);
    SettingsView& window = open(Qt::AltModifier);
    window.resize(820, 620);
    ASSERT_EQ(window.visibleTabTitles().size(), 8);
    // Files are named from index and tab text: index 2 gives "3-" followed by that tab's title, so
    // the eight tabs take 1 to 8 and the privacy sheet 9.
    for (int i = 0; i < window.tabs()->count(); ++i) {
        window.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        if (i == SettingsView::LLM) {
            // Only the LLM tab waits, since it queries its server when shown and renders
            // differently until the client reports it available.
            EXPECT_TRUE(QTest::qWaitFor([&]() { return client->isAvailable(); }, 5000));
        }
        QTest::qWait(50);  // let the layouts settle after the last change
        const QImage image = window.grab().toImage();
        const QString path = folder.filePath(QStringLiteral("%1-%2.png").arg(i + 1).arg(window.tabs()->tabText(i)));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_FALSE(image.isNull());
    }
    // The sheet is rendered on its own, not through the About tab, at its own size.
    PrivacyPolicyView sheet;
    sheet.show();
    QApplication::processEvents();
    EXPECT_TRUE(sheet.grab().toImage().save(folder.filePath("9-Privacy Policy.png")));
    QApplication::setPalette(previous);
}
