/*
 * Runs the word-boost comparison. It reads the human titles and keeps those on the selected clips,
 * reduces them to distinct phrases, writes them one per line to a temporary vocabulary file and
 * loads that file through the booster. It then imports the event, keeps the clip groups of the
 * scene and streams the same groups twice: once without a context and once with the loaded one.
 * Finally it logs coverage lines for both passes. The constructor fills in a booster and a stream
 * when none is given, so run can always call m_booster and m_stream.
 */
#include "evaluation/eventeval/WordBoostGate.h"

#include "core/CharacterPrefix.h"

#include "core/AppPaths.h"
#include "core/TaskWaiter.h"
#include "evaluation/EventDirectEvalHelpers.h"
#include "import/EventImporter.h"
#include "speech/OnDeviceAsrEngine.h"
#include "speech/VocabularyBooster.h"

#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

// An empty log function is replaced by a console logger, so m_log is always callable and log()
// never calls an empty std::function.
WordBoostGate::WordBoostGate(LogFunction log, std::shared_ptr<VocabularyBooster> booster, StreamScene stream)
    : m_log(log ? std::move(log) : EventDirectEvalHelpers::consoleLog(QStringLiteral("WordBoostGate")))
    , m_booster(std::move(booster))
    , m_stream(std::move(stream))
{
    if (!m_booster)
        m_booster = std::make_shared<UnavailableVocabularyBooster>();
    // The fallback stream logs the unavailable reason and returns an empty transcript. Both passes
    // then cover 0 of n phrases, and the report shows a delta of +0.
    if (!m_stream) {
        m_stream = [](const QList<EventClipGroup>&, std::shared_ptr<VocabularyContext>, const LogFunction& log) {
            log(QStringLiteral("  stream init error: ") + UnavailableOnDeviceAsrEngine::kUnavailableReason);
            return QString();
        };
    }
}

QStringList WordBoostGate::phrases(const QList<HumanTitle>& keptTitles)
{
    QStringList list;
    QSet<QString> seen;
    for (const HumanTitle& title : keptTitles) {
        const QString trimmed = title.text.trimmed();
        const QString key = EventDirectEvalHelpers::normText(trimmed);
        // Keys shorter than two characters are dropped. When two titles share a normalised key,
        // only the first one's trimmed text is kept, in keptTitles order.
        if (key.size() < 2 || seen.contains(key))
            continue;
        seen.insert(key);
        list.append(trimmed);
    }
    return list;
}

QString WordBoostGate::vocabularyPath()
{
    return AppPaths::temporaryDirectoryWithSlash() + QStringLiteral("qxr_wordboost_vocab.txt");
}

QStringList WordBoostGate::resultLines(const QString& scene, const QString& baseline, const QString& boosted,
                                       const QStringList& phrases)
{
    // Example: with 20 phrases, baseline finding 3 and boosted finding 5, the lines show 15.0% and
    // 25.0% and "DELTA: +2 phrases (+10.0pp)". When n is 0, every percentage is 0.0 instead of a
    // division by zero.
    const int n = static_cast<int>(phrases.size());
    const int b = EventDirectEvalHelpers::coverage(baseline, phrases);
    const int c = EventDirectEvalHelpers::coverage(boosted, phrases);
    auto percent = [n](int found) { return n > 0 ? static_cast<double>(found) / n * 100 : 0.0; };
    const double points = n > 0 ? static_cast<double>(c - b) / n * 100 : 0.0;
    return {
        QStringLiteral("=== WORD-BOOST GATE RESULT (scene ") + scene + QStringLiteral(") ==="),
        QStringLiteral("  baseline coverage: %1/%2 (%3%)  [chars: %4]").arg(b).arg(n).arg(QString::asprintf("%.1f", percent(b))).arg(characterCount(baseline)),
        QStringLiteral("  boosted  coverage: %1/%2 (%3%)  [chars: %4]").arg(c).arg(n).arg(QString::asprintf("%.1f", percent(c))).arg(characterCount(boosted)),
        QString::asprintf("  DELTA: %+d phrases (%+.1fpp)", c - b, points),
        QStringLiteral("  (sherpa-Referenz: +1.6pp = Rauschen. >+3pp = klarer Gewinn \u2192 vollen Timing-Pfad bauen.)"),
    };
}

bool WordBoostGate::run(const QString& eventXMLPath, const QString& titlesXMLPath, const std::optional<QString>& sceneFilter,
                        const std::optional<QString>& eventFilter)
{
    // "all" only labels the logs; the optional filter itself is what selects titles and groups.
    const QString scene = sceneFilter.value_or(QStringLiteral("all"));
    log(QStringLiteral("=== WORD-BOOST GATE (experimental, audit B3) \u2014 scene ") + scene + QStringLiteral(" ==="));
    const std::optional<QList<HumanTitle>> titles = EventDirectEvalHelpers::readTitles(titlesXMLPath, eventXMLPath, m_log);
    if (!titles)
        return false;
    const QList<HumanTitle> kept = EventDirectEvalHelpers::titlesOnClips(*titles, sceneFilter);
    if (kept.isEmpty()) {
        log(QStringLiteral("ERROR: no GT titles (sceneFilter wrong?)"));
        return false;
    }
    const QStringList gtPhrases = phrases(kept);
    QSet<QString> clips;
    // Counts distinct clip names for the log line only. It dereferences clipName, so every kept
    // title must carry one.
    for (const HumanTitle& title : kept)
        clips.insert(*title.clipName);
    log(QStringLiteral("GT phrases: %1 unique (across %2 clips)").arg(gtPhrases.size()).arg(clips.size()));

    const QString vocabPath = vocabularyPath();
    // QSaveFile writes to a temporary file and replaces vocabPath only on commit, so
    // loadVocabulary never reads a half-written list.
    QSaveFile vocab(vocabPath);
    if (vocab.open(QIODevice::WriteOnly)) {
        vocab.write(gtPhrases.join(QLatin1Char('\n')).toUtf8());
        vocab.commit();
    }
    std::shared_ptr<VocabularyContext> context;
    try {
        context = TaskWaiter::wait(m_booster->loadVocabulary(vocabPath));
        // A null context is turned into an exception, so it shares the error path and log line of
        // a failed load.
        if (!context)
            throw std::runtime_error("no vocabulary context");
    } catch (const std::exception& error) {
        log(QStringLiteral("ERROR: loadVocabulary ") + QString::fromUtf8(error.what()));
        return false;
    }
    log(QStringLiteral("Vocab tokenized: %1 terms (CTC parakeet-110m loaded)").arg(context->termCount()));

    EventImportResult event;
    try {
        event = EventImporter::shared().importEvent(QUrl::fromLocalFile(eventXMLPath), eventFilter);
    } catch (const std::exception&) {
        log(QStringLiteral("ERROR: importEvent"));
        return false;
    }
    QList<EventClipGroup> groups = event.groups;
    if (sceneFilter)
        groups.removeIf([&](const EventClipGroup& group) { return !group.groupName.startsWith(*sceneFilter); });
    if (groups.isEmpty()) {
        log(QStringLiteral("ERROR: no groups for scene"));
        return false;
    }
    log(QStringLiteral("Groups: %1").arg(groups.size()));
    log(QStringLiteral("Transcribing baseline (no vocab)\u2026"));
    // Both passes get the same groups and log. The only difference between them is the null versus
    // loaded context, which is what makes the delta comparable.
    const QString baseline = m_stream(groups, nullptr, m_log);
    log(QStringLiteral("Transcribing boosted (vocab)\u2026"));
    const QString boosted = m_stream(groups, context, m_log);
    for (const QString& line : resultLines(scene, baseline, boosted, gtPhrases))
        log(line);
    return true;
}
