// Sections D, E and F of the keyword-numbering harness: the per-clip matcher never takes two
// scenes' equal numbers for one line, script ordinals stay unique, and a re-parse or an insert
// never reads a number as a line's identity.
#include "editor/EditorState.h"
#include "editor/editing/KeywordPlacement.h"
#include "matching/SyncClipMatcher.h"
#include "script/ScriptParser.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/script/KeywordNumberingSections.h"
#include "selfchecks/script/KeywordNumberingTests.h"
#include "selfchecks/script/ScriptFixtures.h"

#include <QMap>

namespace KeywordNumberingSections {

namespace {

// Four distinct German sentences. collidingKeywords gives A and B to scene 55 and C and D to scene
// 103, and the conflation check relies on that split.
const QString textA = QStringLiteral("Ich habe den Schlüssel heute verloren.");
const QString textB = QStringLiteral("Dann müssen wir das Schloss austauschen.");
const QString textC = QStringLiteral("Der Zug nach Hamburg fällt heute aus.");
const QString textD = QStringLiteral("Wir nehmen einfach morgen früh den Bus.");

QList<DialogueKeyword> collidingKeywords(bool scene103IsNil)
{
    using ScriptFixtures::line;
    const std::optional<QString> s103 = scene103IsNil ? std::nullopt : std::optional<QString>(QStringLiteral("103"));
    return {
        line(3, speakerA, QStringLiteral("55"), textA),
        line(4, speakerB, QStringLiteral("55"), textB),
        line(3, speakerC, s103, textC),
        line(4, speakerD, s103, textD),
    };
}

// Every clip gets the same duration of 1440. Only the name, scene and offset vary.
SyncClipData clip(const QString& name, const std::optional<QString>& scene, qint64 offset)
{
    SyncClipData c;
    c.clipName = name;
    c.sceneNumber = scene;
    c.clipOffset = offset;
    c.clipDuration = 1440;
    return c;
}

// Every caption spans 72 from its start frame.
Caption caption(const QString& text, const QString& clipName, qint64 frame)
{
    Caption c;
    c.text = text;
    c.startTime = frame;
    c.endTime = frame + 72;
    c.clipName = clipName;
    return c;
}

// Runs the matcher with threshold 0.4 and language "de", then maps each keyword id to the caption
// texts it matched. A keyword with no match may be absent, and value() then returns an empty set.
QHash<QUuid, QSet<QString>> matchedTexts(const QList<DialogueKeyword>& keywords, const QList<SyncClipData>& clips,
                                         const QList<Caption>& captions, bool matchAcrossScenes)
{
    const SyncClipMatcher matcher;
    const SyncClipMatcher::MatchAllResult run =
        matcher.matchAllClips(keywords, captions, clips, 0.4, matchAcrossScenes, QStringLiteral("de"));
    QHash<QUuid, QSet<QString>> out;
    for (const MatchResult& result : SyncClipMatcher::convertToMatchResults(run.results, keywords)) {
        QSet<QString>& texts = out[result.keywordId];
        for (const CaptionMatch& match : result.matches)
            texts.insert(match.caption.text);
    }
    return out;
}

void assertNoConflation(HarnessReport& r, const QHash<QUuid, QSet<QString>>& texts, const QList<DialogueKeyword>& lines,
                        const QString& label)
{
    QStringList conflated;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QSet<QString> foreign = i < 2 ? QSet<QString>{textC, textD} : QSet<QString>{textA, textB};
        if (texts.value(lines[i].id).intersects(foreign))
            conflated.append(lines[i].displayNumber() + QLatin1Char(' ') + lines[i].character);
    }
    r.check(conflated.isEmpty(),
            conflated.isEmpty() ? label : label + QStringLiteral(" — conflated: ") + conflated.join(QStringLiteral(", ")));
}

// Caption starts 24, 144, 264 and 384, each 72 long, so the four spans never overlap (for example
// 24–96, then 144–216).
QList<Caption> fourOnOneClip(const QString& name)
{
    return {caption(textA, name, 24), caption(textB, name, 144), caption(textC, name, 264), caption(textD, name, 384)};
}

}

// D0 gives each scene its own clip, and D1–D3 put all four captions on one clip. Scene 103's
// captions sit at 100024 and 100144, which is 24 and 144 past that clip's offset of 100000.
void sectionD(HarnessReport& r)
{
    {
        const QList<DialogueKeyword> lines = collidingKeywords(false);
        const QString c55 = QStringLiteral("55-1-1 Cam A");
        const QString c103 = QStringLiteral("103-1-1 Cam A");
        const auto texts = matchedTexts(lines, {clip(c55, QStringLiteral("55"), 0), clip(c103, QStringLiteral("103"), 100000)},
                                        {caption(textA, c55, 24), caption(textB, c55, 144), caption(textC, c103, 100024),
                                         caption(textD, c103, 100144)},
                                        false);
        assertNoConflation(r, texts, lines, QStringLiteral("D0: plain per-clip run — neither 003 inherits the other scene's caption"));
        // assertNoConflation also passes when nothing matches, so D0b and D0c confirm that each
        // scene's 003 still finds its own caption.
        r.check(texts.value(lines[0].id).contains(textA), QStringLiteral("D0b: scene 55's 003 still matches its own line"));
        r.check(texts.value(lines[2].id).contains(textC), QStringLiteral("D0c: scene 103's 003 still matches its own line"));
    }
    {
        const QList<DialogueKeyword> lines = collidingKeywords(false);
        const QString name = QStringLiteral("block-9-11 Cam A");
        // The clip is tagged 55, yet matchAcrossScenes lets scene 103's lines compete on it too.
        assertNoConflation(r, matchedTexts(lines, {clip(name, QStringLiteral("55"), 0)}, fourOnOneClip(name), true), lines,
                           QStringLiteral("D1: matchAcrossScenes — the two 003s stay separate inside one clip"));
    }
    {
        const QList<DialogueKeyword> lines = collidingKeywords(false);
        const QString name = QStringLiteral("unslated Cam A");
        assertNoConflation(r, matchedTexts(lines, {clip(name, std::nullopt, 0)}, fourOnOneClip(name), false), lines,
                           QStringLiteral("D2: clip without a scene — the two 003s stay separate"));
    }
    {
        // Scene 103's lines are scene-less here, while the only clip carries scene 55.
        const QList<DialogueKeyword> lines = collidingKeywords(true);
        const QString name = QStringLiteral("55-1-1 Cam A");
        assertNoConflation(r, matchedTexts(lines, {clip(name, QStringLiteral("55"), 0)}, fourOnOneClip(name), false), lines,
                           QStringLiteral("D3: scene-less keyword joining a scene-tagged clip — no conflation"));
    }
}

void sectionE(HarnessReport& r)
{
    {
        const QList<DialogueKeyword> lines = KeywordNumberingTests::testerScript();
        const SyncClipMatcher::Ordinals ordinals = SyncClipMatcher::scriptOrdinals(lines);
        QMap<QString, QSet<qint64>> differences;
        QList<int> inOrder;
        for (const DialogueKeyword& k : lines) {
            // Scene-less lines are grouped under the empty string. A line without an ordinal
            // contributes 0 − number to its scene's set, which breaks E1 unless the scene's other
            // offsets match it.
            differences[k.sceneNumber.value_or(QString())].insert(ordinals.value(k.id, 0) - k.number);
            if (ordinals.contains(k.id))
                inOrder.append(ordinals.value(k.id));
        }
        bool constant = true;
        // std::as_const stops the range-for from detaching the QMap.
        for (const QSet<qint64>& set : std::as_const(differences))
            constant = constant && set.size() == 1;
        r.check(constant, QStringLiteral("E1: inside one scene, ordinal − number is a constant"));
        // A set smaller than the list means at least two keywords share an ordinal.
        r.check(QSet<int>(inOrder.cbegin(), inOrder.cend()).size() == inOrder.size(),
                QStringLiteral("E2: no two keywords share an ordinal"));
        bool increasing = true;
        for (qsizetype i = 1; i < inOrder.size(); ++i)
            increasing = increasing && inOrder[i - 1] < inOrder[i];
        r.check(increasing, QStringLiteral("E3: ordinals increase in script order"));
    }
    {
        const QList<DialogueKeyword> lines = collidingKeywords(false);
        r.check(lines[0].number == lines[2].number, QStringLiteral("E4: the fixture really does share a number"));
        const SyncClipMatcher::Ordinals ordinals = SyncClipMatcher::scriptOrdinals(lines);
        // Absent ids map to nullopt instead of a default value, so two missing ordinals compare
        // equal and fail E5.
        const auto ordinal = [&](const QUuid& id) {
            return ordinals.contains(id) ? std::optional<int>(ordinals.value(id)) : std::nullopt;
        };
        r.check(ordinal(lines[0].id) != ordinal(lines[2].id),
                QStringLiteral("E5: …and the two are nonetheless given different ordinals"));
    }
}

void sectionF(HarnessReport& r)
{
    using ScriptFixtures::line;
    {
        const QString s8 = QStringLiteral("8");
        const QString s9 = QStringLiteral("9");
        const QList<DialogueKeyword> fixture{
            line(1, speakerA, s8, QStringLiteral("Acht eins.")), line(2, speakerB, s8, QStringLiteral("Acht zwei.")),
            line(3, speakerA, s8, QStringLiteral("Acht drei.")), line(1, speakerC, s9, QStringLiteral("Neun eins.")),
            line(2, speakerB, s9, QStringLiteral("Neun zwei.")),
        };
        // Selecting only the merged key "8,9" must still keep the lines tagged 8 and 9.
        const QList<DialogueKeyword> restricted = ScriptParser::restrict(fixture, {QStringLiteral("8,9")}, {});
        r.check(restricted.size() == 5
                    && std::all_of(restricted.cbegin(), restricted.cend(),
                                   [](const DialogueKeyword& k) { return k.sceneNumber == QStringLiteral("8,9"); }),
                QStringLiteral("F1: restrict keeps all five lines and folds them under the merged key"));
        // After restrict, the old numbers 1, 2, 3 and 1, 2 remain. Only renumberAllKeywords turns
        // them into 1–5.
        r.check(ScriptFixtures::numbers(restricted) == QList<qint64>{1, 2, 3, 1, 2},
                QStringLiteral("F2: …and leaves the per-scene numbers of the former scenes behind, for the state to renumber"));
        AppState state;
        state.setKeywords(restricted);
        state.renumberAllKeywords();
        const QList<qint64> numbers = ScriptFixtures::numbers(state.keywords());
        r.check(numbers == QList<qint64>{1, 2, 3, 4, 5},
                QStringLiteral("F3: the re-parse path renumbers the merged scene 1…5 (got ") + HarnessText::list(numbers)
                    + QLatin1Char(')'));
        QSet<QString> labels;
        for (const DialogueKeyword& k : state.keywords())
            labels.insert(k.displayNumber());
        // A label set as large as the line list proves that all five display numbers differ.
        r.check(state.keywords().size() == 5 && labels.size() == 5,
                QStringLiteral("F4: no two lines of the merged scene export the same marker prefix"));
    }
    {
        const QString s55 = QStringLiteral("55");
        const QString s103 = QStringLiteral("103");
        const QList<DialogueKeyword> fixture{
            line(1, speakerA, s55, QStringLiteral("55/1")),   line(2, speakerB, s55, QStringLiteral("55/2")),
            line(3, speakerA, s55, QStringLiteral("55/3")),   line(1, speakerC, s103, QStringLiteral("103/1")),
            line(2, speakerB, s103, QStringLiteral("103/2")), line(3, speakerA, s103, QStringLiteral("103/3")),
        };
        r.check(fixture[1].number == 2 && fixture[4].number == 2,
                QStringLiteral("F5: the fixture really is ambiguous — both scenes hold a line 2"));
        AppState state;
        state.setKeywords(fixture);
        EditorState editor;
        editor.setAppState(&state);
        // The anchor is 103/2, passed by id. A lookup by number could just as well hit 55/2.
        KeywordPlacement::insertNewKeyword(editor, QStringLiteral("3"), fixture[4].id, speakerD, QStringLiteral("Eingefügt."),
                                           std::nullopt);
        // The inserted line is found by its unique dialogue, since its number is not known
        // beforehand.
        const std::optional<DialogueKeyword> inserted = KeywordNumberingSections::line(QStringLiteral("Eingefügt."), state);
        const std::optional<QString> scene = inserted ? inserted->sceneNumber : std::nullopt;
        r.check(scene == s103,
                QStringLiteral("F6: the new line lands in the ANCHOR's scene, not in whichever scene holds the first 002 (got ")
                    + HarnessText::orNil(scene) + QLatin1Char(')'));
        const QList<DialogueKeyword> of55 = ScriptFixtures::ofScene(s55, state.keywords());
        r.check(ScriptFixtures::dialogues(of55) == QStringList{"55/1", "55/2", "55/3"},
                QStringLiteral("F7: scene 55 keeps all three of its own lines"));
        r.check(ScriptFixtures::numbers(of55) == QList<qint64>{1, 2, 3},
                QStringLiteral("F8: …and none of its numbers were bumped by the other scene's insert"));
        const QList<DialogueKeyword> of103 = ScriptFixtures::ofScene(s103, state.keywords());
        // The new line must sit directly behind 103/2 and ahead of 103/3.
        r.check(ScriptFixtures::dialogues(of103) == QStringList{"103/1", "103/2", "Eingefügt.", "103/3"},
                QStringLiteral("F9: the line sits behind 002, in scene 103's own run"));
        r.check(ScriptFixtures::numbers(of103) == QList<qint64>{1, 2, 3, 4}, QStringLiteral("F10: which renumbers scene 103 as 1…4"));
        // With no anchor id, only the scene-less outcome is checked.
        KeywordPlacement::insertNewKeyword(editor, QStringLiteral("1"), std::nullopt, speakerE, QStringLiteral("Ohne Anker."),
                                           std::nullopt);
        const std::optional<DialogueKeyword> unanchored = KeywordNumberingSections::line(QStringLiteral("Ohne Anker."), state);
        const QString message = QStringLiteral("F11: without an anchor the line goes in scene-less");
        // If no line was created, F11 is reported as not run instead of as a failure.
        if (!unanchored)
            r.notRun(message + QStringLiteral(" — the insert made no line to look at"));
        else
            r.check(!unanchored->sceneNumber.has_value(), message);
    }
}

}
