#pragma once
// Observable state of transcription: which engine, language, segmentation and diarization the
// next transcription uses, whether one runs and how far it is, and its result. Main thread only.
#include "model/TranscriptionModelVersion.h"
#include "model/TranscriptionSegment.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class TranscriptionState : public QObject {
    Q_OBJECT
public:
    enum class Field {
        inProgress,
        progress,
        startTime,
        result,
        language,
        enableDiarization,
        segmentationMode,
        modelVersion,
        error,
        didClearOnLaunch,
    };
    Q_ENUM(Field)

    // Initial values: not in progress, progress 0, no start, empty result, language "en", no
    // diarization, sentence segmentation, engine speechAnalyzer, no error. Reads no settings.
    explicit TranscriptionState(QObject* parent = nullptr);

    bool inProgress() const { return m_inProgress; }
    double progress() const { return m_progress; }
    const std::optional<QDateTime>& startTime() const { return m_startTime; }
    const QList<TranscriptionSegment>& result() const { return m_result; }
    const QString& language() const { return m_language; }
    bool enableDiarization() const { return m_enableDiarization; }
    SegmentationMode segmentationMode() const { return m_segmentationMode; }
    TranscriptionModelVersion modelVersion() const { return m_modelVersion; }
    const std::optional<QString>& error() const { return m_error; }
    bool didClearOnLaunch() const { return m_didClearOnLaunch; }

    void setInProgress(bool value);
    void setProgress(double value);
    void setStartTime(const std::optional<QDateTime>& value);
    void setResult(const QList<TranscriptionSegment>& value);
    // Also writes the value to the setting "transcriptionLanguage", on every assignment.
    void setLanguage(const QString& value);
    void setEnableDiarization(bool value);
    void setSegmentationMode(SegmentationMode value);
    void setModelVersion(TranscriptionModelVersion value);
    void setError(const std::optional<QString>& value);
    void setDidClearOnLaunch(bool value);

signals:
    // Before every assignment.
    void objectWillChange();
    // After every assignment (also when the value did not change).
    void changed(TranscriptionState::Field field);

private:
    template <typename T>
    void assign(T& member, const T& value, Field field)
    {
        emit objectWillChange();
        member = value;
        emit changed(field);
    }

    bool m_inProgress = false;
    double m_progress = 0;
    std::optional<QDateTime> m_startTime;
    QList<TranscriptionSegment> m_result;
    QString m_language = QStringLiteral("en");
    bool m_enableDiarization = false;
    SegmentationMode m_segmentationMode = SegmentationMode::sentence;
    TranscriptionModelVersion m_modelVersion = TranscriptionModelVersion::speechAnalyzer;
    std::optional<QString> m_error;
    bool m_didClearOnLaunch = false;
};
