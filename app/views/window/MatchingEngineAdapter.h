/*
 * Every override below forwards to the engine and converts scopes where the two types differ.
 * engine() exposes the engine itself to callers that need more than the interface.
 */
#pragma once
// The window's view of the matching orchestration: a MatchingEngine owned by the adapter.
#include "views/window/WindowMatching.h"

class MatchingEngine;

class MatchingEngineAdapter : public WindowMatching {
    Q_OBJECT
public:
    explicit MatchingEngineAdapter(QObject* parent = nullptr);
    // The reference stays valid only while the adapter lives, since the engine is its child.
    MatchingEngine& engine() const { return *m_engine; }

    void requestMatching(AppState& appState, const Scope& scope) override;
    void confirmPendingMatching(AppState& appState) override;
    void resolveForkedMirrorChoice(bool reDerive, AppState& appState) override;
    void rematchSingleKeyword(const QUuid& keywordId, AppState& appState) override;
    std::optional<Scope> pendingScope() const override;
    std::optional<Scope> lastRunScope() const override;
    bool showRematchConfirmation() const override;
    void setShowRematchConfirmation(bool value) override;
    bool showForkedMirrorChoice() const override;
    QStringList forkedMirrorClipNames() const override;
    MatchingMode matchingMode() const override;
    void setMatchingMode(MatchingMode mode) override;
    bool matchAcrossScenes() const override;
    void setMatchAcrossScenes(bool value) override;
    double matchingProgress() const override;
    bool showImportAlert() const override;
    void setShowImportAlert(bool value) override;
    QString importAlertMessage() const override;
    void loadTranscriptionAsCaptions(AppState& appState) override;

private:
    // Set in the constructor and not reassigned by any member shown, so it is non-null for the
    // adapter's life.
    MatchingEngine* m_engine = nullptr;
};
