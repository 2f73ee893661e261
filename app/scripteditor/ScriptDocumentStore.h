#pragma once
// The block editor's working document: a private copy of the script lines with the scenes'
// start numbers, the scene tabs and the state of the editor's three small prompts.
//
// Every view of the block editor reads this object and changes it through its operations; the
// application state is neither read nor written here (the editing session copies lines in and
// out). Main thread only.
//
// Change notification: every observed member emits changed(member) only when its value really
// changes; assigning an equal value stores it silently. Assigning the lines or the start numbers
// always discards the display-number cache, equal or not.
//
// Scene keys are exact texts. "Unassigned" stands for the lines without scene and is never
// stored in a line; the empty key is treated the same way (no line gets an empty scene).
#include "model/keywords/DialogueKeyword.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/keywords/SceneMerge.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class ScriptDocumentStore : public QObject {
    Q_OBJECT
public:
    // The tab of the lines without scene.
    static const QString& unassigned();
    // The stored scene of a key: absent for "Unassigned" and for the empty key.
    static std::optional<QString> sceneNumberForKey(const QString& key);
    // The key of a stored scene: "Unassigned" when absent.
    static QString keyForScene(const std::optional<QString>& sceneNumber);

    enum class Member {
        keywords, sceneStartNumbers, selectedScenes, activeScene, showCustomSuffixPrompt, customSuffixTargetId,
        showStartNumberPrompt, startNumberTargetScene, showNumberOverridePrompt, numberOverrideTargetId,
        offersNumberOverride, offersStartNumber,
    };
    Q_ENUM(Member)

    explicit ScriptDocumentStore(QObject* parent = nullptr);

    // ---- Stored state ---------------------------------------------------------------------------
    const QList<DialogueKeyword>& keywords() const { return m_keywords; }
    void setKeywords(const QList<DialogueKeyword>& lines);
    const SceneStartNumbers& sceneStartNumbers() const { return m_sceneStartNumbers; }
    void setSceneStartNumbers(const SceneStartNumbers& starts);
    const QStringList& selectedScenes() const { return m_selectedScenes; }
    void setSelectedScenes(const QStringList& scenes);
    const std::optional<QString>& activeScene() const { return m_activeScene; }
    void setActiveScene(const std::optional<QString>& scene);
    bool showCustomSuffixPrompt() const { return m_showCustomSuffixPrompt; }
    void setShowCustomSuffixPrompt(bool show);
    const std::optional<QUuid>& customSuffixTargetId() const { return m_customSuffixTargetId; }
    void setCustomSuffixTargetId(const std::optional<QUuid>& id);
    bool showStartNumberPrompt() const { return m_showStartNumberPrompt; }
    void setShowStartNumberPrompt(bool show);
    const std::optional<QString>& startNumberTargetScene() const { return m_startNumberTargetScene; }
    void setStartNumberTargetScene(const std::optional<QString>& scene);
    bool showNumberOverridePrompt() const { return m_showNumberOverridePrompt; }
    void setShowNumberOverridePrompt(bool show);
    const std::optional<QUuid>& numberOverrideTargetId() const { return m_numberOverrideTargetId; }
    void setNumberOverrideTargetId(const std::optional<QUuid>& id);
    bool offersNumberOverride() const { return m_offersNumberOverride; }
    void setOffersNumberOverride(bool offers);
    bool offersStartNumber() const { return m_offersStartNumber; }
    void setOffersStartNumber(bool offers);

    // True while the display-number table is cached (tests and benchmarks look).
    bool hasCachedDisplayNumbers() const { return m_cachedDisplayNumbers.has_value(); }

    // ---- Queries --------------------------------------------------------------------------------
    // One key per distinct scene in order of first appearance; "Unassigned" where the first line
    // without scene stands.
    QStringList scenes() const;
    // The lines of one scene key, in document order.
    QList<DialogueKeyword> linesForScene(const QString& key) const;
    // Distinct non-empty characters, most frequent first; ties keep their first appearance.
    QStringList existingCharacters() const;
    // Line id -> "%03d" of its number followed by its suffix (computed once per change).
    const QHash<QUuid, QString>& keywordDisplayNumbers() const;
    // The label of a line, "?" for an id no line has.
    QString displayNumber(const QUuid& id) const;
    // The selected scenes a scene may be merged with, in tab order.
    QStringList mergeTargets(const QString& scene) const;
    // The other lines of the line's scene, in document order.
    QList<DialogueKeyword> mergeCandidates(const QUuid& id) const;
    // The number whose label would exist twice if the line took the suffix; absent when none.
    std::optional<qint64> collidingNumber(const QUuid& id, const QString& suffix) const;
    // The first line with the id.
    std::optional<DialogueKeyword> line(const QUuid& id) const;

    // ---- Line operations ------------------------------------------------------------------------
    // An empty line directly before the line (at the end when no line has the id); its new id.
    QUuid insertLineBefore(const QUuid& id, const QString& scene);
    // An empty line directly after the line (at the end when absent or unknown); its new id.
    QUuid insertLineAfter(const std::optional<QUuid>& id, const QString& scene);
    // The line keeps `before`; a new line below with the same character and scene takes `after`.
    // Returns the new id, or the given id when no line has it.
    QUuid splitDialogue(const QUuid& id, const QString& before, const QString& after);
    // The later of the two lines is folded into the earlier; the survivor's id, or absent.
    std::optional<QUuid> mergeLine(const QUuid& a, const QUuid& b);
    void deleteLine(const QUuid& id);
    // Removes the line when its character and dialogue are both blank.
    void deleteLineIfEmpty(const QUuid& id);
    // Moves the line to a position among the scene's lines (counted without the line) and into
    // that scene.
    void moveLine(const QUuid& id, qsizetype toIndex, const QString& scene);
    void moveLineUp(const QUuid& id);
    void moveLineDown(const QUuid& id);
    // Sets or clears the suffix (not validated) and re-anchors the line.
    void setSuffix(const QUuid& id, const QString& suffix);
    // The text in capitals, untrimmed.
    void updateCharacter(const QUuid& id, const QString& text);
    void updateDialogue(const QUuid& id, const QString& text);
    // The plan for merging scene `source` with `target`, when allowed.
    std::optional<SceneMerge::Plan> mergePlan(const QString& source, const QString& target) const;
    // Merges the scenes into one key and one tab, which becomes active; the merged key or absent.
    std::optional<QString> mergeScene(const QString& source, const QString& target);
    // Closes the scene's tab; its lines stay.
    void removeFromSelection(const QString& scene);

    // A new empty line in a scene, as the store makes them.
    static DialogueKeyword blankLine(const QString& scene);
    // Both texts empty after trimming white space and line breaks.
    static bool isBlank(const DialogueKeyword& line);

signals:
    void changed(ScriptDocumentStore::Member member);

private:
    qsizetype indexOf(const QUuid& id) const;
    void writeKeywords(QList<DialogueKeyword> lines, bool notify = true);
    template <typename T>
    void assign(T& member, const T& value, Member which)
    {
        if (member == value)
            return;
        member = value;
        emit changed(which);
    }

    QList<DialogueKeyword> m_keywords;
    SceneStartNumbers m_sceneStartNumbers;
    mutable std::optional<QHash<QUuid, QString>> m_cachedDisplayNumbers;
    QStringList m_selectedScenes;
    std::optional<QString> m_activeScene;
    bool m_showCustomSuffixPrompt = false;
    std::optional<QUuid> m_customSuffixTargetId;
    bool m_showStartNumberPrompt = false;
    std::optional<QString> m_startNumberTargetScene;
    bool m_showNumberOverridePrompt = false;
    std::optional<QUuid> m_numberOverrideTargetId;
    bool m_offersNumberOverride = false;
    bool m_offersStartNumber = false;
};
