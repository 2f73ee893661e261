#pragma once
// Developer harness: how much of a shooting day's script each transcription setup recovers.
// Transcribes the training recording with a matrix of engine, preprocessing, segmentation and
// diarization settings (as far as this machine has the engines), scores each transcript by the
// share of the scene's script lines whose significant words appear in it, and ranks them. The
// preprocessing comparison runs one engine over seven preprocessing options.
//
// The training material lies in "<training root>/Scene15" ("Scene15.wav", "Scene15.pdf"); the
// report goes to standard output and to "<logs folder>/transcription_test_log.txt".
#include "model/TranscriptionModelVersion.h"
#include "model/TranscriptionSegment.h"
#include "model/keywords/DialogueKeyword.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class TranscriptionComparisonTest : public QObject {
    Q_OBJECT
public:
    struct AudioPreprocessConfig {
        bool voiceIsolation = false;
        float voiceIsolationLevel = 0;
        bool normalize = false;
        QString description() const;
    };
    struct TestConfig {
        TranscriptionModelVersion engine = TranscriptionModelVersion::v3;
        AudioPreprocessConfig preprocessing;
        SegmentationMode segmentationMode = SegmentationMode::sentence;
        bool enableDiarization = false;
        QString description() const;
    };
    struct EngineResult {
        QString engineName;
        double transcriptionTime = 0;
        int segmentCount = 0;
        int totalWordCount = 0;
        int matchedKeywords = 0;
        int totalKeywords = 0;
        double matchRate = 0;
        QStringList sampleSegments;
    };
    struct ComparisonResult {
        bool passed = false;
        QString summary;
        QStringList details;
        QList<EngineResult> engineResults;
        QString recommendation;
    };
    struct MatchRate {
        int matched = 0;
        int total = 0;
        double rate = 0;
    };

    static TranscriptionComparisonTest& shared();
    explicit TranscriptionComparisonTest(QString trainingDataRoot, QObject* parent = nullptr);

    QString audioFile() const { return m_root + QStringLiteral("/Scene15.wav"); }
    QString scriptPDF() const { return m_root + QStringLiteral("/Scene15.pdf"); }
    static QString logFilePath();

    bool isRunning() const { return m_isRunning; }
    double progress() const { return m_progress; }
    QString currentEngine() const { return m_currentEngine; }
    QString statusMessage() const { return m_statusMessage; }

    // The command-line entries: banner, model loading, run, report. True when a configuration
    // produced a result.
    bool runTranscriptionEntry();
    bool runPreprocessingEntry();

    ComparisonResult runComprehensiveAndPrintResults();
    ComparisonResult runComprehensiveTest();
    void printComprehensiveResult(const ComparisonResult& result, const QString& logFile) const;
    ComparisonResult runExtendedAndPrintResults();
    ComparisonResult runExtendedTest();
    void printExtendedResult(const ComparisonResult& result, const QString& logFile) const;

    // The configuration matrix for the engines at hand.
    static QList<TestConfig> configurationMatrix(bool speechAnalyzer, bool v3);
    static const QList<AudioPreprocessConfig>& preprocessingOptions();

    static QSet<QString> extractSignificantWords(const QString& text);
    static MatchRate calculateMatchRate(const QList<TranscriptionSegment>& segments, const QList<DialogueKeyword>& keywords);
    // The recommendation of the preprocessing comparison.
    static QString preprocessingRecommendation(const QList<EngineResult>& results);

    static void log(const QString& message, const QString& logFile);

    // "Loading Parakeet v3 model...", then that engine or the built-in recogniser standing in; on
    // failure "ERROR: Failed to load model: …" and the completion line. True when an engine is ready.
    bool prepareEngine(const QString& completionLine);

signals:
    void stateChanged();

private:
    // The engine that runs in place of v3 when v3 is missing (the built-in recogniser).
    struct EngineChoice {
        TranscriptionModelVersion version;
        QString languageCode;
        QString label;
    };
    EngineChoice engineFor(TranscriptionModelVersion requested) const;
    // Banner (after two empty lines and a rule), engine, run, completion line.
    bool runEntry(const QStringList& banner, const QString& completion, ComparisonResult (TranscriptionComparisonTest::*run)());
    // The bytes of the recording, or of its preprocessed copy (whose path goes to copy; the
    // caller deletes it). None after a failure, which is noted in details.
    std::optional<QByteArray> configAudio(const AudioPreprocessConfig& config, QStringList& details, QString& copy,
                                          const QString& readFailure, bool notePreprocessing) const;
    QList<DialogueKeyword> loadScriptKeywords() const;
    std::optional<QString> preprocessAudio(const QString& source, const AudioPreprocessConfig& config) const;
    std::optional<EngineResult> testEngineWithSettings(TranscriptionModelVersion version, const QString& name,
                                                       const QByteArray& audio, const QList<DialogueKeyword>& keywords,
                                                       SegmentationMode mode, bool diarization) const;
    void setState(std::optional<bool> running, std::optional<double> progress, std::optional<QString> status,
                  std::optional<QString> engine = std::nullopt);

    QString m_root;
    bool m_standIn = false; // v3 failed to load and the built-in recogniser runs in its place
    bool m_isRunning = false;
    double m_progress = 0;
    QString m_currentEngine;
    QString m_statusMessage;
};
