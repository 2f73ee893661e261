#pragma once
// The vocabulary boost of the on-device recogniser (switched on by QXR_WORDBOOST=1): a keyword
// spotting pass over the same audio checks the recognised words against the script vocabulary,
// and the rescorer's replacements are applied to the words in order.
#include "speech/OnDeviceAsrEngine.h"
#include "model/TranscriptionSegment.h"
#include "speech/VocabularyBooster.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class VocabularyBoost {
public:
    static constexpr int kBlankTokenId = 1024;

    // The words with the rescorer's replacements applied. Loads the vocabulary context once per
    // vocabulary (process-wide cache, one entry); errors of the vocabulary file, loading,
    // spotting or rescoring are thrown (the caller then groups the plain words).
    static QCoro::Task<QList<TranscriptionWord>> vocabBoostWords(std::shared_ptr<VocabularyBooster> booster,
                                                                 QList<TranscriptionWord> words, QString asrText,
                                                                 QList<AsrTokenTiming> tokenTimings,
                                                                 SampleBuffer samples, QStringList vocab);

    struct Applied {
        QList<TranscriptionWord> words;
        int replacedCount = 0; // replacements that found their word
        int appliedCount = 0;  // replacements marked to be replaced
    };
    // Applies the replacements marked to be replaced, in order, with a forward cursor: each
    // one changes the first word at or after the cursor whose norm equals the norm of its
    // recognised word, then the cursor moves past it; a replacement whose word is not found
    // leaves the cursor where it is. Times and confidences stay.
    static Applied applyReplacements(QList<TranscriptionWord> words, const QList<VocabularyReplacement>& replacements);

    // Lower-cased, with characters that are not letters, marks or digits trimmed from both ends.
    static QString norm(const QString& text);

    // The cache key of a vocabulary: the per-process seeded hash of its terms joined by line feeds.
    static size_t vocabularyKey(const QStringList& vocab);
    // "qxr_wb_<key>.txt"
    static QString vocabularyFileName(size_t key);

    // Empties the process-wide cache.
    static void clearCache();
};
