/*
 * Exercises CTCForcedAligner::align by writing an executable shell script at config.pythonPath,
 * whose behaviour is chosen by the word stored in the file at config.scriptPath. From how the
 * script reads its arguments, align passes the script path, the audio path, a lines JSON file and
 * an output JSON file, in that order. The script copies the lines file to the audio path plus
 * ".lines.json", so tests can read what was sent. Each test calls setMode before align. It then
 * checks the decoded result or the CTCError kind, and that no ctc_* files remain in the private
 * temp folder.
 */
#include "matching/CTCForcedAligner.h"

#include "app/matching/MatcherTestSupport.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace matchertest;

namespace {

// A stand-in interpreter: a shell script that reads its outcome from the "alignment script"
// file it is given, and copies the lines file next to the audio path for inspection.
const char* kInterpreter = R"(#!/bin/sh
mode=$(cat "$1")
cp "$3" "$2.lines.json"
case "$mode" in
ok)
  printf '{"processing_time": 1.5, "audio_duration": 12.0, "total_words_aligned": 9, "keywords": [{"keyword_number": 3, "keyword_text": "Hallo du", "start_time": 1.25, "end_time": 2.5, "confidence": 0.9}, {"keyword_number": 4, "keyword_text": "weg", "start_time": -1, "end_time": -1, "confidence": 0}]}' > "$4"
  ;;
chatty)
  i=0
  while [ $i -lt 20000 ]; do echo "progress line $i of a very talkative aligner run"; i=$((i+1)); done
  printf '{"processing_time": 0, "audio_duration": 0, "total_words_aligned": 0, "keywords": []}' > "$4"
  ;;
fail)
  printf 'model not loaded' >&2
  exit 2
  ;;
nofile)
  exit 0
  ;;
missingkey)
  printf '{"processing_time": 1, "audio_duration": 2, "keywords": []}' > "$4"
  ;;
slow)
  exec sleep 10
  ;;
esac
exit 0
)";

class CTCForcedAlignerTest : public ::testing::Test {
protected:
    // The executable goes in env/bin/python, so its path has the bin/python layout of a venv.
    // MissingInterpreterOrScript relies on this layout: its venv error names the folder two levels
    // above the python path.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString bin = dir.filePath(u("env/bin"));
        QDir().mkpath(bin);
        config.pythonPath = bin + u("/python");
        QFile interpreter(config.pythonPath);
        ASSERT_TRUE(interpreter.open(QIODevice::WriteOnly));
        interpreter.write(kInterpreter);
        interpreter.close();
        // Permissions are set after the file is written and closed. Owner execute is what lets the
        // process start through the #! line.
        interpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        config.scriptPath = dir.filePath(u("ctc_align.py"));
        // Thirty seconds leaves room for chatty mode; only Failures lowers the timeout, to one
        // second, for slow mode.
        config.timeoutSeconds = 30;
        audio = dir.filePath(u("take.wav"));
    }

    // Truncate matters when one test switches modes: writing "slow" over "missingkey" without it
    // would leave "slowingkey", which matches no case. The QFile closes at the end of scope, so
    // the word is on disk before align runs.
    void setMode(const char* mode)
    {
        QFile script(config.scriptPath);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(mode);
    }

    // Tests expect this list to be empty after align returns or throws, so align must remove its
    // ctc_* temporary files on both paths.
    static QStringList leftovers()
    {
        return QDir(AppPaths::privateTempFolder()).entryList({u("ctc_*")}, QDir::Files);
    }

    // Returns the thrown CTCError. If align returns normally, the test is marked failed and a
    // fileError value is returned only so the function has a result.
    CTCForcedAligner::CTCError failure(const QList<DialogueKeyword>& lines = {})
    {
        try {
            CTCForcedAligner::align(audio, lines, config);
        } catch (const CTCForcedAligner::CTCError& error) {
            return error;
        }
        ADD_FAILURE() << "align succeeded";
        return CTCForcedAligner::CTCError::fileError(u("none"));
    }

    QTemporaryDir dir;
    CTCForcedAligner::Config config;
    QString audio;
};

}

// In ok mode the second keyword comes back with start -1, which must survive decoding as a
// negative time. The round trip through toJson and fromJson must reproduce an equal result.
TEST_F(CTCForcedAlignerTest, ReadsTheResultAndWritesTheLines)
{
    setMode("ok");
    const QList<DialogueKeyword> lines = {line(3, u("Hallo du"), u("ANNA")), line(4, u("Geh \"weg\""), u("BEN"))};
    const auto result = CTCForcedAligner::align(audio, lines, config);
    EXPECT_DOUBLE_EQ(result.processing_time, 1.5);
    EXPECT_EQ(result.total_words_aligned, 9);
    ASSERT_EQ(result.keywords.size(), 2);
    EXPECT_EQ(result.keywords[0].keyword_number, 3);
    EXPECT_DOUBLE_EQ(result.keywords[0].start_time, 1.25);
    EXPECT_LT(result.keywords[1].start_time, 0);
    EXPECT_EQ(CTCForcedAligner::AlignmentResult::fromJson(QJsonDocument(result.toJson()).toJson()), result);

    QFile written(audio + u(".lines.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The copied lines file shows the shape align writes: an array of objects with number,
    // dialogue and character. The embedded quotes of "Geh \"weg\"" must be kept through JSON
    // escaping.
    const QJsonArray array = QJsonDocument::fromJson(written.readAll()).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[1].toObject().value(u("number")).toInt(), 4);
    EXPECT_EQ(array[1].toObject().value(u("dialogue")).toString(), u("Geh \"weg\""));
    EXPECT_EQ(array[1].toObject().value(u("character")).toString(), u("BEN"));
    EXPECT_TRUE(leftovers().isEmpty());
}

// Chatty mode prints 20000 lines to stdout before writing its output, and align is still expected
// to return normally. An empty line list still yields a lines file holding an empty array.
TEST_F(CTCForcedAlignerTest, EmptyListAndChattyChild)
{
    setMode("chatty");
    const auto result = CTCForcedAligner::align(audio, {}, config);
    EXPECT_TRUE(result.keywords.isEmpty());
    QFile written(audio + u(".lines.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).array().size(), 0);
}

TEST_F(CTCForcedAlignerTest, Failures)
{
    setMode("fail");
    auto error = failure({line(1, u("x"))});
    // Both the exit status 2 and the stderr text reach the error, giving "CTC process exit 2:
    // model not loaded".
    EXPECT_EQ(error.kind(), CTCForcedAligner::CTCError::Kind::processFailed);
    EXPECT_EQ(error.status(), 2);
    EXPECT_EQ(error.description(), u("CTC process exit 2: model not loaded"));
    EXPECT_TRUE(leftovers().isEmpty());

    setMode("nofile");
    error = failure();
    EXPECT_EQ(error.kind(), CTCForcedAligner::CTCError::Kind::decodingFailed);
    EXPECT_TRUE(error.description().startsWith(u("Failed to decode CTC output: No output file at ")));
    // The missing output file is reported by its path, which lies in the private temp folder.
    EXPECT_TRUE(error.description().contains(AppPaths::privateTempFolder()));
    EXPECT_TRUE(leftovers().isEmpty());

    setMode("missingkey");
    error = failure();
    EXPECT_EQ(error.kind(), CTCForcedAligner::CTCError::Kind::decodingFailed);
    // A result lacking total_words_aligned fails decoding, and the error names the missing key.
    EXPECT_TRUE(error.description().contains(u("total_words_aligned")));
    EXPECT_TRUE(leftovers().isEmpty());

    // The script runs exec sleep 10, so sleep takes over the child's process. With a one-second
    // timeout, align must report timedOut and still remove its temporary files.
    setMode("slow");
    config.timeoutSeconds = 1;
    error = failure();
    EXPECT_EQ(error.kind(), CTCForcedAligner::CTCError::Kind::timedOut);
    EXPECT_TRUE(leftovers().isEmpty());
}

// A python path under a folder that does not exist gives venvNotFound. The description names the
// folder two levels up, nowhere, in both places of its hint.
TEST_F(CTCForcedAlignerTest, MissingInterpreterOrScript)
{
    setMode("ok");
    CTCForcedAligner::Config missing = config;
    missing.pythonPath = dir.filePath(u("nowhere/bin/python"));
    try {
        CTCForcedAligner::align(audio, {line(1, u("x"))}, missing);
        FAIL() << "align succeeded";
    } catch (const CTCForcedAligner::CTCError& error) {
        EXPECT_EQ(error.kind(), CTCForcedAligner::CTCError::Kind::venvNotFound);
        const QString folder = dir.filePath(u("nowhere"));
        EXPECT_EQ(error.description(), QStringLiteral("Python venv missing at %1 — create with `python3 -m venv %1 && "
                                                      "%1/bin/pip install onnxruntime ctc-forced-aligner`")
                                           .arg(folder));
    }
    EXPECT_FALSE(QFile::exists(audio + u(".lines.json")));   // nothing started
    EXPECT_TRUE(leftovers().isEmpty());

    // Here the interpreter exists but the script path does not, which gives scriptNotFound with
    // that path in the description.
    CTCForcedAligner::Config noScript = config;
    noScript.scriptPath = dir.filePath(u("missing.py"));
    try {
        CTCForcedAligner::align(audio, {}, noScript);
        FAIL() << "align succeeded";
    } catch (const CTCForcedAligner::CTCError& error) {
        EXPECT_EQ(error.kind(), CTCForcedAligner::CTCError::Kind::scriptNotFound);
        EXPECT_EQ(error.description(), u("CTC script not found at ") + noScript.scriptPath);
    }
}

// The defaults put the interpreter at ctc_env/bin/python under AppPaths::dataFolder, with ctc_env
// as the environment folder.
TEST(CTCForcedAlignerConfigTest, DefaultsNeverUseASharedTemporaryFolder)
{
    const auto config = CTCForcedAligner::Config::fromEnvironment();
    EXPECT_EQ(config.pythonPath, QDir(AppPaths::dataFolder()).filePath(u("ctc_env/bin/python")));
    EXPECT_EQ(config.environmentFolder(), QDir(AppPaths::dataFolder()).filePath(u("ctc_env")));
    EXPECT_TRUE(config.scriptPath.endsWith(u("/ctc_align.py")));
}
