#pragma once
// The on-device language model as a language-model backend, with a German status text and the
// two guided verification passes (per-keyword in one conversation; sequential take alignment).
#include "llm/LLMBackend.h"
#include "languagemodel/OnDeviceLanguageModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class FoundationLLMClient : public LLMBackend {
public:
    // Error texts: "FoundationModels nicht verfügbar: …" and "FoundationModels Session-Fehler: …".
    struct FoundationError {
        static QString unavailable(const QString& text) { return QStringLiteral("FoundationModels nicht verfügbar: ") + text; }
        static QString sessionFailure(const QString& text) { return QStringLiteral("FoundationModels Session-Fehler: ") + text; }
    };

    struct ScriptKeywordRef {
        int idx = 0;
        QString character;
        QString dialogue;
    };
    struct KeywordCandidates {
        int keywordIdx = 0;
        QStringList captions;
    };
    struct AlignCandidate {
        QString captionText;
        qint64 startTimeFrames = 0;
        int proposedKeywordIdx = 0;
        double score = 0;
    };

    // Guided records.
    struct AppleVerifyDecision {
        int index = 0;
        QString answer;
    };
    struct AppleAlignDecision {
        int index = 0;
        int keyword = 0;
    };
    static GuidedSchema appleVerifyBatchSchema();
    static GuidedSchema appleAlignBatchSchema();
    // std::nullopt when the object is not such a record.
    static std::optional<QList<AppleVerifyDecision>> decodeVerifyBatch(const QJsonObject& object);
    static std::optional<QList<AppleAlignDecision>> decodeAlignBatch(const QJsonObject& object);

    explicit FoundationLLMClient(OnDeviceLanguageModel* model = nullptr);
    static FoundationLLMClient& shared();

    bool isAvailable() const override;
    QString statusDescription() const;
    QCoro::Task<QString> complete(QString prompt, std::optional<QString> systemPrompt) override;

    QCoro::Task<QList<QList<bool>>> verifyAllPerKeywordWithSession(QList<ScriptKeywordRef> scriptKeywordsRef,
                                                                   QList<KeywordCandidates> perKeywordCandidates);
    QCoro::Task<QList<bool>> sequentialTakeAlignmentVerify(QList<ScriptKeywordRef> scriptKeywordsRef,
                                                           QList<AlignCandidate> candidates, double fps,
                                                           double gapSeconds, int maxBlockSize,
                                                           bool showProposedKeyword);

    // Pieces of the passes, exposed for tests.
    static QString sessionInstructions(const QList<ScriptKeywordRef>& scriptKeywordsRef);
    static QString sessionPrompt(const QList<ScriptKeywordRef>& scriptKeywordsRef, const KeywordCandidates& group);
    // An answer rejects when it holds the word "NEIN" or "NO".
    static bool answerRejects(const QString& answer);
    static QString alignInstructions(const QList<ScriptKeywordRef>& scriptKeywordsRef);
    // Blocks of input positions, in start order.
    static QList<QList<int>> alignBlocks(const QList<AlignCandidate>& candidates, double fps, double gapSeconds,
                                         int maxBlockSize);
    static QString alignTimecode(qint64 startTimeFrames, double fps);
    static QString alignPrompt(const QList<AlignCandidate>& candidates, const QList<int>& block, int blockNumber,
                               int blockCount, double fps, bool showProposedKeyword);

private:
    OnDeviceLanguageModel& model() const;
    OnDeviceLanguageModel* m_model;
};
