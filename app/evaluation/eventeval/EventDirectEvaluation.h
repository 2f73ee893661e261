#pragma once
// The event-direct evaluation: the production path (import an event, transcribe every clip
// group, match the lines clip by clip) measured against the dialogue titles of the editor's cut,
// clip by clip, with clips without sync sound ("MOS") left out of the headline figures. An
// optional language-model gate (QXR_LLM_VERIFY=1) removes the captions the model rejects first.
//
// The transcripts of a run are cached per scene and switch combination in a private folder, so
// repeated runs only match and report.
#include "evaluation/HumanTitle.h"
#include "model/MatchResult.h"
#include "model/TranscriptionModelVersion.h"
#include "model/keywords/DialogueKeyword.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class OllamaClient;

class EventDirectEvaluation {
public:
    using LogFunction = std::function<void(const QString&)>;

    // The environment switches of a run; each is on only for the value "1".
    struct Switches {
        bool noContext = false;       // QXR_NO_CTX
        bool speechAnalyzer = false;  // QXR_USE_SPEECHANALYZER
        bool channelSelect = false;   // QXR_CHANNEL_SELECT
        bool voiceIsolation = false;  // QXR_VOICE_ISO
        bool wordBoost = false;       // QXR_WORDBOOST
        static Switches fromEnvironment();
    };

    struct GroundTruth {
        QList<HumanTitle> titles;                      // dialogue titles on a clip, in scene
        QList<DialogueKeyword> keywords;               // one per distinct (speaker, normalised text)
        QHash<QString, qint64> numberByNormText;       // the later keyword wins
        QMap<QString, QSet<qint64>> numbersByClip;
    };

    explicit EventDirectEvaluation(LogFunction log = {});

    // One evaluation; every failure is one "ERROR: " line and answers false. Never throws.
    bool run(const QString& eventXMLPath, const QString& titlesXMLPath, const std::optional<QString>& sceneFilter,
             const std::optional<QString>& eventFilter);

    // The titles that are no Action-Cut markers, sit on a clip and (with a filter) on a clip whose
    // name begins with it, and what is derived from them.
    static GroundTruth groundTruth(const QList<HumanTitle>& parsedTitles, const std::optional<QString>& sceneFilter);

    // The engine whose transcripts a run uses: the one the switches ask for (v3, or the speech
    // analyser) when this system has it, else the built-in recogniser that stands in.
    static TranscriptionModelVersion engineThatRuns(const Switches& switches);
    // The name the engine has in a cache file name: "v3", "sa", "v2", "pocketsphinx".
    static QString engineToken(TranscriptionModelVersion engine);

    // "<cache folder>/<scene|all>_<ctx|noctx>_<engine token>[_ch][_iso][_wb].json", named for the
    // engine that made the transcripts. The folder is created on demand.
    static QString cacheFolder();
    static QString cacheFileName(const std::optional<QString>& sceneFilter, const Switches& switches,
                                 TranscriptionModelVersion engine);
    // None for a missing or undecodable file.
    static std::optional<QMap<QString, QList<Caption>>> loadCache(const QString& path);
    static bool storeCache(const QString& path, const QMap<QString, QList<Caption>>& captions);

    // The gate: the status line, then the per-keyword check of the uncertain results when the
    // server answers; rejected captions leave the results. Only when the switch is on.
    static void verificationGate(QList<MatchResult>& results, const QList<DialogueKeyword>& keywords,
                                 OllamaClient& server, const LogFunction& log);

    // The instance line, one row per ground-truth clip and the summary lines.
    static QStringList perClipReport(const QList<MatchResult>& results, const QList<DialogueKeyword>& keywords,
                                     const QMap<QString, QSet<qint64>>& numbersByClip);

private:
    void log(const QString& line) const { m_log(line); }
    LogFunction m_log;
};
