/*
 * Implements each WindowMatching call by forwarding it to the MatchingEngine the adapter creates,
 * translating the match scope between the window's type and the engine's on the way in and out. No
 * state is kept here beyond the engine pointer: every getter reads the engine and every setter
 * writes it. The engine's changed signal is relayed as the window's changed signal, so listeners
 * of the interface see engine updates.
 */
#include "MatchingEngineAdapter.h"

#include "matchingrun/MatchingEngine.h"
#include "model/AppState.h"

namespace {
// A scope with a clip name becomes a clip scope for that name; no clip name means the whole
// session.
MatchingEngine::MatchScope toEngine(const WindowMatching::Scope& scope)
{
    return scope.clipName ? MatchingEngine::MatchScope::clip(*scope.clipName) : MatchingEngine::MatchScope::wholeSession();
}

WindowMatching::Scope fromEngine(const MatchingEngine::MatchScope& scope)
{
    // The reverse mapping by the same rule, so a round trip keeps the clip name or its absence.
    return scope.clipName() ? WindowMatching::Scope::clip(*scope.clipName()) : WindowMatching::Scope::wholeSession();
}
}

MatchingEngineAdapter::MatchingEngineAdapter(QObject* parent)
    : WindowMatching(parent)
    , m_engine(new MatchingEngine(this))
{
    // A signal-to-signal connection: every engine change is re-emitted as WindowMatching::changed
    // with no work in between.
    connect(m_engine, &MatchingEngine::changed, this, &WindowMatching::changed);
}

void MatchingEngineAdapter::requestMatching(AppState& appState, const Scope& scope)
{
    m_engine->requestMatching(appState, toEngine(scope));
}

void MatchingEngineAdapter::confirmPendingMatching(AppState& appState)
{
    m_engine->confirmPendingMatching(appState);
}

void MatchingEngineAdapter::resolveForkedMirrorChoice(bool reDerive, AppState& appState)
{
    m_engine->resolveForkedMirrorChoice(reDerive, appState);
}

void MatchingEngineAdapter::rematchSingleKeyword(const QUuid& keywordId, AppState& appState)
{
    // Started and not kept: the engine reports progress and outcome in the state itself.
    m_engine->rematchSingleKeyword(keywordId, appState);
}

std::optional<WindowMatching::Scope> MatchingEngineAdapter::pendingScope() const
{
    // The engine's scope is converted on every call; nothing is cached.
    return fromEngine(m_engine->pendingScope());
}

std::optional<WindowMatching::Scope> MatchingEngineAdapter::lastRunScope() const
{
    return fromEngine(m_engine->lastRunScope());
}

bool MatchingEngineAdapter::showRematchConfirmation() const
{
    return m_engine->showRematchConfirmation();
}

void MatchingEngineAdapter::setShowRematchConfirmation(bool value)
{
    m_engine->setShowRematchConfirmation(value);
}

bool MatchingEngineAdapter::showForkedMirrorChoice() const
{
    return m_engine->showForkedMirrorChoice();
}

QStringList MatchingEngineAdapter::forkedMirrorClipNames() const
{
    return m_engine->forkedMirrorClipNames();
}

MatchingMode MatchingEngineAdapter::matchingMode() const
{
    return m_engine->matchingMode();
}

void MatchingEngineAdapter::setMatchingMode(MatchingMode mode)
{
    m_engine->setMatchingMode(mode);
}

bool MatchingEngineAdapter::matchAcrossScenes() const
{
    return m_engine->matchAcrossScenes();
}

void MatchingEngineAdapter::setMatchAcrossScenes(bool value)
{
    m_engine->setMatchAcrossScenes(value);
}

double MatchingEngineAdapter::matchingProgress() const
{
    return m_engine->matchingProgress();
}

bool MatchingEngineAdapter::showImportAlert() const
{
    return m_engine->showImportAlert();
}

void MatchingEngineAdapter::setShowImportAlert(bool value)
{
    m_engine->setShowImportAlert(value);
}

QString MatchingEngineAdapter::importAlertMessage() const
{
    return m_engine->importAlertMessage();
}

void MatchingEngineAdapter::loadTranscriptionAsCaptions(AppState& appState)
{
    m_engine->loadTranscriptionAsCaptions(appState);
}
