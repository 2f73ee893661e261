#pragma once
// What the main window asks of the matching orchestration it owns: request, confirm and resolve
// runs, re-match one line, and the two questions the orchestration may put to the user. The
// window creates one per window through the factory: by default the matching engine (through
// MatchingEngineAdapter); tests install a fake. The matching screen also reads and sets the run
// settings, follows the progress, shows the "Caption Import" alert and starts the caption loader;
// those have plain stored defaults here, so a fake need not provide them.
#include "matching/CaptionMatcher.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

class AppState;

class WindowMatching : public QObject {
    Q_OBJECT
public:
    // What a run covers: one clip by name, or the whole session.
    struct Scope {
        std::optional<QString> clipName;
        static Scope wholeSession() { return {}; }
        static Scope clip(const QString& name) { return { name }; }
        bool isWholeSession() const { return !clipName; }
        bool operator==(const Scope&) const = default;
    };
    using Factory = std::function<WindowMatching*(QObject* parent)>;

    using QObject::QObject;

    // The factory new windows use; an empty factory restores the default.
    static void setFactory(Factory factory);
    static WindowMatching* create(QObject* parent);

    virtual void requestMatching(AppState& appState, const Scope& scope) = 0;
    virtual void confirmPendingMatching(AppState& appState) = 0;
    virtual void resolveForkedMirrorChoice(bool reDerive, AppState& appState) = 0;
    // Starts the re-match of one line; nothing waits for it.
    virtual void rematchSingleKeyword(const QUuid& keywordId, AppState& appState) = 0;

    virtual std::optional<Scope> pendingScope() const = 0;
    virtual std::optional<Scope> lastRunScope() const = 0;
    virtual bool showRematchConfirmation() const = 0;
    virtual void setShowRematchConfirmation(bool value) = 0;
    virtual bool showForkedMirrorChoice() const = 0;
    virtual QStringList forkedMirrorClipNames() const = 0;

    // Settings of the next run, the progress of the current one (0…1).
    virtual MatchingMode matchingMode() const { return m_matchingMode; }
    virtual void setMatchingMode(MatchingMode mode);
    virtual bool matchAcrossScenes() const { return m_matchAcrossScenes; }
    virtual void setMatchAcrossScenes(bool value);
    virtual double matchingProgress() const { return m_matchingProgress; }
    // The "Caption Import" alert and its message.
    virtual bool showImportAlert() const { return m_showImportAlert; }
    virtual void setShowImportAlert(bool value);
    virtual QString importAlertMessage() const { return m_importAlertMessage; }
    // Fills AppState::captions() from the transcription of the assembled sequence; the outcome
    // shows in the state and the alert. The stored default does nothing.
    virtual void loadTranscriptionAsCaptions(AppState& appState);

protected:
    // For fakes: progress and alert as an orchestration would publish them.
    void storeMatchingProgress(double value);
    void storeImportAlert(const QString& message);

private:
    MatchingMode m_matchingMode = MatchingMode::perClip;
    bool m_matchAcrossScenes = false;
    double m_matchingProgress = 0;
    bool m_showImportAlert = false;
    QString m_importAlertMessage;

public:

signals:
    // After any change of the values above.
    void changed();
};
