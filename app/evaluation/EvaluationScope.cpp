/*
 * Helpers that fix what an evaluation run compares and on which timeline. Scope comes from the
 * editor's titles (their characters) and the test folder's name (scene numbers); titles can also
 * supply script lines and recogniser hints. Captions, titles and match results are moved between
 * offsets and frame rates so both sides sit on the caption timeline at kCaptionFps. Forced-aligner
 * output becomes match results, and uncertain results become LLM verification input with their
 * neighbouring lines.
 */
#include "evaluation/EvaluationScope.h"

#include "evaluation/EditorTitles.h"
#include "evaluation/EvaluationText.h"
#include "fcpxml/FCPXMLDocument.h"
#include "time/FrameMath.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Upper-cased because keywordOfCharacters upper-cases the line's character too, making the
// comparison case-blind; titles without a character add nothing.
QSet<QString> EvaluationScope::titleCharacters(const QList<HumanTitle>& titles)
{
    QSet<QString> characters;
    for (const HumanTitle& title : titles) {
        if (title.character)
            characters.insert(title.character->toUpper());
    }
    return characters;
}

// Empty when disabled. Skips Action-Cut titles, texts of one character or less after trimming and
// case-insensitive repeats, keeping the first spelling: "Yes." then "yes." give one phrase.
QStringList EvaluationScope::asrBiasPhrases(const QList<HumanTitle>& titles, bool enabled)
{
    QStringList phrases;
    if (!enabled)
        return phrases;
    QSet<QString> seen;
    for (const HumanTitle& title : titles) {
        if (title.isActionCut)
            continue;
        const QString trimmed = title.text.trimmed();
        if (trimmed.size() <= 1)
            continue;
        const QString lower = trimmed.toLower();
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        phrases.append(trimmed);
    }
    return phrases;
}

// Each number or range in the name adds scenes as plain numbers, so "012" becomes "12"; "Sc12-14
// and 20" gives 12, 13, 14, 20, and "14-12" the same range. A range spanning kMaxSceneRange or
// more adds only its two ends; digits too long for a number are skipped.
QSet<QString> EvaluationScope::sceneNumbersFromFolderName(const QString& name)
{
    QSet<QString> scenes;
    static const QRegularExpression pattern(QStringLiteral("\\d+(?:-\\d+)?"));
    QRegularExpressionMatchIterator it = pattern.globalMatch(name);
    while (it.hasNext()) {
        const QString match = it.next().captured(0);
        const QStringList parts = match.split(QLatin1Char('-'));
        bool firstOk = false;
        const qlonglong first = parts.at(0).toLongLong(&firstOk);
        if (parts.size() == 1) {
            if (firstOk)
                scenes.insert(QString::number(first));
            continue;
        }
        bool secondOk = false;
        const qlonglong second = parts.at(1).toLongLong(&secondOk);
        if (!firstOk || !secondOk)
            continue;
        const qlonglong low = std::min(first, second);
        const qlonglong high = std::max(first, second);
        if (high - low >= kMaxSceneRange) {
            scenes.insert(QString::number(low));
            scenes.insert(QString::number(high));
            continue;
        }
        for (qlonglong scene = low; scene <= high; ++scene)
            scenes.insert(QString::number(scene));
    }
    return scenes;
}

bool EvaluationScope::keywordOfCharacters(const DialogueKeyword& line, const QSet<QString>& characters)
{
    return characters.contains(line.character.toUpper());
}

bool EvaluationScope::keywordInScope(const DialogueKeyword& line, const QSet<QString>& characters,
                                     const QSet<QString>& scenes)
{
    // Needs both a character from the titles and a scene number in the set; a line without a scene
    // number is never in scope.
    return keywordOfCharacters(line, characters) && line.sceneNumber && scenes.contains(*line.sceneNumber);
}

QSet<QString> EvaluationScope::matchedLineTexts(const QList<MatchResult>& results, const QList<DialogueKeyword>& lines)
{
    QSet<QString> texts;
    for (const MatchResult& result : results) {
        if (const auto line = result.keyword(lines))
            texts.insert(line->dialogue.toLower());
    }
    return texts;
}

// Lines are numbered from 1 in title order. The key joins character and normKey, so the same text
// spoken by two characters gives two lines; texts under two characters after trimming are skipped,
// and a missing character becomes "?".
QList<DialogueKeyword> EvaluationScope::keywordsFromTitles(const QList<HumanTitle>& titles)
{
    QList<DialogueKeyword> lines;
    QSet<QString> seen;
    qint64 counter = 0;
    for (const HumanTitle& title : titles) {
        const QString text = title.text.trimmed();
        if (text.size() < 2)
            continue;
        const QString key = title.character.value_or(QString()) + QLatin1Char('|') + EvaluationText::normKey(text);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        ++counter;
        DialogueKeyword line;
        line.number = counter;
        line.character = title.character.value_or(QStringLiteral("?"));
        line.dialogue = text;
        lines.append(line);
    }
    return lines;
}

Caption EvaluationScope::captionFromSegment(const TranscriptionSegment& segment, double fps)
{
    Caption caption;
    caption.text = segment.text;
    // Seconds to frames, truncated, so 1.99 s at 24 fps is frame 47.
    caption.startTime = FrameMath::framesTruncatedOrZero(segment.startTime, fps);
    caption.endTime = FrameMath::framesTruncatedOrZero(segment.endTime, fps);
    return caption;
}

std::optional<int64_t> EvaluationScope::sequenceStartFrames(const FCPXMLDocument& document, double fps)
{
    // nullopt only when there is no titles project; a project without a sequence or tcStart starts
    // at 0 seconds.
    const FCPXMLElement project = EditorTitles::titlesProject(document);
    if (!project)
        return std::nullopt;
    const FCPXMLElement sequence = project.sequence();
    const std::optional<ExactTime> start = sequence ? sequence.tcStart() : std::nullopt;
    return FrameMath::framesRoundedOrZero(start ? start->toSeconds() : 0.0, fps);
}

Caption EvaluationScope::shiftCaption(const Caption& caption, int64_t offset)
{
    // Adds the offset, while shiftMatchResult subtracts it, so shifting captions forward and
    // results back by the same offset returns instances to the original timeline.
    Caption shifted = caption;
    shifted.startTime += offset;
    shifted.endTime += offset;
    return shifted;
}

MatchResult EvaluationScope::shiftMatchResult(const MatchResult& result, int64_t offset)
{
    MatchResult shifted = result;
    for (CaptionMatch& match : shifted.matches) {
        match.caption.startTime -= offset;
        match.caption.endTime -= offset;
    }
    return shifted;
}

int64_t EvaluationScope::toCaptionFrames(int64_t frames, double fromFps)
{
    // Kept as is for an invalid source rate or one equal to kCaptionFps; otherwise frames become
    // seconds and then caption frames, rounded, e.g. 300 frames at 30 fps are 10 s, which become
    // 10 × kCaptionFps frames.
    if (!FrameMath::isValidRate(fromFps) || fromFps == kCaptionFps)
        return frames;
    return FrameMath::framesRoundedOrZero(static_cast<double>(frames) / fromFps, kCaptionFps);
}

QList<HumanTitle> EvaluationScope::titlesOnCaptionTimeline(const QList<HumanTitle>& titles, double titleFps)
{
    QList<HumanTitle> moved = titles;
    for (HumanTitle& title : moved) {
        title.offsetFrames = toCaptionFrames(title.offsetFrames, titleFps);
        title.durationFrames = toCaptionFrames(title.durationFrames, titleFps);
    }
    return moved;
}

std::optional<MatchResult> EvaluationScope::alignmentToMatchResult(const CTCForcedAligner::KeywordAlignment& alignment,
                                                                   const QList<DialogueKeyword>& lines, double fps)
{
    // nullopt when the alignment has no start or its keyword number names no line in lines.
    if (!alignmentHasStart(alignment))
        return std::nullopt;
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const DialogueKeyword& candidate) {
        return candidate.number == alignment.keyword_number;
    });
    if (line == lines.end())
        return std::nullopt;
    Caption caption;
    caption.text = alignment.keyword_text;
    caption.startTime = FrameMath::framesRoundedOrZero(alignment.start_time, fps);
    caption.endTime = FrameMath::framesRoundedOrZero(alignment.end_time, fps);
    CaptionMatch match;
    match.caption = caption;
    // Clamped into [0.85, 1]: a confidence of 0.4 becomes 0.85, so every aligned line gets at
    // least that similarity; each call makes a new result id.
    match.similarity = std::clamp(alignment.confidence, 0.85, 1.0);
    match.matchStatus = MatchStatus::closeMatch;
    MatchResult result(QUuid::createUuid(), line->id, { match }, MatchStatus::closeMatch);
    result.bestSimilarity = match.similarity;
    return result;
}

QString EvaluationScope::lineLabel(const DialogueKeyword& line)
{
    return QStringLiteral("KW#%1 %2: \"%3\"").arg(line.number).arg(line.character, line.dialogue);
}

QList<DialogueKeyword> EvaluationScope::linesByNumber(const QList<DialogueKeyword>& lines)
{
    QList<DialogueKeyword> sorted = lines;
    // Stable, so lines sharing a number keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DialogueKeyword& a, const DialogueKeyword& b) { return a.number < b.number; });
    return sorted;
}

std::optional<LLMVerifier::KeywordVerificationInput>
EvaluationScope::verificationInput(const MatchResult& result, const QList<DialogueKeyword>& lines,
                                   const QList<DialogueKeyword>& linesByNumber, double threshold)
{
    // Only a result whose line is known, that has instances, and with at least one instance below
    // the threshold needs verification.
    const auto line = result.keyword(lines);
    if (!line || result.matches.isEmpty())
        return std::nullopt;
    const bool uncertain = std::any_of(result.matches.begin(), result.matches.end(),
                                       [&](const CaptionMatch& match) { return match.similarity < threshold; });
    if (!uncertain)
        return std::nullopt;
    auto input = LLMVerifier::KeywordVerificationInput::forLine(*line, result);
    // linesByNumber must be sorted ascending: prevKeyword then ends at the nearest smaller number
    // and nextKeyword at the first larger one; lines sharing this line's number are skipped.
    for (const DialogueKeyword& other : linesByNumber) {
        if (other.number < line->number)
            input.prevKeyword = lineLabel(other);
        else if (other.number > line->number && !input.nextKeyword)
            input.nextKeyword = lineLabel(other);
    }
    return input;
}

QString EvaluationScope::verificationKey(const QUuid& keywordId, const QString& captionText)
{
    // The upper-cased id without braces, a hyphen, then the caption text.
    return keywordId.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + captionText;
}
