#pragma once
// Between the block editor's working document and the application state: copies the lines in
// when editing begins, remembers that copy as the base of the staged edits, writes the staged
// lines back in one undo step, refuses to write when the lines changed elsewhere meanwhile, and
// carries staged edits over onto new lines after a re-parse or a numbering change (a rebase).
// Main thread only; holds the application state weakly.
#include "model/AppState.h"
#include "scripteditor/ScriptDocumentStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

class ScriptEditingSession : public QObject {
    Q_OBJECT
public:
    struct ApplyOutcome {
        enum class Kind { applied, conflict };
        Kind kind = Kind::applied;
        QList<QUuid> addedIds;  // applied: the lines the apply added, in document order
        QSet<QUuid> changedIds; // conflict: the lines changed outside the editor

        static ApplyOutcome applied(QList<QUuid> ids) { return {Kind::applied, std::move(ids), {}}; }
        static ApplyOutcome conflict(QSet<QUuid> ids) { return {Kind::conflict, {}, std::move(ids)}; }
        bool isConflict() const { return kind == Kind::conflict; }
        bool operator==(const ApplyOutcome&) const = default;
    };

    struct RebaseOutcome {
        bool droppedStagedEdits = false;
    };

    explicit ScriptEditingSession(QObject* parent = nullptr);

    ScriptDocumentStore& store() { return *m_store; }
    const ScriptDocumentStore& store() const { return *m_store; }
    const QList<DialogueKeyword>& originalSnapshot() const { return m_originalSnapshot; }
    AppState* appState() const { return m_appState.data(); }

    // Copies the application's lines and start numbers in, offers the numbering prompts and
    // gives every scene a tab (keeping the open one when it still exists).
    void begin(AppState& appState);
    // The working lines differ from the base.
    bool hasStagedEdits() const;
    // Writes the staged lines (blank ones dropped) as one undo step, or reports a conflict.
    ApplyOutcome apply();
    // The new lines have other ids than the base (or either side is empty).
    bool isStructuralReplacement(const QList<DialogueKeyword>& lines) const;
    // Carries the staged edits onto new lines; the base becomes the new lines.
    RebaseOutcome rebase(const QList<DialogueKeyword>& lines);
    // The application's start numbers into the store.
    void syncSceneStartNumbers();
    // Renumbers the scene in the application state, then re-bases. `rebased` (when given) says
    // whether the re-base dropped staged work; here a staged reordering that the application's
    // order undoes counts as dropped too.
    AppState::RenumberResult setSceneStartNumber(const QString& scene, qint64 start, RebaseOutcome* rebased = nullptr);
    // Sets or removes the line's number override in the application state, then re-bases.
    AppState::KeywordNumberOverrideResult setNumberOverride(const QUuid& id, std::optional<qint64> value,
                                                            RebaseOutcome* rebased = nullptr);

    // The lines whose state differs between the base and the current lines.
    QSet<QUuid> externallyChangedIds(const QList<DialogueKeyword>& current) const;
    // Folds the application's selected scenes for every merged key among the lines.
    static void reconcileSelectedScenes(const QList<DialogueKeyword>& lines, AppState& appState);
    // Three-way merge of one line: a field the user staged wins, others come from the incoming line.
    static DialogueKeyword merging(const DialogueKeyword& base, const DialogueKeyword& staged,
                                   const DialogueKeyword& incoming);

signals:
    // The base changed (begin, apply, adoption, rebase).
    void originalSnapshotChanged();

private:
    void setOriginalSnapshot(const QList<DialogueKeyword>& lines);
    void refreshSceneTabs(const std::optional<QString>& keeping);
    void adoptLiveState(const QList<DialogueKeyword>& lines);
    // Re-bases onto the application's lines after a numbering change made there.
    RebaseOutcome rebaseAfterNumbering(const QList<DialogueKeyword>& lines);

    ScriptDocumentStore* m_store;
    QList<DialogueKeyword> m_originalSnapshot;
    QPointer<AppState> m_appState;
};
