#pragma once
// The command-line adapter: one launch of the program runs a single batch job instead of the
// interactive workflow. A namespace of static operations; no instances, no stored state.
//
// Each mode takes the whole argument list and returns the process exit status (0 when it did
// its job, 1 when it refused or failed). handleIfNeeded() schedules the chosen mode on the main
// thread and ends the process with that status once it returns.
#include "llm/LLMVerifier.h"
#include "model/TranscriptionModelVersion.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class FCPXMLDocument;
struct EndToEndResult;
class FoundationLLMClient;
struct DialogueKeyword;

class CLIAdapter {
public:
    using ModeFunction = std::function<int(const QStringList& args)>;

    struct Mode {
        QStringList flags;   // any of these flags selects the mode (tested in this order)
        ModeFunction run;
    };

    // The mode table, in dispatch order; the first mode whose flag occurs anywhere wins.
    static const std::vector<Mode>& modes();

    // The mode selected by the argument list, or nullptr.
    static const Mode* matchingMode(const QStringList& args);

    // Scans the process arguments; on a match schedules the mode and returns true at once.
    static bool handleIfNeeded();
    static bool handleIfNeeded(const QStringList& args);

    // The argument after the first occurrence of flag, unless absent or beginning with "--".
    static std::optional<QString> positionalArg(const QString& flag, const QStringList& args);
    static std::optional<QString> argValue(const QString& flag, const QStringList& args);
    // The same rule two places after the flag.
    static std::optional<QString> secondPositionalArg(const QString& flag, const QStringList& args);
    // True when some argument equals flag exactly.
    static bool hasFlag(const QString& flag, const QStringList& args);

    // folder/name if a file exists there, else the same name in the private temporary folder,
    // else nothing.
    static std::optional<QString> findDataFile(const QString& name, const QString& folder);
    // "<folder> or <private temporary folder>/": the places findDataFile looks, for messages.
    static QString dataFilePlaces(const QString& folder);

    // Writes a text result: to standard output (no path or "/dev/stdout"), else atomically to
    // path with a log line. Returns false on failure (callers then exit with status 1).
    static bool writeOutput(const QString& text, const std::optional<QString>& path);
    // True when writeOutput sends the result to standard output; the mode then holds a
    // StdoutDocument from its start, so nothing else it prints lands in the document.
    static bool writesToStdout(const std::optional<QString>& path);
    // True when both paths name the same existing file or folder.
    static bool sameFile(const QString& a, const QString& b);
    // Every mode writes its files through this: atomically, and only into a folder that exists
    // (a missing folder is an error, never created). False with the reason in error.
    static bool writeOutputFile(const QString& path, const QByteArray& bytes, QString* error);
    // "The folder <folder> does not exist" when the folder of an output path is missing (checked
    // before long work starts), else none.
    static std::optional<QString> missingOutputFolder(const QString& path);

    // The usage text of "--cli-help".
    static QString helpText();
    static int printCLIHelp();

    // Log helpers: "[CLI] message", "[CLI] ERROR: message".
    static void log(const QString& message);
    static void logError(const QString& message);

    // Replaces every occurrence of extension in input with suffix; the result never equals the
    // input (a suffix is appended instead), so a mode never overwrites its input.
    static QString derivedOutputPath(const QString& input, const QString& extension, const QString& suffix);

    // "--generate-autosequence <input> [--output <path>] [--remove-gaps] [--fixed-tc]"
    // (CLIGenerateAutosequence.cpp).
    static int runGenerateAutosequence(const QStringList& args);

    // "--run-roundtrip [--fps <n>]": the caption round trip; 0 on PASS, 1 on FAIL (CLIRoundTrip.cpp).
    // The evaluation runner calls it first when "--run-roundtrip" is among its flags.
    static int runRoundTrip(const QStringList& args);

    // "--generate-keywords <source_event.fcpxml> [--autosequence <path>] [--keywords <path>]
    // [--handle-start <frames>] [--handle-end <frames>] [--output <path>]" (CLIGenerateKeywords.cpp).
    static int runGenerateKeywords(const QStringList& args);

    // "--compare-fcpxml <file1> <file2>" and its helpers (CLICompareFCPXML.cpp).
    struct ResourceInfo {
        QString id;
        QString typeName;   // "asset", "effect", "format" or "media"
        std::optional<QString> name;
    };
    static int runCompareFCPXML(const QStringList& args);
    static QList<ResourceInfo> collectResourceInfos(const FCPXMLDocument& document);
    static QStringList extractMediaElements(const QString& text);
    static std::optional<QString> extractAttribute(const QString& name, const QString& element);
    static QString summarizeMedia(const QString& element);

    // Marks connected sync-clips and mc-clips (lane > 0) video-only with srcEnable="video"
    // (CLIAudioDisabling.cpp).
    static QString disableAudioOnNonPrimaryClips(const QString& xml);

    // "--extract-audio <autosequence.fcpxml> [--output <audio.wav>]" (CLIExtractAudio.cpp).
    static int runExtractAudio(const QStringList& args);

    // "--transcribe <audio_file> [--engine <name>] [--model <name>] [--output <transcription.json>]
    // [--language <code>] [--fps <n>] [--keywords <keywords.json>]" (CLITranscribe.cpp).
    static int runTranscribe(const QStringList& args);
    // "--compare-engines <audio_file> [--language <code>]" (CLICompareEngines.cpp).
    static int runCompareEngines(const QStringList& args);
    // "parakeet" -> v3, "speechanalyzer" -> speechAnalyzer, "apple" -> appleSpeech (any letter
    // case); any other name logs a warning and gives v3.
    static TranscriptionModelVersion engineStringToModelVersion(const QString& name);
    // Recogniser bias of "--keywords": the distinct dialogue texts, character names and dialogue
    // words of at least four characters (split at white space; punctuation stays attached).
    static QStringList contextualStrings(const QList<DialogueKeyword>& keywords);
    // The whole audio file of a transcription mode, with "Loaded audio: <n> bytes"; nullopt after
    // logging "Failed to read audio file: <reason>".
    static std::optional<QByteArray> readAudioFile(const QString& path);

    // "--parse-script <script.pdf|txt> [--scene <n>] [--output <keywords.json>]" (CLIParseScript.cpp).
    static int runParseScript(const QStringList& args);

    // The evaluation runner: "--run-test e2e [--folder <name>] [--label <text>] [--save-baseline]
    // [switches]" and "--run-test-batch <root> [--asr-bias]" (CLIRunE2ETest.cpp). Folders are
    // taken below the evaluation's training-data root.
    static int runE2ETest(const QStringList& args);
    // The RESULT SUMMARY of an end-to-end run (starts with a line break, none at the end).
    static QString e2eSummary(const QString& label, const EndToEndResult& result);
    // "--llm-prompt" words; anything else gives multiTakeFrame.
    static LLMVerifier::PromptStyle promptStyleFromWord(const QString& word);
    // "baseline_<label>_<stamp>.txt" with every character of the label that is not a letter,
    // digit, "-", "_" or "." replaced by "_" (the label never names another folder).
    static QString baselineFileName(const QString& label, const QString& stamp);

    // "--send-test-feedback [--text <message>] [--with-screenshot]": one feedback record through the
    // feedback service (CLISendTestFeedback.cpp).
    static int runSendTestFeedback(const QStringList& args);

    // "--foundation-smoke": one fixed question to the on-device language model (the shared
    // client, or the given one).
    static int runFoundationSmoke();
    static int runFoundationSmoke(FoundationLLMClient& client);
};
