#pragma once
// The word-boost gate: does biasing the recogniser with the scene's expected dialogue (the
// editor's title texts as a custom vocabulary) make more of that dialogue appear in the
// transcript? Transcribes the scene's clip groups twice, plain and boosted, and prints the
// phrase coverage of both and their difference.
#include "evaluation/HumanTitle.h"
#include "model/event/EventImportResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class VocabularyBooster;
class VocabularyContext;

class WordBoostGate {
public:
    using LogFunction = std::function<void(const QString&)>;
    // One streaming pass over the groups, boosted when a context is given; the transcript text.
    using StreamScene = std::function<QString(const QList<EventClipGroup>& groups,
                                              std::shared_ptr<VocabularyContext> boost, const LogFunction& log)>;

    // Defaults: the engine's booster and streaming recogniser (neither is installed here).
    explicit WordBoostGate(LogFunction log = {}, std::shared_ptr<VocabularyBooster> booster = {}, StreamScene stream = {});

    // The report; false when the gate ended on an "ERROR: " line.
    bool run(const QString& eventXMLPath, const QString& titlesXMLPath, const std::optional<QString>& sceneFilter,
             const std::optional<QString>& eventFilter);

    // One trimmed text per distinct normalised text of at least two characters, first wins.
    static QStringList phrases(const QList<HumanTitle>& keptTitles);
    // "<private temporary folder>/qxr_wordboost_vocab.txt"
    static QString vocabularyPath();
    // The six result lines.
    static QStringList resultLines(const QString& scene, const QString& baseline, const QString& boosted,
                                   const QStringList& phrases);

private:
    void log(const QString& line) const { m_log(line); }
    LogFunction m_log;
    std::shared_ptr<VocabularyBooster> m_booster;
    StreamScene m_stream;
};
