#pragma once
// The small rules by which the end-to-end evaluation narrows its inputs to the scene under test
// and converts between records and time bases: characters and scenes in scope, recogniser bias
// phrases, captions from transcript segments, shifts onto and off the project timeline, forced
// aligner output, and the inputs of the language-model verification.
//
// The evaluation's common timeline counts frames at kCaptionFps from the start of the scene
// audio; editor titles are moved onto it from their own frame rate before any comparison.
#include "evaluation/HumanTitle.h"
#include "llm/LLMVerifier.h"
#include "matching/CTCForcedAligner.h"
#include "model/Caption.h"
#include "model/MatchResult.h"
#include "model/TranscriptionSegment.h"
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class FCPXMLDocument;

class EvaluationScope {
public:
    static constexpr double kCaptionFps = 24.0;
    // A range in a folder name adds its numbers only when it spans at most this many scenes;
    // a wider range adds its two ends.
    static constexpr int64_t kMaxSceneRange = 1000;

    static bool isDialogueTitle(const HumanTitle& title) { return !title.isActionCut; }
    // The upper-cased speakers of the titles that have one.
    static QSet<QString> titleCharacters(const QList<HumanTitle>& titles);
    // Trimmed title texts longer than one character, first spelling of each lower-cased text;
    // empty when the bias is off. Action-Cut markers are skipped.
    static QStringList asrBiasPhrases(const QList<HumanTitle>& titles, bool enabled);
    // Every number and range ("7-9") in the folder name, in decimal without leading zeros.
    static QSet<QString> sceneNumbersFromFolderName(const QString& name);
    static bool keywordOfCharacters(const DialogueKeyword& line, const QSet<QString>& characters);
    static bool keywordInScope(const DialogueKeyword& line, const QSet<QString>& characters,
                               const QSet<QString>& scenes);
    // The lower-cased dialogues of the lines of the results (results whose line is missing add
    // nothing).
    static QSet<QString> matchedLineTexts(const QList<MatchResult>& results, const QList<DialogueKeyword>& lines);
    // The lines derived from the titles: one per distinct (speaker, normKey(text)), numbered
    // 1, 2, 3 … in title order; texts shorter than two characters are skipped.
    static QList<DialogueKeyword> keywordsFromTitles(const QList<HumanTitle>& titles);

    // Time bases.
    static Caption captionFromSegment(const TranscriptionSegment& segment, double fps);
    // The project's sequence tcStart in frames at fps (rounded); none without a project.
    static std::optional<int64_t> sequenceStartFrames(const FCPXMLDocument& document, double fps);
    static Caption shiftCaption(const Caption& caption, int64_t offset);
    static MatchResult shiftMatchResult(const MatchResult& result, int64_t offset);
    // A frame of a document at rate `fromFps` on the evaluation's common timeline.
    static int64_t toCaptionFrames(int64_t frames, double fromFps);
    // The titles with position and length moved from their own rate onto the common timeline.
    static QList<HumanTitle> titlesOnCaptionTimeline(const QList<HumanTitle>& titles, double titleFps);

    // Forced aligner output.
    static bool alignmentHasStart(const CTCForcedAligner::KeywordAlignment& alignment)
    {
        return alignment.start_time >= 0;
    }
    static std::optional<MatchResult> alignmentToMatchResult(const CTCForcedAligner::KeywordAlignment& alignment,
                                                             const QList<DialogueKeyword>& lines, double fps);

    // Language-model verification.
    // KW#12 ANNA: "I told you so."
    static QString lineLabel(const DialogueKeyword& line);
    static QList<DialogueKeyword> linesByNumber(const QList<DialogueKeyword>& lines);
    static std::optional<LLMVerifier::KeywordVerificationInput>
    verificationInput(const MatchResult& result, const QList<DialogueKeyword>& lines,
                      const QList<DialogueKeyword>& linesByNumber, double threshold);
    // "<UUID in upper case>-<caption text>".
    static QString verificationKey(const QUuid& keywordId, const QString& captionText);

    static bool isSuccessful(const MatchResult& result)
    {
        return result.matchStatus == MatchStatus::exactMatch || result.matchStatus == MatchStatus::closeMatch;
    }
};
