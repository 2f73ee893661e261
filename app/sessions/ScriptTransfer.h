#pragma once
// Moving script lines between sessions: building, encoding and validating the transfer
// document, carrying it on the clipboard or in a ".kestrunelines" file, and the per-scene plan
// and import of a received document into the application state.
#include "model/ClipTimelineEdits.h"
#include "model/keywords/DialogueKeyword.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/MatchResult.h"
#include "sessions/ScriptTransferDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

class AppState;
class Pasteboard;

class ScriptTransfer {
public:
    // The clipboard type of the encoded document.
    static QString pasteboardType() { return QStringLiteral("com.dunmere.KestrunePro.script-transfer"); }
    // The extension of export files.
    static QString fileExtension() { return QStringLiteral("kestrunelines"); }

    // The transfer's own refusals; description() is the text the screens show.
    class TransferError : public std::runtime_error {
    public:
        enum class Kind { unsupportedVersion, emptyScript, notAScriptFile, nothingOnPasteboard };

        static TransferError unsupportedVersion(int version) { return TransferError(Kind::unsupportedVersion, version); }
        static TransferError emptyScript() { return TransferError(Kind::emptyScript); }
        static TransferError notAScriptFile() { return TransferError(Kind::notAScriptFile); }
        static TransferError nothingOnPasteboard() { return TransferError(Kind::nothingOnPasteboard); }

        Kind kind() const { return m_kind; }
        int version() const { return m_version; }
        QString description() const { return QString::fromStdString(what()); }

    private:
        explicit TransferError(Kind kind, int version = 0);
        Kind m_kind;
        int m_version;
    };

    // A file-system or encoding failure, passed on with its own message.
    class FileError : public std::runtime_error {
    public:
        explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
        QString description() const { return QString::fromStdString(what()); }
    };

    // ------------------------------------------------------------------- the document

    // Builds a document from the state's script lines; throws emptyScript when there is none.
    static ScriptTransferDocument document(const AppState& state, const QString& sourceSessionName);
    // The same from plain values (the lines in script order and the session's start numbers).
    static ScriptTransferDocument document(const QList<DialogueKeyword>& lines, const SceneStartNumbers& startNumbers,
                                           const QString& sourceSessionName,
                                           const QDateTime& now = QDateTime::currentDateTimeUtc());

    static QByteArray encode(const ScriptTransferDocument& document);
    // Throws notAScriptFile (anything that does not decode, or no lines) or unsupportedVersion
    // (format 2 or later, checked before the lines).
    static ScriptTransferDocument decode(const QByteArray& bytes);
    // Writes atomically; throws FileError.
    static void write(const ScriptTransferDocument& document, const QString& path);
    // Throws notAScriptFile for a file that cannot be read, then as decode().
    static ScriptTransferDocument read(const QString& path);

    // Clears the board and puts the encoded document on it under pasteboardType().
    static void copy(const ScriptTransferDocument& document, Pasteboard& pasteboard);
    // Throws nothingOnPasteboard when the board holds no data of the type, then as decode().
    static ScriptTransferDocument paste(const Pasteboard& pasteboard);
    // True when the board holds data of the type (not decoded).
    static bool pasteboardHasScript(const Pasteboard& pasteboard);

    // The lines' scene keys in order of first appearance; lines without a scene contribute one
    // absent entry at the place of the first such line.
    static QList<std::optional<QString>> orderedScenes(const QList<DialogueKeyword>& lines);

    // ----------------------------------------------------------------- plan and import

    struct SceneOutcome {
        QString scene;
        int incomingLineCount = 0;
        int displacedLineCount = 0;
        int displacedMatchCount = 0;
        int displacedPlacementCount = 0;
        bool isSelectedByDefault = false;
        // The session's merged scene key that already holds this scene ("8,9" for an arriving
        // 9): importing it would bring those lines a second time, so it is not ticked by default.
        std::optional<QString> containingMergedScene;

        QString id() const { return scene; }
        bool isReplacement() const { return displacedLineCount > 0; }
        bool operator==(const SceneOutcome&) const = default;
    };

    struct ImportPlan {
        QList<SceneOutcome> scenes;
        int untransferableLineCount = 0;
        QStringList untouchedScenes;

        bool operator==(const ImportPlan&) const = default;
    };

    struct ImportResult {
        QStringList replacedScenes;
        QStringList addedScenes;
        int importedLineCount = 0;
        QStringList numberingMismatches;

        bool operator==(const ImportResult&) const = default;
    };

    // What importing each scene of the document would bring and replace; changes nothing.
    static ImportPlan plan(const ScriptTransferDocument& document, const AppState& state);
    static ImportPlan plan(const ScriptTransferDocument& document, const QList<DialogueKeyword>& lines,
                           const QList<MatchResult>& matchResults, const TimelineEditsMap& timelineEdits);

    // Imports the chosen scenes as one undo step: their lines replace the session's lines of the
    // same scenes where those stood (new scenes go to the end), with fresh ids and the source's
    // start numbers. An empty choice changes nothing.
    static ImportResult apply(const ScriptTransferDocument& document, const QSet<QString>& scenes, AppState& state);

    // The number each document line gets under the document's own start numbers, by line id.
    static QHash<QUuid, qint64> sourceNumbers(const ScriptTransferDocument& document);
};
