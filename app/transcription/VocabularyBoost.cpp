/*
 * Rewrites recognised words with a vocabulary booster. The vocabulary is written to a private temp
 * file and loaded into a context, and one process-wide cache entry reuses that context while the
 * key, the exact text and the same booster match. The context is then used to spot keywords in the
 * audio, the rescorer proposes replacements, and applyReplacements writes them into the word list.
 * Failures throw OnDeviceAsrError, while an empty spot or an unmodified rescore returns the words
 * unchanged.
 */
#include "transcription/VocabularyBoost.h"

#include "core/AppPaths.h"
#include "core/Log.h"

#include <QChar>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace {

struct BoostCacheEntry {
    size_t key = 0;
    QString vocabularyText; // kept so that two vocabularies with the same hash never share a context
    // The booster is held weakly so the cache does not keep it alive; an expired booster never
    // matches.
    std::weak_ptr<VocabularyBooster> booster;
    std::shared_ptr<VocabularyContext> context;
};

QMutex cachedBoostLock;
std::optional<BoostCacheEntry> cachedBoost;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

void writeVocabularyFile(const QString& path, const QString& text)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any earlier file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OnDeviceAsrError(QStringLiteral("Cannot write the vocabulary file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw OnDeviceAsrError(QStringLiteral("Cannot write the vocabulary file %1: %2").arg(path, file.errorString()));
}

}

QString VocabularyBoost::norm(const QString& text)
{
    const QString lower = text.toLower();
    qsizetype begin = 0;
    qsizetype end = lower.size();
    while (begin < end && !isWordCharacter(lower.at(begin)))
        ++begin;
    while (end > begin && !isWordCharacter(lower.at(end - 1)))
        --end;
    return lower.mid(begin, end - begin);
}

size_t VocabularyBoost::vocabularyKey(const QStringList& vocab)
{
    // The seed is per process, so the same vocabulary may get a different key and file name in
    // another run.
    return qHash(vocab.join(QLatin1Char('\n')), qGlobalQHashSeed());
}

QString VocabularyBoost::vocabularyFileName(size_t key)
{
    return QStringLiteral("qxr_wb_%1.txt").arg(static_cast<qulonglong>(key));
}

void VocabularyBoost::clearCache()
{
    QMutexLocker locker(&cachedBoostLock);
    cachedBoost.reset();
}

VocabularyBoost::Applied VocabularyBoost::applyReplacements(QList<TranscriptionWord> words,
                                                            const QList<VocabularyReplacement>& replacements)
{
    Applied result;
    qsizetype cursor = 0;
    for (const VocabularyReplacement& replacement : replacements) {
        if (!replacement.shouldReplace)
            continue;
        ++result.appliedCount;
        // A replacement marked without a replacement word still counts as applied but changes
        // nothing.
        if (!replacement.replacementWord)
            continue;
        const QString target = norm(replacement.originalWord);
        // The search starts at the cursor so replacements land in order. For words "Hello,"
        // "world" "hello" and two replacements of "hello", the first changes index 0 and the
        // second index 2.
        for (qsizetype i = cursor; i < words.size(); ++i) {
            if (norm(words[i].text) == target) {
                words[i].text = *replacement.replacementWord;
                ++result.replacedCount;
                cursor = i + 1;
                break;
            }
        }
    }
    result.words = std::move(words);
    return result;
}

QCoro::Task<QList<TranscriptionWord>> VocabularyBoost::vocabBoostWords(std::shared_ptr<VocabularyBooster> booster,
                                                                       QList<TranscriptionWord> words, QString asrText,
                                                                       QList<AsrTokenTiming> tokenTimings,
                                                                       SampleBuffer samples, QStringList vocab)
{
    if (!booster)
        throw OnDeviceAsrError(QStringLiteral("No vocabulary booster"));
    const QString vocabularyText = vocab.join(QLatin1Char('\n'));
    const size_t key = vocabularyKey(vocab);

    std::shared_ptr<VocabularyContext> context;
    {
        QMutexLocker locker(&cachedBoostLock);
        if (cachedBoost && cachedBoost->key == key && cachedBoost->vocabularyText == vocabularyText
            && cachedBoost->booster.lock() == booster)
            context = cachedBoost->context;
    }
    if (!context) {
        const QString path = AppPaths::privateTempPath(vocabularyFileName(key));
        writeVocabularyFile(path, vocabularyText);
        context = co_await booster->loadVocabulary(path);
        if (!context)
            throw OnDeviceAsrError(QStringLiteral("The vocabulary could not be loaded"));
        QMutexLocker locker(&cachedBoostLock);
        cachedBoost = BoostCacheEntry{key, vocabularyText, booster, context};
    }

    const KeywordSpotResult spotted = co_await booster->spot(context, samples, kBlankTokenId);
    if (spotted.logProbabilities.empty())
        co_return words;

    const RescoreResult rescored = co_await booster->rescore(context, asrText, tokenTimings, spotted, RescoreSettings());
    if (!rescored.wasModified)
        co_return words;

    Applied applied = applyReplacements(std::move(words), rescored.replacements);
    klog(QStringLiteral("TranscriptionService"),
         QStringLiteral("🎯 word-boost: %1/%2 replacements applied (%3 vocab terms)")
             .arg(applied.replacedCount)
             .arg(applied.appliedCount)
             .arg(context->termCount()));
    co_return applied.words;
}
