#pragma once
// What the main window asks of the matching orchestration it owns: request, confirm and resolve
// runs, re-match one line, and the two questions the orchestration may put to the user. The
// window creates one per window through the factory: by default the matching engine (through
// MatchingEngineAdapter); tests install a fake.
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

signals:
    // After any change of the values above.
    void changed();
};
