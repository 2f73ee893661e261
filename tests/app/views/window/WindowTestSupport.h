/*
 * Supplies the shared pieces for the main-window tests. FakeMatching overrides the WindowMatching
 * hooks used here so that requests, confirmations and forked choices are recorded in public fields
 * instead of running matching. Its ask() raises prompts and announces them through changed().
 * line(), caption() and result() build minimal records; result() links to a keyword only through
 * its id. WindowTest installs a factory so any WindowMatching created during a test is a
 * FakeMatching reachable through matching. It also gives each test a SessionManager in a temporary
 * folder and a fresh AppState. processEventsUntil pumps the Qt event loop until a condition holds
 * or a timeout passes.
 */
#pragma once
// Helpers of the main-window tests: a recording matching orchestration, small records and a
// fixture with its own state and session store.
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "views/window/WindowMatching.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

namespace windowtest {

class FakeMatching : public WindowMatching {
public:
    using WindowMatching::WindowMatching;
    // Each scope passed to requestMatching is appended in call order. pending keeps only the
    // latest one, and pendingScope() reports it.
    QList<Scope> requested;
    int confirmed = 0;
    QList<bool> resolved;
    QList<QUuid> rematchedLines;
    std::optional<Scope> pending;
    // The fake never sets lastRun itself. Tests assign it to control what lastRunScope() returns.
    std::optional<Scope> lastRun;
    bool confirmation = false;
    bool forkedChoice = false;
    QStringList forkedNames;

    void requestMatching(AppState&, const Scope& scope) override { requested.append(scope); pending = scope; }
    void confirmPendingMatching(AppState&) override { ++confirmed; }
    void resolveForkedMirrorChoice(bool reDerive, AppState&) override
    {
        // Resolving clears the forked prompt, so showForkedMirrorChoice() reports it closed
        // afterwards. resolved records the reDerive flag of each answer.
        forkedChoice = false;
        resolved.append(reDerive);
    }
    void rematchSingleKeyword(const QUuid& id, AppState&) override { rematchedLines.append(id); }
    std::optional<Scope> pendingScope() const override { return pending; }
    std::optional<Scope> lastRunScope() const override { return lastRun; }
    bool showRematchConfirmation() const override { return confirmation; }
    void setShowRematchConfirmation(bool value) override { confirmation = value; }
    bool showForkedMirrorChoice() const override { return forkedChoice; }
    QStringList forkedMirrorClipNames() const override { return forkedNames; }

    void ask(bool rematch, bool forked, QStringList names = {})
    {
        confirmation = rematch;
        forkedChoice = forked;
        forkedNames = std::move(names);
        // changed() is emitted after all three fields are set, so listeners that re-read the
        // prompt state see a consistent set.
        emit changed();
    }
};

// Returns when the condition holds or the timeout passes, without saying which. Callers must check
// the condition again themselves. Each pass processes events for up to 20 ms, then sleeps 5 ms.
inline void processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

inline DialogueKeyword line(const QString& character, const QString& dialogue, const QString& scene = QStringLiteral("1"))
{
    DialogueKeyword k;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = scene;
    return k;
}

inline Caption caption(const QString& text, qint64 start, qint64 end)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    return c;
}

inline MatchResult result(const DialogueKeyword& keyword, MatchStatus status)
{
    MatchResult r;
    r.keywordId = keyword.id;
    r.matchStatus = status;
    return r;
}

// Every window test gets a matching orchestration that records, a fresh session folder and a
// state of its own.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory keeps a raw pointer to each fake it makes. Ownership goes to the parent the
        // caller passes; the fixture does not delete it.
        WindowMatching::setFactory([this](QObject* parent) {
            auto* fake = new FakeMatching(parent);
            matching = fake;
            return fake;
        });
        // Sessions are stored in a folder inside the temporary directory, so nothing persists
        // between tests.
        sessions = std::make_unique<SessionManager>(folder.path() + QStringLiteral("/Sessions"));
        state = std::make_unique<AppState>();
    }
    // Clearing the factory keeps later tests from calling a lambda that captures this fixture
    // after it is destroyed.
    void TearDown() override { WindowMatching::setFactory({}); }

    // Declared before sessions, so it is destroyed after the SessionManager that writes into it.
    QTemporaryDir folder;
    std::unique_ptr<SessionManager> sessions;
    std::unique_ptr<AppState> state;
    // Stays null until something creates a WindowMatching through the factory. After that it
    // points to the latest fake.
    FakeMatching* matching = nullptr;
};

}
