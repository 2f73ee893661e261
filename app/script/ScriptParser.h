#pragma once
// The screenplay parser: turns a German screenplay (a PDF, or pasted text in numbered,
// speaker-colon or screenplay form) into numbered dialogue lines with speaker, scene and a parse
// anchor, and reconciles a re-parse with the lines the user already has.
//
// Stateless: one shared instance; every call starts afresh and may run on any thread. Progress
// lines go to standard output ("[ScriptParser] ..."); loop-limit lines and the lines a re-parse
// leaves out go to the log.
//
//   ScriptParser.cpp             line grammar (parseScreenplay and its helpers)
//   ScriptParserActionLines.cpp  action-line recognition and dialogue cleaning
//   ScriptParserTextFormats.cpp  numbered / colon formats, scene numbers of a text
//   ScriptParserReconcile.cpp    restriction to scenes, re-parse reconciliation
//   ScriptParserPDF.cpp          PDF intake and watermark detection
#include "model/keywords/DialogueKeyword.h"
#include "model/keywords/SceneMerge.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <stdexcept>

class PDFTextDocument;
struct PDFTextLine;

class ParserError : public std::runtime_error {
public:
    enum class Kind { invalidPDF };

    // reason: why the file could not be opened, for the log (the description stays the same).
    explicit ParserError(Kind kind, QString reason = QString());

    Kind kind() const { return m_kind; }
    // "Could not open PDF file"
    QString errorDescription() const;
    const QString& reason() const { return m_reason; }

private:
    Kind m_kind;
    QString m_reason;
};

class ScriptParser {
public:
    static const ScriptParser& shared();

    ScriptParser(const ScriptParser&) = delete;
    ScriptParser& operator=(const ScriptParser&) = delete;

    // ---- PDF intake ----

    // What a PDF parse saw besides its lines (for callers that must tell an empty script from
    // one without dialogue).
    struct PDFStatistics {
        int pageCount = 0;
        int extractedCharacters = 0;    // characters of the page text, line breaks included
        bool hasText = false;           // some page carried text other than white space
    };

    // Parses the screenplay PDF at path. The watermark texts entered by the user are removed
    // first, then the ones detected automatically. With a scene number only that scene's lines
    // are returned. Throws ParserError(invalidPDF) when the file cannot be opened.
    QList<DialogueKeyword> parsePDF(const QString& path, const std::optional<QString>& sceneNumber,
                                    const QStringList& watermarkTexts, PDFStatistics* statistics = nullptr) const;
    // The scene numbers of the screenplay PDF at path (the automatically detected watermarks
    // and the revision asterisks removed first). Throws ParserError(invalidPDF) when the file
    // cannot be opened.
    QStringList extractSceneNumbers(const QString& path) const;
    // Header and footer lines that repeat on many pages, most frequent first, at most 10; empty
    // when the file cannot be opened.
    QStringList detectWatermarks(const QString& path) const;
    QStringList detectWatermarks(const PDFTextDocument& document) const;
    // One page's text in visual reading order, one visual line per text line.
    static QString extractVisuallyOrderedText(const PDFTextDocument& document, int pageIndex);
    // The ordering itself: a stable sort where lines more than 3 points apart vertically go
    // higher first, and lines closer than that left to right; texts joined by "\n".
    static QString visuallyOrderedText(QList<PDFTextLine> lines);

    // ---- Line grammar ----

    QList<DialogueKeyword> parseScreenplay(const QString& text) const;
    // "SCENE" for a slug line, the normalised scene number for a scene-number line, else none.
    static std::optional<QString> matchSceneHeading(const QString& line);
    static bool isPageNumber(const QString& line);
    // Whether the first non-empty line among the five lines from start is a slug line.
    static bool precedesSceneHeading(qsizetype start, const QStringList& lines);
    static QString extractCharacterName(const QString& line);
    static bool isPotentialCharacterName(const QString& line);

    // Splits at every newline character (U+000A-000D, U+0085, U+2028, U+2029) on its own, so
    // CR LF leaves an empty line between.
    static QStringList splitLines(const QString& text);
    // Trims the Unicode space separators and the tab (not newlines) from both ends.
    static QString trimBlanks(const QString& text);

    // ---- Action lines and dialogue cleaning ----

    static bool isActionLine(const QString& line, const QSet<QString>& knownCharacters);
    static bool isThirdPersonActionVerbForm(const QString& token);
    // The verbs that mark an action line after a name, and an action sentence trailing dialogue.
    static const QSet<QString>& actionLineVerbs();
    static const QSet<QString>& trailingActionVerbs();
    static bool isAllCapsCharacterName(const QString& text);
    static QString leadingToken(const QString& text);
    static bool isOrphanedActionFragment(const QString& line);
    static bool isEmbeddedActionDescription(const QString& line, const QSet<QString>& knownCharacters);
    static QString removeTrailingActionDescriptions(const QString& text, const QSet<QString>& knownCharacters);
    // Reads the user setting "trimDialogue" (default true) on every call.
    QString cleanDialogue(const QString& text, const QSet<QString>& knownCharacters) const;
    static QString cleanDialogue(const QString& text, const QSet<QString>& knownCharacters, bool trimDialogue);

    // ---- Plain-text formats ----

    QList<DialogueKeyword> parseScriptText(const QString& text) const;
    QList<DialogueKeyword> parseNumberedFormat(const QString& text) const;
    QList<DialogueKeyword> parseColonFormat(const QString& text) const;
    // Scene numbers occurring in a screenplay text, normalised, without repeats, in natural
    // order ("2" < "10" < "10A").
    QStringList extractSceneNumbersFromText(const QString& text) const;
    // The natural order of scene numbers.
    static bool naturalLess(const QString& a, const QString& b);

    // ---- Re-parse reconciliation ----

    // What a reconciliation kept beyond the plain rules, so that nothing the user had is lost.
    struct ReconcileReport {
        QList<QUuid> leftOut;           // existing lines not in the result (each also named in the log)
        QList<QUuid> legacyMatched;     // lines without provenance that met their fresh line
        QList<QUuid> legacyKept;        // lines without provenance kept beside their neighbours
        QList<QUuid> duplicateAnchorsKept; // later lines sharing an anchor, kept beside their neighbours
    };

    // Joins a fresh parse with the existing lines by parse anchor. Lines without provenance meet
    // the fresh line of their scene with the most similar text and keep their id and text. Every
    // existing line that does not reach the result (its anchor or its scene is gone) is named in
    // the log and listed in the report.
    static QList<DialogueKeyword> reconcile(const QList<DialogueKeyword>& fresh,
                                            const QList<DialogueKeyword>& existing,
                                            ReconcileReport* report = nullptr);
    // Narrows a fresh parse to the selected scene keys and re-applies the existing lines' merges.
    static QList<DialogueKeyword> restrict(const QList<DialogueKeyword>& fresh, const QSet<QString>& selectedScenes,
                                           const QList<DialogueKeyword>& existing);
    // Puts the carried old lines (those the predicate accepts) back beside their old neighbours
    // in newLines; returns the ids of carried lines that found no place, in old-list order.
    static QList<QUuid> reinsertUnanchoredLines(const QList<DialogueKeyword>& oldLines,
                                                const std::function<bool(const DialogueKeyword&)>& carrying,
                                                QList<DialogueKeyword>& newLines);
    // The merges linking the given scene keys ("1,2" and "2,3" give one plan "1,2,3"), sorted by
    // merged key.
    static QList<SceneMerge::Plan> mergePlans(const QSet<QString>& keys);
    // Both keys absent, or both present with a common component.
    static bool sharesScene(const std::optional<QString>& a, const std::optional<QString>& b);
    static DialogueKeyword carryingOver(const DialogueKeyword& existing, const DialogueKeyword& fresh);

private:
    ScriptParser() = default;
};
