#pragma once
// The matching evaluation harness: measures the matching engines against the dialogue titles an
// editor placed by hand. Test folders live below the training-data root (a private folder, see
// AppPaths); every folder the harness is given is resolved below that root and never leaves it.
//
//   MatchingEngineTest.cpp            end-to-end run
//   MatchingEngineTestBatch.cpp       batch over scene folders
//   MatchingEngineTestComparison.cpp  detailed title comparison (no transcription, no matching)
#include "evaluation/EndToEndOptions.h"
#include "evaluation/EndToEndResult.h"
#include "evaluation/TestConfiguration.h"

#include <QString>
#include <optional>

class EvaluationLog;

class MatchingEngineTest {
public:
    // The process-wide harness on "<private temporary folder>/QXR_Training".
    static MatchingEngineTest& shared();
    explicit MatchingEngineTest(QString trainingDataRoot);

    const QString& trainingDataRoot() const { return m_root; }
    // The default scene folder of the in-app flag and the command line.
    static QString defaultTestFolder() { return QStringLiteral("Scene15"); }
    // root/relative, cleaned; none when the result would lie outside the root. A leading slash
    // is taken below the root as well.
    std::optional<QString> resolveBelowRoot(const QString& relative) const;

    // One end-to-end run; never throws. The report goes to standard output and to the log file
    // (EvaluationLog::endToEndLogPath(), or the one given).
    EndToEndResult runEndToEndTest(const EndToEndOptions& options);
    EndToEndResult runEndToEndTest(const EndToEndOptions& options, const EvaluationLog& log);

    // Runs the end-to-end evaluation for every scene folder below rootFolder and prints a
    // per-scene table and the aggregate of the one-to-one metrics. False when the root cannot
    // be read or no scene was evaluated (every run failed or had no ground truth).
    bool runBatchTest(const QString& rootFolder, bool usePerClip, bool keywordsFromTitles, bool useAsrBias);

    // The editor's distinct lines beside the script lines of the case's scenes, matched by text
    // similarity. False when the folder, its files, the titles or the screenplay could not be
    // read.
    bool runDetailedComparison(const TestConfiguration& config);
    bool runDetailedComparison(const TestConfiguration& config, const EvaluationLog& log);

    // The files of a test folder by name suffix (case-sensitive; the last of a kind wins): the
    // titles bundle ("*.fcpxmld", its Info.fcpxml), the audio (".m4a", ".wav", ".mp3") and the
    // screenplay (".pdf"). Empty paths for what is missing.
    struct TestFolderFiles {
        QString titlesPath;
        QString audioPath;
        QString scriptPath;
    };
    static TestFolderFiles scanTestFolder(const QString& folder);

private:
    QString m_root;
};
