/*
 * Runs short German screenplay fragments through the shared ScriptParser and checks three things:
 * who each dialogue line is attributed to, that action text is not folded into the dialogue before
 * it, and the parser's third-person verb-form check called directly. Each test opens a section on
 * one HarnessReport and records pass or fail checks. Most fixtures share one pattern: A speaks, B
 * or C answers, then a line opens with A's name. runAll prints a summary and returns whether every
 * check passed.
 */
#include "selfchecks/script/ScriptParserCharacterNameTests.h"

#include "core/Log.h"
#include "model/keywords/DialogueKeyword.h"
#include "script/ScriptParser.h"
#include "selfchecks/HarnessReport.h"

namespace {

// The speakers of the fixtures: A, B (a five-letter name ending in T) and C.
const QString A = QStringLiteral("MIRA");
// Test 11 also passes this name straight to the verb-form check. It is all caps and ends in T, so
// it must be rejected.
const QString B = QStringLiteral("HORST");
const QString C = QStringLiteral("KARIN");

QList<DialogueKeyword> parse(const QStringList& lines)
{
    // Each list element becomes one newline-separated line of the screenplay text.
    return ScriptParser::shared().parseScreenplay(lines.join(QLatin1Char('\n')));
}

// The first line spoken by exactly this cue.
std::optional<DialogueKeyword> lineOf(const QList<DialogueKeyword>& lines, const QString& cue)
{
    // Matching is exact on the character text, so a cue must be spelled as the parser stores it.
    // When a cue speaks twice, only its first line is checked.
    for (const DialogueKeyword& line : lines) {
        if (line.character == cue)
            return line;
    }
    return std::nullopt;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool notOnAnyList(const QString& verb)
{
    // A verb that is on neither list can only be caught by the parser's other checks. That is what
    // makes the unlisted-verb tests meaningful.
    return !ScriptParser::actionLineVerbs().contains(verb) && !ScriptParser::trailingActionVerbs().contains(verb);
}

// Tests 2, 4, 6 and 7: A speaks, B answers, then an action line opens with A's name and a verb.
// An unlisted verb first gets its negative control: it really is on no verb list.
void actionAfterDialogue(HarnessReport& r, const QString& title, const QStringList& scene, const QString& cueB,
                         const QString& verb, const QString& quotedStart, const QString& noun, bool unlisted = false)
{
    r.section(title);
    if (unlisted) {
        r.check(notOnAnyList(verb), QStringLiteral("negative control: \"%1\" is on NO hardcoded verb list (the old "
                                                   "list-only check would have missed it)").arg(verb));
    }
    // A missing line fails both checks. The `line &&` guard keeps the second check from
    // dereferencing an empty optional.
    const auto line = lineOf(parse(scene), cueB);
    r.check(line.has_value(), cueB + QStringLiteral("'s line was extracted at all"));
    r.check(line && !line->dialogue.contains(verb),
            QStringLiteral("the %1 (%2) is NOT folded into %3's dialogue").arg(noun, quoted(quotedStart), cueB));
}

}

bool ScriptParserCharacterNameTests::runAll()
{
    HarnessReport r(QStringLiteral("=== ScriptParser Character-Name Tests (test-run feedback, Day 2 item 0) ==="));

    {
        // The cue has no space after the comma. The line that follows the heading lists the
        // characters with ", " and " / ", and the check expects the cue text exactly as written
        // here.
        const QString cue = A + QStringLiteral(",DIE NACHBARN");
        const QString spoken = QStringLiteral("Guten Morgen allerseits!");
        r.section(QStringLiteral("Test 1: comma-separated multi-character cue (%1) is recognized").arg(quoted(cue)));
        const QList<DialogueKeyword> lines = parse({
            "4 4", "EXT. MARKTPLATZ - DAY", A + ", DIE NACHBARN / " + B, "Mira tritt auf den Platz.", cue,
            "(gemeinsam)", spoken,
        });
        r.check(!lines.isEmpty(), QStringLiteral("at least one dialogue line was extracted from the scene"));
        // This scans every extracted line, not just the first, because other lines of the scene
        // may also be extracted.
        const bool attributed = std::any_of(lines.cbegin(), lines.cend(), [&](const DialogueKeyword& line) {
            return line.character == cue && line.dialogue.contains(QStringLiteral("Guten Morgen"));
        });
        r.check(attributed, QStringLiteral("the exact line (%1) is attributed to the comma-cue character").arg(quoted(spoken)));
    }

    actionAfterDialogue(r, QStringLiteral("Test 2: an action line with the verb \"wuchtet\" isn't folded into the preceding dialogue"),
                        { "3 3", "INT. KUECHE - TAG", A, "Hilfst du mir mal?", B, "Sofort, ich komme.",
                          A + " wuchtet den schweren Sack auf den Tisch, dreht sich um und lacht laut." },
                        B, QStringLiteral("wuchtet"), A + QStringLiteral(" wuchtet..."), QStringLiteral("action paragraph"));

    {
        r.section(QStringLiteral("Test 3: an action paragraph starting with \"Während\" isn't folded into the preceding dialogue"));
        // Here the trailing paragraph opens with a word that is not a character name. The
        // capitalized words inside it must still not end up in B's dialogue.
        const auto line = lineOf(parse({ "2 2", "INT. BUERO - TAG", B, "Na gut, dann eben so.",
                                         "Während die TITEL laufen, schwenkt die KAMERA auf HORST BRANDT am Fenster." }),
                                 B);
        r.check(line.has_value(), B + QStringLiteral("'s line was extracted at all"));
        r.check(line && !line->dialogue.contains(QStringLiteral("TITEL")),
                QStringLiteral("the action paragraph (\"Während die TITEL...\") is NOT folded into %1's dialogue").arg(B));
    }

    // This is a two-word cue. Attribution and the action check must both work when the speaker is
    // not a single token.
    const QString formalB = QStringLiteral("HERR BRANDT");
    actionAfterDialogue(r, QStringLiteral("Test 4: an action line with the verb \"richtet\" isn't folded into the preceding dialogue"),
                        { "1 1", "EXT. STRASSE - TAG", A, "Sind Sie verletzt?", formalB, "Es geht schon wieder.",
                          A + " richtet sich auf und geht langsam zur Tür." },
                        formalB, QStringLiteral("richtet"), A + QStringLiteral(" richtet sich auf..."), QStringLiteral("action line"));

    {
        r.section(QStringLiteral("Test 5: a scene heading doesn't pollute knownCharacters and mislabel real dialogue as action"));
        // The heading contains C's name, and C appears once as a bare line and once opening an
        // action sentence. The last cue and its dialogue are padded with leading spaces. The check
        // demands that the padded dialogue is extracted in full under C.
        const auto line = lineOf(parse({ "26 26", "EXT. VOR HAUS " + C + " - DAY", "", C, "", C + " steht draussen.", "",
                                         QString(27, QLatin1Char(' ')) + C,
                                         QString(16, QLatin1Char(' ')) + "Haus geht sowieso bald an die Bank." }),
                                 C);
        r.check(line.has_value(),
                C + QStringLiteral("'s line (\"Haus geht sowieso...\") was extracted, not silently dropped as action"));
        r.check(line && line->dialogue.contains(QStringLiteral("Haus geht")),
                C + QStringLiteral("'s dialogue text is intact, not truncated by the scene-heading-word false positive"));
    }

    actionAfterDialogue(r, QStringLiteral("Test 6: an action line with the UNLISTED verb \"stemmt\" isn't folded into the preceding dialogue"),
                        { "6 6", "INT. LAGER - NACHT", A, "Ist das nicht zu schwer?", B, "Geht schon.",
                          A + " stemmt die Kiste auf das Regal." },
                        B, QStringLiteral("stemmt"), A + QStringLiteral(" stemmt..."), QStringLiteral("action line"), true);
    actionAfterDialogue(r, QStringLiteral("Test 7: an action line with the UNLISTED verb \"kramt\" isn't folded into the preceding dialogue"),
                        { "7 7", "INT. FLUR - TAG", A, "Wo ist denn der Schlüssel?", B, "Keine Ahnung.",
                          A + " kramt in ihrer alten Handtasche." },
                        B, QStringLiteral("kramt"), A + QStringLiteral(" kramt..."), QStringLiteral("action line"), true);

    {
        r.section(QStringLiteral("Test 8: dialogue naming another character in mixed case is NOT eaten by the morphology fallback"));
        // The answer to "Hilfe!" starts with A's name in mixed case followed by the unlisted verb.
        // This is the reverse of tests 6 and 7, so it must stay dialogue.
        const auto line = lineOf(parse({ "8 8", "INT. GARAGE - TAG", A, "Hilfe!", C, "Mira stemmt sich gegen die alte Tür." }), C);
        r.check(line.has_value(), C + QStringLiteral("'s line was extracted, not silently swallowed as an action line"));
        r.check(line && line->dialogue.contains(QStringLiteral("stemmt sich")),
                C + QStringLiteral("'s dialogue text is intact — the mixed-case name blocks the morphology fallback"));
    }

    // Dialogue and an action sentence share one physical line. The check requires the spoken part
    // to survive and the part from A's name onward to be gone.
    const auto mergedAction = [&](const QString& title, const QString& number, const QString& verb, const QString& message) {
        r.section(title);
        const auto line = lineOf(parse({ number, "INT. ZIMMER - TAG", A, "Komm her.", B,
                                         "Schon gut. " + A + " " + verb + " den Koffer hoch." }),
                                 B);
        r.check(line.has_value(), B + QStringLiteral("'s line was extracted at all"));
        r.check(line && line->dialogue.contains(QStringLiteral("Schon gut")) && !line->dialogue.contains(verb), message);
    };
    mergedAction(QStringLiteral("Test 9: an action sentence merged onto the same line as dialogue is cut off (shared verb list)"),
                 QStringLiteral("9 9"), QStringLiteral("wuchtet"),
                 QStringLiteral("the merged action sentence (%1) is trimmed off, the dialogue itself survives").arg(quoted(A + " wuchtet...")));
    mergedAction(QStringLiteral("Test 10: the same, with the UNLISTED verb \"stemmt\" (morphology fallback at that call site)"),
                 QStringLiteral("10 10"), QStringLiteral("stemmt"),
                 QStringLiteral("the merged action sentence (%1) is trimmed off even though \"stemmt\" is on no list")
                     .arg(quoted(A + " stemmt...")));

    // These call the verb-form check directly, so a failure here points at the check itself rather
    // than at how the parser uses it.
    r.section(QStringLiteral("Test 11: the morphology check rejects a CAPITALIZED token, accepts the lowercase verb"));
    r.check(!ScriptParser::isThirdPersonActionVerbForm(QStringLiteral("Zelt")),
            QStringLiteral("a capitalized German noun (\"Zelt\") is NOT a third-person verb form"));
    r.check(!ScriptParser::isThirdPersonActionVerbForm(QStringLiteral("Wort")),
            QStringLiteral("the guard's own documented counterexample (\"Wort\") is rejected"));
    r.check(!ScriptParser::isThirdPersonActionVerbForm(B),
            QStringLiteral("an ALL-CAPS second character name ending in -t is rejected, not read as a verb"));
    r.check(ScriptParser::isThirdPersonActionVerbForm(QStringLiteral("stemmt")),
            QStringLiteral("the real lowercase verb still passes — the fix narrows nothing that mattered"));
    r.check(ScriptParser::isThirdPersonActionVerbForm(QStringLiteral("wuchtet")),
            QStringLiteral("…and so does the other unlisted verb the fallback exists for"));
    // This word ends in -t and is lowercase, so only the exclusion list keeps it from passing.
    r.check(!ScriptParser::isThirdPersonActionVerbForm(QStringLiteral("nicht")),
            QStringLiteral("the closed-word-class exclusion list still applies"));

    r.section(QStringLiteral("Test 12: dialogue starting \"%1S <Noun> ist …\" is not swallowed as an action line").arg(A));
    {
        // A plus "S" forms a possessive-looking caps word followed by a capitalized noun ending in
        // -t. The parser must not read that noun as the verb of an action line.
        const auto line = lineOf(parse({ "11 11", "INT. KANZLEI - TAG", A, "Also?", C, A + "S Wort ist hier Gesetz." }), C);
        r.check(line.has_value(), C + QStringLiteral("'s line was extracted, not silently classified as an action paragraph"));
        r.check(line && line->dialogue.contains(QStringLiteral("Wort ist hier Gesetz")),
                C + QStringLiteral("'s dialogue survives intact — the capitalized noun is not treated as the action trigger"));
        // The control keeps the same cue shapes but puts a real unlisted verb on its own line
        // after C's dialogue. It must still be treated as action and kept out of C's line.
        const auto control = lineOf(parse({ "12 12", "INT. KANZLEI - NACHT", A, "Los.", C, "Ich warte draussen.",
                                            A + " stemmt die Tür auf." }),
                                    C);
        r.check(control.has_value(), QStringLiteral("control: ") + C + QStringLiteral("'s line was extracted"));
        r.check(control && !control->dialogue.contains(QStringLiteral("stemmt")),
                QStringLiteral("control: the real unlisted verb \"stemmt\" is still recognised as action after the fix"));
    }

    // The failure count comes from the report, so it counts failed checks, not failed test
    // sections.
    if (r.passed())
        printStdout(QStringLiteral("\n=== ALL TESTS PASSED ==="));
    else
        printStdout(QStringLiteral("\n=== %1 TEST(S) FAILED ===").arg(r.failures().size()));
    return r.passed();
}
