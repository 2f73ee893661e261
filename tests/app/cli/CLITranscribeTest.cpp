// "--transcribe" and "--compare-engines" through the program itself, on spoken English made by
// espeak-ng; engine names and keyword bias directly.
#include "model/keywords/DialogueKeyword.h"
#include "cli/CLIAdapter.h"

#include "app/transcription/SpokenAudio.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Keeps the two streams apart: tests read progress and errors from standard error, and the engine
// comparison table from standard output.
struct ProgramRun {
    int status = -1;
    QString out;    // standard output
    QString log;    // standard error
};

// Starts the program in the given working directory, so relative inputs and outputs resolve there,
// with a fresh home that is removed when this function returns.
ProgramRun runProgram(const QString& workingDirectory, const QStringList& arguments)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRUNE_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(KESTRUNE_BINARY), arguments);
    // Two-minute limit; on timeout the process is killed and reaped, and its status becomes -1.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

// Gives an empty array for a file that cannot be read or holds no array.
QJsonArray readArray(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Checks captions.json against the segments file at the frame rate.
void expectCaptionsMatch(const QJsonArray& segments, const QJsonArray& captions, double fps)
{
    // A failed ASSERT returns only from this helper; if the counts differ, the per-item checks are
    // skipped.
    ASSERT_EQ(captions.size(), segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QJsonObject segment = segments[i].toObject();
        const QJsonObject caption = captions[i].toObject();
        EXPECT_EQ(caption.value(QStringLiteral("id")), segment.value(QStringLiteral("id")));
        EXPECT_EQ(caption.value(QStringLiteral("text")), segment.value(QStringLiteral("text")));
        // Caption times are in frames: seconds times fps, rounded to the nearest, so 0.5 s at 25
        // fps is 12.5 and becomes 13.
        EXPECT_EQ(caption.value(QStringLiteral("startTime")).toInteger(),
                  qint64(std::round(segment.value(QStringLiteral("startTime")).toDouble() * fps)));
        EXPECT_EQ(caption.value(QStringLiteral("endTime")).toInteger(),
                  qint64(std::round(segment.value(QStringLiteral("endTime")).toDouble() * fps)));
        // Captions hold only the id, the text and frame times; a clipName key must not appear.
        EXPECT_FALSE(caption.contains(QStringLiteral("clipName")));
    }
}

// Joins segment texts with single spaces for the shared-word count.
QString joinedText(const QJsonArray& segments)
{
    QStringList texts;
    for (const QJsonValue& value : segments)
        texts.append(value.toObject().value(QStringLiteral("text")).toString());
    return texts.join(QLatin1Char(' '));
}

class CLITranscribeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips every fixture test when espeak-ng is missing, since the audio is generated with
        // it.
        if (!SpokenAudio::espeakAvailable())
            GTEST_SKIP() << "espeak-ng is not installed";
        ASSERT_TRUE(dir.isValid());
        // Spoken English saved in the temporary folder as english.wav; tests pass this absolute
        // path or, run from that folder, the bare name.
        wav = SpokenAudio::speak(dir.path(), QStringLiteral("english.wav"));
        ASSERT_FALSE(wav.isEmpty());
    }
    QTemporaryDir dir;
    QString wav;
};

}

TEST(CLITranscribeEngines, EngineNamesAndKeywordBias)
{
    // Engine names match regardless of case, and an unknown name such as whisper maps to v3, the
    // same as Parakeet.
    EXPECT_EQ(CLIAdapter::engineStringToModelVersion(QStringLiteral("Parakeet")), TranscriptionModelVersion::v3);
    EXPECT_EQ(CLIAdapter::engineStringToModelVersion(QStringLiteral("SpeechAnalyzer")),
              TranscriptionModelVersion::speechAnalyzer);
    EXPECT_EQ(CLIAdapter::engineStringToModelVersion(QStringLiteral("apple")), TranscriptionModelVersion::appleSpeech);
    EXPECT_EQ(CLIAdapter::engineStringToModelVersion(QStringLiteral("whisper")), TranscriptionModelVersion::v3);

    DialogueKeyword anna;
    anna.character = QStringLiteral("ANNA");
    anna.dialogue = QStringLiteral("Ja gut danke");
    DialogueKeyword ben;
    ben.character = QStringLiteral("BEN");
    ben.dialogue = QStringLiteral("Danke,\nAnna! danke");
    // anna appears twice, and her strings must not be repeated in the bias list.
    const QStringList bias = CLIAdapter::contextualStrings({ anna, ben, anna });
    // Expected are each full dialogue line, each character name and the words danke, Danke, and
    // Anna!, split on spaces and newlines with punctuation kept; Ja and gut are not expected.
    EXPECT_EQ(QSet<QString>(bias.begin(), bias.end()),
              QSet<QString>({ QStringLiteral("Ja gut danke"), QStringLiteral("ANNA"), QStringLiteral("danke"),
                              QStringLiteral("Danke,\nAnna! danke"), QStringLiteral("BEN"), QStringLiteral("Danke,"),
                              QStringLiteral("Anna!") }));
    // danke comes from both lines but is listed once, which leaves 7.
    EXPECT_EQ(bias.size(), 7); // distinct
}

TEST_F(CLITranscribeTest, WritesSegmentsAndCaptionsBesideThem)
{
    // The output folder has to exist beforehand; a later case shows the program does not create
    // it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString output = dir.filePath(QStringLiteral("out/t.json"));
    const ProgramRun run = runProgram(dir.path(), { QStringLiteral("--transcribe"), wav, QStringLiteral("--engine"),
                                             QStringLiteral("apple"), QStringLiteral("--fps"), QStringLiteral("25"),
                                             QStringLiteral("--output"), output, QStringLiteral("--language"),
                                             QStringLiteral("en") });
    ASSERT_EQ(run.status, 0) << run.log.toStdString();
    // --engine apple selects the model logged as appleSpeech.
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Model:    appleSpeech")));
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Language:  en")));
    // Both the first and the last progress step must appear in the log.
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Transcription progress: 10%")));
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Transcription progress: 100%")));

    const QJsonArray segments = readArray(output);
    ASSERT_FALSE(segments.isEmpty()) << run.log.toStdString();
    for (const QJsonValue& value : segments) {
        const QJsonObject segment = value.toObject();
        // QJsonObject returns its keys sorted, so this compares the exact set of five fields.
        EXPECT_EQ(segment.keys(), QStringList({ QStringLiteral("confidence"), QStringLiteral("endTime"),
                                                QStringLiteral("id"), QStringLiteral("startTime"), QStringLiteral("text") }));
        EXPECT_LE(segment.value(QStringLiteral("startTime")).toDouble(), segment.value(QStringLiteral("endTime")).toDouble());
        EXPECT_LE(segment.value(QStringLiteral("endTime")).toDouble(), 8.5);
    }
    // Recognition is inexact, so the text only has to share enough words with the spoken sentence.
    EXPECT_GE(SpokenAudio::sharedWordCount(joinedText(segments)), SpokenAudio::kMinimumSharedWords)
        << joinedText(segments).toStdString();
    // captions.json lands beside the output in out/, with times counted at the given 25 fps.
    expectCaptionsMatch(segments, readArray(dir.filePath(QStringLiteral("out/captions.json"))), 25.0);
    // The success line gives equal segment and caption counts.
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] SUCCESS: Transcription complete (%1 segments, %1 captions)")
                                     .arg(segments.size())));
}

TEST_F(CLITranscribeTest, DefaultOutputUnparsableFpsAndKeywordBias)
{
    QFile keywords(dir.filePath(QStringLiteral("keywords.json")));
    ASSERT_TRUE(keywords.open(QIODevice::WriteOnly));
    DialogueKeyword line;
    line.character = QStringLiteral("ANNA");
    line.dialogue = QStringLiteral("Ja gut danke");
    // One keyword gives 3 bias strings: the line, ANNA and danke.
    keywords.write(QJsonDocument(QJsonArray { line.toJson() }).toJson());
    keywords.close();
    // An older captions.json in the folder is replaced.
    QFile old(dir.filePath(QStringLiteral("captions.json")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // An empty array that the run has to overwrite.
    old.write("[]");
    old.close();

    // Relative paths resolve from the temporary folder; --model names the model directly instead
    // of --engine, and abc is passed as fps.
    const ProgramRun run = runProgram(dir.path(), { QStringLiteral("--transcribe"), QStringLiteral("english.wav"),
                                             QStringLiteral("--model"), QStringLiteral("appleSpeech"),
                                             QStringLiteral("--fps"), QStringLiteral("abc"), QStringLiteral("--language"),
                                             QStringLiteral("en"), QStringLiteral("--keywords"), QStringLiteral("keywords.json") });
    ASSERT_EQ(run.status, 0) << run.log.toStdString();
    // With no --output, english.wav becomes english_transcription.json.
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Output:   english_transcription.json")));
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Contextual bias: 3 strings from 1 keywords")));
    const QJsonArray segments = readArray(dir.filePath(QStringLiteral("english_transcription.json")));
    ASSERT_FALSE(segments.isEmpty());
    // The unparsable frame rate falls back to 24, and the caption frames are checked against that
    // rate.
    expectCaptionsMatch(segments, readArray(dir.filePath(QStringLiteral("captions.json"))), 24.0);
    // The captions path is the output path's folder, as given, with "captions.json".
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Captions written to: ./captions.json\n"))) << run.log.toStdString();
}

TEST_F(CLITranscribeTest, RefusalsAndFailuresExitWithStatusOne)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString expectedLine;
    };
    // The usage text as printed, joined from three literals.
    const QString usage = QStringLiteral("[CLI] ERROR: Missing input file. Usage: --transcribe <audio_file> [--engine "
                                         "parakeet|speechanalyzer|apple] [--output <transcription.json>] [--language "
                                         "<code>] [--fps <n>]");
    // Runs without --language use de-DE, which the built-in engine here rejects; the case that
    // must get as far as writing its output passes en.
    const QList<Case> cases = {
        { "no input", { QStringLiteral("--transcribe") }, usage },
        { "input missing", { QStringLiteral("--transcribe"), QStringLiteral("missing.wav") },
          QStringLiteral("[CLI] ERROR: Input file not found: missing.wav") },
        { "on-device engine absent", { QStringLiteral("--transcribe"), wav, QStringLiteral("--engine"), QStringLiteral("parakeet") },
          QStringLiteral("[CLI] ERROR: Failed to load models: ") },
        { "speech analyser absent", { QStringLiteral("--transcribe"), wav, QStringLiteral("--engine"), QStringLiteral("speechanalyzer") },
          QStringLiteral("[CLI] ERROR: Failed to load models: ") },
        { "unknown engine falls back to v3",
          { QStringLiteral("--transcribe"), wav, QStringLiteral("--engine"), QStringLiteral("whisper"), QStringLiteral("--model"),
            QStringLiteral("appleSpeech") },
          QStringLiteral("[CLI] WARNING: Unknown engine 'whisper', falling back to parakeet (v3)") },
        { "model names compare exactly", { QStringLiteral("--transcribe"), wav, QStringLiteral("--model"), QStringLiteral("V2") },
          QStringLiteral("[CLI] Model:    v3") },
        { "German is not recognised here", { QStringLiteral("--transcribe"), wav, QStringLiteral("--engine"), QStringLiteral("apple") },
          QStringLiteral("[CLI] ERROR: Transcription failed: Language 'de-DE' is not supported for speech recognition on this device.") },
        { "zero frame rate", { QStringLiteral("--transcribe"), wav, QStringLiteral("--fps"), QStringLiteral("0") },
          QStringLiteral("[CLI] ERROR: Invalid frame rate: 0.") },
        { "infinite frame rate", { QStringLiteral("--transcribe"), wav, QStringLiteral("--fps"), QStringLiteral("inf") },
          QStringLiteral("[CLI] ERROR: Invalid frame rate: inf.") },
        { "output folder missing",
          { QStringLiteral("--transcribe"), QStringLiteral("english.wav"), QStringLiteral("--engine"), QStringLiteral("apple"),
            QStringLiteral("--language"), QStringLiteral("en"), QStringLiteral("--output"), QStringLiteral("no/such/dir/t.json") },
          QStringLiteral("[CLI] ERROR: Failed to write transcription JSON: The folder no/such/dir does not exist") },
    };
    // Every case must exit with 1 and log its line; the case name labels any failure.
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(dir.path(), c.arguments);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(c.expectedLine)) << c.name << "\n" << run.log.toStdString();
    }
    // No case may leave behind the default output, a captions file or the first part of the
    // missing folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("english_transcription.json"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("captions.json"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
}

TEST_F(CLITranscribeTest, OutputPathIsDerivedFromTheExtensionAndNeverTheInput)
{
    // A folder with a dot in its name, so the output name depends on where a dot is found.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a.b")));
    // Copies the audio to a file with an extension, one without, and one directly in the working
    // folder.
    for (const char* name : { "a.b/c.wav", "a.b/c", "take" })
        ASSERT_TRUE(QFile::copy(wav, dir.filePath(QString::fromLatin1(name))));
    // a.b/c.wav swaps its extension; a.b/c, which has no extension of its own, gets the suffix
    // spliced in at the folder's dot; take has it appended; none of the three equals its input.
    const QList<QPair<QString, QString>> cases = {
        { QStringLiteral("a.b/c.wav"), QStringLiteral("a.b/c_transcription.json") },
        { QStringLiteral("a.b/c"), QStringLiteral("a_transcription.jsonb/c") },
        { QStringLiteral("take"), QStringLiteral("take_transcription.json") },
    };
    // The on-device engine is absent, so each run stops after naming its output.
    for (const auto& [input, expected] : cases) {
        // Parakeet is absent here, so each run stops after logging the output name and writes
        // nothing.
        const ProgramRun run = runProgram(dir.path(), { QStringLiteral("--transcribe"), input, QStringLiteral("--engine"),
                                                 QStringLiteral("parakeet") });
        EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] Output:   ") + expected + QLatin1Char('\n')))
            << input.toStdString() << "\n" << run.log.toStdString();
    }
}

TEST_F(CLITranscribeTest, CompareEnginesReportsEachEngine)
{
    const ProgramRun run = runProgram(dir.path(), { QStringLiteral("--compare-engines"), QStringLiteral("english.wav"),
                                             QStringLiteral("--language"), QStringLiteral("en") });
    ASSERT_EQ(run.status, 0) << run.log.toStdString();
    // Standard output is split into lines; the header takes the first five, blank lines included.
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 12) << run.out.toStdString();
    EXPECT_EQ(lines.mid(0, 5), QStringList({ QString(), QStringLiteral("=== Engine Comparison ==="),
                                             QStringLiteral("Audio: english.wav"), QStringLiteral("Language: en"), QString() }));
    // Engines are reported in a fixed order: parakeet first, with an error line, then apple.
    EXPECT_EQ(lines[5], QStringLiteral("--- parakeet (Parakeet v3 (Multilingual)) ---"));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("  ERROR: "))) << lines[6].toStdString();
    EXPECT_EQ(lines[8], QStringLiteral("--- apple (PocketSphinx (Built-in)) ---"));
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("  Segments: ")));
    EXPECT_TRUE(lines[10].startsWith(QStringLiteral("  Words:    ")));
    // The word count follows a 12-character label: two spaces, Words: and four spaces.
    EXPECT_GE(lines[10].mid(12).toInt(), SpokenAudio::kMinimumSharedWords);
    // The sample line holds part of the text and ends with three dots.
    EXPECT_TRUE(lines[11].startsWith(QStringLiteral("  Sample:   ")) && lines[11].endsWith(QStringLiteral("...")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("=== Comparison Complete ===")));
    // speechanalyzer is skipped with a log line instead of a block in the table.
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] SKIP: speechanalyzer (requires macOS 26+)")));
    EXPECT_TRUE(run.log.contains(QStringLiteral("[CLI] SUCCESS: Engine comparison complete")));

    // German: no engine here gives a result, so the comparison produced nothing and fails.
    const ProgramRun german = runProgram(dir.path(), { QStringLiteral("--compare-engines"), QStringLiteral("english.wav") });
    EXPECT_EQ(german.status, 1);
    EXPECT_TRUE(german.out.contains(QStringLiteral(
        "  ERROR: Language 'de-DE' is not supported for speech recognition on this device.")))
        << german.out.toStdString();
    EXPECT_TRUE(german.log.contains(QStringLiteral("[CLI] ERROR: No engine produced a result")))
        << german.log.toStdString();
    EXPECT_FALSE(german.log.contains(QStringLiteral("SUCCESS")));
    // With no audio path the comparison does not run and exits with 1.
    EXPECT_EQ(runProgram(dir.path(), { QStringLiteral("--compare-engines") }).status, 1);
}
