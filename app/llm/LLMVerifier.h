#pragma once
// Language-model verification of matched captions: one request per script line (per-keyword)
// or one request per scene (holistic). It judges only; callers decide what to change.
#include "llm/LLMBackend.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

class LLMVerifier {
public:
    enum class PromptStyle {
        aggressiveCrossKeyword,
        lenientContent,
        balancedTakeAware,
        calibratedCross,
        multiTakeFrame,
        editorPerspective,
        fewShotExamples,
    };

    struct KeywordVerificationInput {
        QUuid keywordId;
        int keywordNumber = 0;
        QString keywordCharacter;
        QString keywordText;
        QStringList captionTexts;
        std::optional<QString> prevKeyword;
        std::optional<QString> nextKeyword;

        // The request for one placed line: its number, speaker and text and the texts of its
        // captions; the neighbours are the caller's to fill in.
        static KeywordVerificationInput forLine(const DialogueKeyword& line, const MatchResult& result);
    };

    struct VerificationResult {
        QUuid keywordId;
        QString captionText;
        bool isMatch = false;
        int confidence = 50;
        std::optional<QString> explanation;
        bool operator==(const VerificationResult&) const = default;
    };

    struct HolisticInput {
        struct KeywordRef {
            int idx = 0;
            QString character;
            QString dialogue;
        };
        struct Candidate {
            QString captionText;
            int proposedKeywordIdx = 0;
            double score = 0;
        };
        QList<KeywordRef> keywords;
        QList<Candidate> candidates;
    };

    // One answer line read: the caption it names (when it starts with one), the verdict and the
    // confidence. verdict is empty when the line says neither yes nor no.
    struct ParsedAnswer {
        std::optional<int> captionNumber;
        std::optional<bool> verdict;
        int confidence = 50;
    };

    using ProgressHandler = std::function<void(int done, int total)>;

    static LLMVerifier& shared();

    static QString styleName(PromptStyle style);
    static QString systemPrompt(PromptStyle style);
    static QString holisticSystemPrompt(PromptStyle style);

    static QString verificationPrompt(const KeywordVerificationInput& input);
    static QString holisticPrompt(const HolisticInput& input);

    // Reads one answer line of a per-keyword reply.
    static ParsedAnswer parseAnswerLine(const QString& line);

    // One result per answered caption, in input order and, within one input, in caption order.
    // Captions the reply does not answer get no result (they stay unverified).
    QCoro::Task<QList<VerificationResult>> verifyAllPerKeyword(QList<KeywordVerificationInput> keywordInputs,
                                                               PromptStyle promptStyle, LLMBackend* backend,
                                                               ProgressHandler progressHandler = {});

    // The results of one reply for one input.
    static QList<VerificationResult> resultsForReply(const KeywordVerificationInput& input, const QString& reply);

    // One keep flag per candidate. *answered (when given) tells whether the model replied: a
    // backend that is off, unavailable or failing keeps everything without having judged it.
    QCoro::Task<QList<bool>> holisticSceneVerify(HolisticInput input, PromptStyle promptStyle, LLMBackend* backend,
                                                 bool* answered = nullptr);

    // The keep flags that a holistic reply gives for a number of candidates; *defensive is set
    // when the reply held neither usable numbers nor "KEINE".
    static QList<bool> holisticFlagsForReply(const QString& reply, int candidateCount, bool* defensive = nullptr);
};
