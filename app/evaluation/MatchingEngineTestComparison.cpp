// The detailed title comparison: the editor's distinct lines of one scene beside the script
// lines of that scene, paired by text similarity, without transcription or matching.
#include "evaluation/MatchingEngineTest.h"

#include "evaluation/EditorTitles.h"
#include "evaluation/EvaluationLog.h"
#include "evaluation/EvaluationText.h"
#include "matching/TextSimilarity.h"
#include "script/ScriptParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

bool MatchingEngineTest::runDetailedComparison(const TestConfiguration& config)
{
    // The one-argument form writes to the comparison log path with Stamp::none.
    return runDetailedComparison(config, EvaluationLog(EvaluationLog::comparisonLogPath(), EvaluationLog::Stamp::none));
}

namespace {

// Both texts are lowercased, so case alone never lowers the score. The result is only the score
// field of the shared TextSimilarity comparison.
double similarity(const QString& editor, const QString& script)
{
    return TextSimilarity::shared().compare(editor.toLower(), script.toLower()).score;
}

}

bool MatchingEngineTest::runDetailedComparison(const TestConfiguration& config, const EvaluationLog& log)
{
    log.reset();
    const QString wide(80, QLatin1Char('='));
    const QString rule(80, QLatin1Char('-'));
    log.log(wide);
    log.log(QStringLiteral("DETAILED COMPARISON: ") + config.name);
    log.log(wide);
    log.log(QString());

    const std::optional<QString> folder = resolveBelowRoot(config.folderName);
    // When the folder was refused, the logged path falls back to root + '/' + folderName, so the
    // log still names the folder that was asked for.
    const QString folderPath = folder.value_or(m_root + QLatin1Char('/') + config.folderName);
    log.log(QStringLiteral("Checking folder: ") + folderPath);
    if (!folder || !QFileInfo(*folder).isDir()) {
        log.log(QStringLiteral("ERROR: Cannot read folder: ") + folderPath);
        // No folder at all means resolveBelowRoot refused the path. A resolved path that is not a
        // directory is reported as missing.
        log.log(QStringLiteral("Error details: ") + (folder ? QStringLiteral("The folder does not exist.")
                                                            : QStringLiteral("The folder lies outside the training data.")));
        return false;
    }
    const TestFolderFiles files = scanTestFolder(*folder);
    const QString& titlesPath = files.titlesPath;
    const QString& scriptPath = files.scriptPath;
    // Only the titles and the screenplay are required; an audio file is not needed for this
    // comparison.
    if (titlesPath.isEmpty() || scriptPath.isEmpty()) {
        log.log(QStringLiteral("ERROR: Missing files"));
        return false;
    }

    log.log(QStringLiteral("Parsing human timeline..."));
    // Titles that cannot be read or parsed end the comparison: there is nothing to compare with.
    QFile titlesFile(titlesPath);
    if (!titlesFile.open(QIODevice::ReadOnly)) {
        log.log(QStringLiteral("ERROR: Cannot read titles document: ") + titlesFile.errorString());
        return false;
    }
    const QString titlesText = QString::fromUtf8(titlesFile.readAll());
    QList<HumanTitle> titles;
    try {
        // The frame rate is detected from the same titles text. Titles marked as action cuts are
        // dropped, so only dialogue titles are compared.
        for (const HumanTitle& title : EditorTitles::parseHumanTitles(titlesText, EditorTitles::detectFrameRate(titlesText))) {
            if (!title.isActionCut)
                titles.append(title);
        }
    } catch (const std::exception& error) {
        log.log(QStringLiteral("ERROR: Titles parsing failed: ") + QString::fromUtf8(error.what()));
        return false;
    }
    // Editor lines in first-seen order with their placement counts.
    QStringList editorLines;
    QHash<QString, int> counts;
    QSet<QString> speakers;
    for (const HumanTitle& title : titles) {
        // The counts are keyed on the text after its prefix is stripped, so two titles that differ
        // only in their prefix count as one line placed twice.
        const QString text = EvaluationText::stripTitlePrefix(title.text);
        if (!counts.contains(text))
            editorLines.append(text);
        counts[text] += 1;
        // Speaker names are uppercased here and again for the script lines below, so "Anna" and
        // "ANNA" compare equal. Titles without a character add no speaker.
        if (title.character)
            speakers.insert(title.character->toUpper());
    }

    log.log(QStringLiteral("Parsing script..."));
    QList<DialogueKeyword> parsed;
    try {
        // A parse failure is logged without the exception's message.
        parsed = ScriptParser::shared().parsePDF(scriptPath, std::nullopt, {});
    } catch (const std::exception&) {
        log.log(QStringLiteral("ERROR: Script parsing failed"));
        return false;
    }

    QList<DialogueKeyword> scriptLines;
    QList<DialogueKeyword> excludedLines;
    for (const DialogueKeyword& line : parsed) {
        // An empty sceneNumbers set selects every scene. Otherwise a script line without a scene
        // number is never selected.
        const bool inScenes = config.sceneNumbers.isEmpty()
            || (line.sceneNumber && config.sceneNumbers.contains(*line.sceneNumber));
        // A script line is kept only if its speaker appears among the editor titles. With no
        // speakers found, scriptLines stays empty.
        if (speakers.contains(line.character.toUpper()) && inScenes)
            scriptLines.append(line);
        // Lines from excluded scenes are gathered whatever their speaker is.
        if (!config.excludedSceneNumbers.isEmpty() && line.sceneNumber
            && config.excludedSceneNumbers.contains(*line.sceneNumber))
            excludedLines.append(line);
    }
    // Every editor line that resembles any excluded-scene line at or above exclusionThreshold is
    // dropped. Its count stays in counts but no longer adds to placements.
    editorLines.erase(std::remove_if(editorLines.begin(), editorLines.end(), [&](const QString& text) {
        return std::any_of(excludedLines.begin(), excludedLines.end(), [&](const DialogueKeyword& line) {
            return similarity(text, line.dialogue) >= config.exclusionThreshold;
        });
    }), editorLines.end());
    int placements = 0;
    for (const QString& text : editorLines)
        placements += counts.value(text);
    // Scene numbers sort as strings, so the label lists "12" before "3".
    QStringList sceneList(config.sceneNumbers.begin(), config.sceneNumbers.end());
    std::sort(sceneList.begin(), sceneList.end());
    const QString label = sceneList.isEmpty() ? QStringLiteral("ALL SCENES") : QStringLiteral("SCENE ") + sceneList.join(QStringLiteral(", "));

    log.log(QString());
    log.log(rule);
    log.log(QStringLiteral("HUMAN UNIQUE DIALOGUES - %1 (%2 unique lines, %3 placements)").arg(label).arg(editorLines.size()).arg(placements));
    log.log(rule);
    log.log(QString());
    // The sort is stable, so lines with equal counts keep their first-seen order. For example,
    // counts 2, 5, 2 become 5, 2, 2, with the two lines of count 2 in their original order.
    std::stable_sort(editorLines.begin(), editorLines.end(),
                     [&](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });
    for (qsizetype i = 0; i < editorLines.size(); ++i) {
        const QString& text = editorLines[i];
        log.log(QString::asprintf("%2d. [%3dx] ", static_cast<int>(i + 1), counts.value(text))
                + (text.size() > 60 ? text.left(60) + QStringLiteral("...") : text));
    }

    log.log(QString());
    log.log(rule);
    log.log(QStringLiteral("SCRIPT KEYWORDS FOR %1 (%2 keywords)").arg(config.name).arg(scriptLines.size()));
    log.log(rule);
    log.log(QString());
    for (qsizetype i = 0; i < scriptLines.size(); ++i) {
        const DialogueKeyword& line = scriptLines[i];
        log.log(QString::asprintf("%2d. [S", static_cast<int>(i + 1)) + line.sceneNumber.value_or(QStringLiteral("?"))
                + QStringLiteral("] ") + line.character.left(8) + QStringLiteral(": ")
                + (line.dialogue.size() > 50 ? line.dialogue.left(50) + QStringLiteral("...") : line.dialogue));
    }

    log.log(QString());
    log.log(rule);
    log.log(QStringLiteral("MATCHING ANALYSIS"));
    log.log(rule);
    log.log(QString());
    QSet<QString> matchedEditor;
    QSet<qsizetype> matchedScript;
    // For each editor line, the first candidate must score above 0.3, and later candidates only
    // need to beat the current best; on a tie the earlier index wins. For example, scores 0.2,
    // 0.4, 0.7 pick index 2 at 0.7.
    for (const QString& text : editorLines) {
        qsizetype best = -1;
        double bestScore = 0;
        for (qsizetype i = 0; i < scriptLines.size(); ++i) {
            const double score = similarity(text, scriptLines[i].dialogue);
            if ((best < 0 && score > 0.3) || (best >= 0 && score > bestScore)) {
                best = i;
                bestScore = score;
            }
        }
        // A best candidate is accepted only at 0.5 or above. Several editor lines can pick the
        // same script line, so matchedScript can hold fewer entries than matchedEditor.
        if (best >= 0 && bestScore >= 0.5) {
            matchedEditor.insert(text);
            matchedScript.insert(best);
            log.log(QStringLiteral("✓ HUMAN: ") + text.left(40) + QStringLiteral("..."));
            log.log(QStringLiteral("  SCRIPT: ") + scriptLines[best].dialogue.left(40) + QStringLiteral("... [")
                    + QString::asprintf("%.0f%%", bestScore * 100) + QStringLiteral("]"));
            log.log(QString());
        }
    }
    log.log(QString());
    log.log(QStringLiteral("UNMATCHED HUMAN DIALOGUES:"));
    for (const QString& text : editorLines) {
        if (!matchedEditor.contains(text))
            log.log(QStringLiteral("  ✗ [%1x] ").arg(counts.value(text)) + text.left(60) + QStringLiteral("..."));
    }
    log.log(QString());
    log.log(QStringLiteral("UNMATCHED SCRIPT KEYWORDS:"));
    // The remaining script lines are the ones no accepted editor line chose as its best.
    for (qsizetype i = 0; i < scriptLines.size(); ++i) {
        if (matchedScript.contains(i))
            continue;
        const DialogueKeyword& line = scriptLines[i];
        log.log(QStringLiteral("  ✗ [S") + line.sceneNumber.value_or(QStringLiteral("?")) + QStringLiteral("] ") + line.character
                + QStringLiteral(": ") + line.dialogue.left(50) + QStringLiteral("..."));
    }

    // The match rate is matched editor lines over unique editor lines. For example, 12 of 16 gives
    // 75.0%, and no unique lines gives 0.0.
    const int unique = static_cast<int>(editorLines.size());
    const int matched = static_cast<int>(matchedEditor.size());
    log.log(QString());
    log.log(wide);
    log.log(QStringLiteral("SUMMARY (%1):").arg(config.name));
    log.log(QStringLiteral("  Human unique lines: %1").arg(unique));
    log.log(QStringLiteral("  Script keywords: %1").arg(scriptLines.size()));
    log.log(QStringLiteral("  Matched: %1").arg(matched));
    log.log(QStringLiteral("  Unmatched human: %1").arg(unique - matched));
    log.log(QStringLiteral("  Unmatched script: %1").arg(scriptLines.size() - matchedScript.size()));
    log.log(QStringLiteral("  Match rate: ") + QString::asprintf("%.1f", unique > 0 ? 100.0 * matched / unique : 0.0) + QLatin1Char('%'));
    log.log(wide);
    log.log(QString());
    log.log(QStringLiteral("Full log saved to: ") + log.path());
    return true;
}
