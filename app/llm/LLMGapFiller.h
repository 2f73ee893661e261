#pragma once
// Proposes captions for script lines that matching left without any: one request per clip to
// the local language-model server, naming the missing lines and the clip's unmatched captions.
// It proposes only; callers attach the proposals.
#include "model/Caption.h"
#include "model/keywords/DialogueKeyword.h"
#include "model/MatchResult.h"
#include "model/event/SyncClipData.h"
#include "llm/LLMBackend.h"
#include "llm/LLMConfig.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

class OllamaClient;

class LLMGapFiller {
public:
    struct GapFillResult {
        QString clipName;
        QUuid missingKeywordId;
        QString suggestedCaptionText;
        double suggestedStartSeconds = 0;
        double suggestedEndSeconds = 0;
        int confidence = 70;
        bool operator==(const GapFillResult&) const = default;
    };

    static LLMGapFiller& shared();

    static QString systemPrompt();

    QCoro::Task<QList<GapFillResult>> fillGaps(QList<DialogueKeyword> allKeywords, QList<MatchResult> matchResults,
                                               QList<Caption> captions, QList<SyncClipData> clips, double frameRate);
    // The same against a given server client (tests use their own).
    QCoro::Task<QList<GapFillResult>> fillGaps(OllamaClient& client, QList<DialogueKeyword> allKeywords,
                                               QList<MatchResult> matchResults, QList<Caption> captions,
                                               QList<SyncClipData> clips, double frameRate);
    // The same through any backend under the given settings (callers that watch the requests
    // wrap the server client).
    QCoro::Task<QList<GapFillResult>> fillGaps(LLMBackend& backend, LLMConfig config,
                                               QList<DialogueKeyword> allKeywords, QList<MatchResult> matchResults,
                                               QList<Caption> captions, QList<SyncClipData> clips, double frameRate);

    // The captions of a clip's window, sorted by start (stable).
    static QList<Caption> clipCaptions(const QList<Caption>& captions, const SyncClipData& clip);

    // The prompt for one clip.
    static QString prompt(const SyncClipData& clip, const QList<DialogueKeyword>& allKeywords,
                          const QList<MatchResult>& clipResults, const QList<DialogueKeyword>& missing,
                          const QList<Caption>& unmatched, double frameRate);

    // The proposals of one reply for one clip.
    static QList<GapFillResult> parseReply(const QString& reply, const SyncClipData& clip,
                                           const QList<DialogueKeyword>& missing,
                                           const QList<Caption>& clipCaptions, double frameRate);
};
