/*
 * Routes command-line arguments to a run function and supplies the helpers those functions share.
 * modes() pairs each run function with its flags. handleIfNeeded picks the first row whose flag
 * appears anywhere in the arguments and schedules it on the event loop, which then exits with the
 * function's status. The other helpers read flag values by position, find input data files, and
 * send output either to stdout or to a file that is written atomically after its folder is
 * checked.
 */
#include "cli/CLIAdapter.h"

#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "core/StdoutDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

// The mode table. Each row joins when its engine exists; keep the dispatch order:
// generate-autosequence, generate-keywords, compare-fcpxml, extract-audio, compare-engines,
// transcribe, parse-script, evaluation runner, send-test-feedback, foundation-smoke, cli-help.
const std::vector<CLIAdapter::Mode>& CLIAdapter::modes()
{
    // The table is built once, and matchingMode walks it in this order. When the arguments hold
    // flags of two rows, the earlier row wins: --transcribe together with --cli-help runs
    // transcription. The evaluation row maps five flags to one runner.
    static const std::vector<Mode> table = {
        { { QStringLiteral("--generate-autosequence") }, [](const QStringList& args) { return runGenerateAutosequence(args); } },
        { { QStringLiteral("--generate-keywords") }, [](const QStringList& args) { return runGenerateKeywords(args); } },
        { { QStringLiteral("--compare-fcpxml") }, [](const QStringList& args) { return runCompareFCPXML(args); } },
        { { QStringLiteral("--extract-audio") }, [](const QStringList& args) { return runExtractAudio(args); } },
        { { QStringLiteral("--compare-engines") }, [](const QStringList& args) { return runCompareEngines(args); } },
        { { QStringLiteral("--transcribe") }, [](const QStringList& args) { return runTranscribe(args); } },
        { { QStringLiteral("--parse-script") }, [](const QStringList& args) { return runParseScript(args); } },
        { { QStringLiteral("--run-test"), QStringLiteral("--run-test-batch"), QStringLiteral("--run-event-eval"),
            QStringLiteral("--run-wordboost-gate"), QStringLiteral("--run-roundtrip") },
          [](const QStringList& args) { return runE2ETest(args); } },
        { { QStringLiteral("--send-test-feedback") }, [](const QStringList& args) { return runSendTestFeedback(args); } },
        { { QStringLiteral("--foundation-smoke") }, [](const QStringList&) { return runFoundationSmoke(); } },
        { { QStringLiteral("--cli-help") }, [](const QStringList&) { return printCLIHelp(); } },
    };
    return table;
}

bool CLIAdapter::hasFlag(const QString& flag, const QStringList& args)
{
    // Matches whole elements only, so "--output=x" does not match "--output".
    return args.contains(flag);
}

const CLIAdapter::Mode* CLIAdapter::matchingMode(const QStringList& args)
{
    for (const Mode& mode : modes()) {
        for (const QString& flag : mode.flags) {
            // Rows are checked first and flags within a row second, so the table order decides,
            // not where the flags sit in args.
            if (hasFlag(flag, args))
                return &mode;
        }
    }
    return nullptr;
}

bool CLIAdapter::handleIfNeeded()
{
    return handleIfNeeded(QCoreApplication::arguments());
}

bool CLIAdapter::handleIfNeeded(const QStringList& args)
{
    const Mode* mode = matchingMode(args);
    if (!mode)
        return false;
    ModeFunction run = mode->run;
    // Queued with zero delay, so the mode runs once the event loop is running; the caller gets
    // true at once, and args is captured as a copy.
    QTimer::singleShot(0, qApp, [run, args]() {
        const int status = run(args);
        // Both streams are flushed before the loop is told to exit, so buffered output reaches
        // pipes and files ahead of the exit status.
        std::fflush(stdout);
        std::fflush(stderr);
        QCoreApplication::exit(status);
    });
    return true;
}

namespace {
std::optional<QString> argAt(const QString& flag, const QStringList& args, int distance)
{
    // indexOf finds only the first occurrence, so a repeated flag yields the value that follows
    // its first use.
    const int index = args.indexOf(flag);
    if (index < 0 || index + distance >= args.size())
        return std::nullopt;
    const QString& value = args.at(index + distance);
    // A value starting with "--" is taken as the next flag, so "--output --fixed-tc" gives nullopt
    // rather than a path named after the flag.
    if (value.startsWith(QStringLiteral("--")))
        return std::nullopt;
    return value;
}
}

std::optional<QString> CLIAdapter::positionalArg(const QString& flag, const QStringList& args)
{
    // Example: for [app, --compare-fcpxml, a.fcpxml, b.fcpxml] this gives a.fcpxml, and
    // secondPositionalArg gives b.fcpxml.
    return argAt(flag, args, 1);
}

std::optional<QString> CLIAdapter::argValue(const QString& flag, const QStringList& args)
{
    // Same lookup as positionalArg: the item right after the flag.
    return argAt(flag, args, 1);
}

std::optional<QString> CLIAdapter::secondPositionalArg(const QString& flag, const QStringList& args)
{
    // Only the item two places on is checked against "--", not the item between.
    return argAt(flag, args, 2);
}

std::optional<QString> CLIAdapter::findDataFile(const QString& name, const QString& folder)
{
    const QString inFolder = QDir(folder).filePath(name);
    // The given folder wins over the private temporary folder when both hold the name.
    if (QFileInfo(inFolder).isFile())
        return inFolder;
    // The fallback reads from our private temporary folder, never from a shared one.
    const QString inTemp = AppPaths::privateTempPath(name);
    if (QFileInfo(inTemp).isFile())
        return inTemp;
    return std::nullopt;
}

QString CLIAdapter::dataFilePlaces(const QString& folder)
{
    // Text for messages that name both places findDataFile searches, in the same order.
    return QStringLiteral("%1 or %2/").arg(folder, AppPaths::privateTempFolder());
}

bool CLIAdapter::writesToStdout(const std::optional<QString>& path)
{
    // A missing path, an empty path or /dev/stdout all send the text to stdout.
    return !path || path->isEmpty() || *path == QStringLiteral("/dev/stdout");
}

bool CLIAdapter::sameFile(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so two missing paths never count
    // as the same file; existing paths match across links and relative forms.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

bool CLIAdapter::writeOutput(const QString& text, const std::optional<QString>& path)
{
    if (writesToStdout(path)) {
        StdoutDocument::print(text);
        return true;
    }
    QString error;
    // A failure is logged as an error and reported as false, and the caller decides the exit
    // status.
    if (!writeOutputFile(*path, text.toUtf8(), &error)) {
        klogLine(QStringLiteral("[CLI] ERROR: Failed to write output to %1: %2").arg(*path, error), LogLevel::Error);
        return false;
    }
    klogLine(QStringLiteral("[CLI] Output written to: %1").arg(*path));
    return true;
}

std::optional<QString> CLIAdapter::missingOutputFolder(const QString& path)
{
    const QFileInfo info(path);
    // Only the parent folder is checked and nothing is created; the message names that folder.
    if (info.dir().exists())
        return std::nullopt;
    return QStringLiteral("The folder %1 does not exist").arg(info.path());
}

bool CLIAdapter::writeOutputFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (const std::optional<QString> missing = missingOutputFolder(path)) {
        if (error)
            *error = *missing;
        return false;
    }
    // The folder check runs first, so its clearer message reaches the caller instead of a write
    // error.
    return JsonEncoding::writeFileAtomically(path, bytes, error);
}

QString CLIAdapter::helpText()
{
    const QStringList lines = {
        QStringLiteral("Kestrune Pro CLI Adapters"),
        QStringLiteral("==========================="),
        QString(),
        QStringLiteral("--generate-autosequence <input.fcpxml> [--output <output.fcpxml>] [--remove-gaps] [--fixed-tc]"),
        QStringLiteral("    Generate autosequence from FCPXML. Output defaults to <input>_autosequence.fcpxml."),
        QString(),
        QStringLiteral("--generate-keywords <source_event.fcpxml> [--autosequence <autosequence.fcpxml>] [--handle-start <frames>] [--handle-end <frames>] [--output <output.fcpxml>]"),
        QStringLiteral("    Generate keywords on source event clips from match results (requires match_results.json,"),
        QStringLiteral("    captions.json, and autosequence FCPXML in the same directory or the private temporary folder)."),
        QString(),
        QStringLiteral("--compare-fcpxml <file1.fcpxml> <file2.fcpxml>"),
        QStringLiteral("    Compare two FCPXMLs and report differences in <media> resources and structure."),
        QString(),
        QStringLiteral("--extract-audio <autosequence.fcpxml> [--output <audio.wav>]"),
        QStringLiteral("    Extract audio from FCPXML timeline to a WAV file."),
        QString(),
        QStringLiteral("--transcribe <audio_file> [--engine parakeet|speechanalyzer|apple] [--output <transcription.json>] [--language <code>]"),
        QStringLiteral("    Transcribe audio file using on-device ASR."),
        QStringLiteral("    Engines: parakeet (default, Parakeet v3), speechanalyzer (macOS 26+, same as FCP 11),"),
        QStringLiteral("             apple (SFSpeechRecognizer legacy)."),
        QStringLiteral("    Also saves captions.json alongside the output for use in matching."),
        QStringLiteral("    Language codes: en, de, fr, es, it, etc."),
        QStringLiteral("    Legacy flag --model <v3|v2|speechAnalyzer|appleSpeech> is still supported."),
        QString(),
        QStringLiteral("--compare-engines <audio_file> [--language <code>]"),
        QStringLiteral("    Run all available transcription engines on the same audio file and compare results."),
        QStringLiteral("    Outputs word count, segment count, and a sample of text from each engine."),
        QString(),
        QStringLiteral("--parse-script <script.pdf> [--scene <number>] [--output <keywords.json>]"),
        QStringLiteral("    Parse screenplay PDF and extract dialogue keywords as JSON."),
        QString(),
        QStringLiteral("--run-roundtrip [--fps <n>]"),
        QStringLiteral("    Deterministic in-memory caption round-trip self-test (frame-exact TC + text 1:1). No media."),
        QString(),
        QStringLiteral("--run-test e2e [--folder \"%1\"] [--label <name>] [--save-baseline]").arg(QStringLiteral("Scene15")),
        QStringLiteral("    Run end-to-end matching test against human-placed titles."),
        QStringLiteral("    Reports: Match Rate, Recall, Precision, F1, Position Error, False Positives, Pickup Recall."),
        QStringLiteral("    Test data expected at <private temporary folder>/QXR_Training/<folder>/."),
        QStringLiteral("    --save-baseline writes report to <private temporary folder>/QXR_Baselines/baseline_<label>_<timestamp>.txt"),
        QString(),
        QStringLiteral("--cli-help"),
        QStringLiteral("    Show this help message."),
    };
    // Lines are joined with newlines and carry no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

int CLIAdapter::printCLIHelp()
{
    // Returns exit status 0, like a successful mode.
    printStdout(helpText());
    return 0;
}

void CLIAdapter::log(const QString& message)
{
    // The prefix marks CLI lines in the shared log; logError also passes the error level.
    klogLine(QStringLiteral("[CLI] ") + message);
}

void CLIAdapter::logError(const QString& message)
{
    klogLine(QStringLiteral("[CLI] ERROR: ") + message, LogLevel::Error);
}

QString CLIAdapter::derivedOutputPath(const QString& input, const QString& extension, const QString& suffix)
{
    QString output = input;
    // Example: input clip.fcpxml, extension .fcpxml and suffix _autosequence.fcpxml give
    // clip_autosequence.fcpxml. QString::replace changes each occurrence of the extension.
    output.replace(extension, suffix);
    // When the input does not contain the extension, the suffix is appended, so clip.xml becomes
    // clip.xml_autosequence.fcpxml.
    if (output == input)
        output = input + suffix;
    return output;
}
