/*
 * Holds the setters of the observable transcription state. Each setter emits objectWillChange,
 * stores the value and then emits changed with the field's tag, through the private assign
 * template. setLanguage follows the same order by hand because it also writes the language to the
 * shared user defaults between storing and notifying. No setter compares the old and new values.
 */
#include "model/TranscriptionState.h"

#include "core/UserDefaults.h"

TranscriptionState::TranscriptionState(QObject* parent)
    : QObject(parent)
{
}

void TranscriptionState::setInProgress(bool value) { assign(m_inProgress, value, Field::inProgress); }
void TranscriptionState::setProgress(double value) { assign(m_progress, value, Field::progress); }
void TranscriptionState::setStartTime(const std::optional<QDateTime>& value) { assign(m_startTime, value, Field::startTime); }
void TranscriptionState::setResult(const QList<TranscriptionSegment>& value) { assign(m_result, value, Field::result); }

void TranscriptionState::setLanguage(const QString& value)
{
    emit objectWillChange();
    m_language = value;
    // Written before changed is emitted, so a listener reacting to changed already finds the
    // setting updated.
    UserDefaults::shared().set(QStringLiteral("transcriptionLanguage"), value);
    emit changed(Field::language);
}

void TranscriptionState::setEnableDiarization(bool value) { assign(m_enableDiarization, value, Field::enableDiarization); }
void TranscriptionState::setSegmentationMode(SegmentationMode value) { assign(m_segmentationMode, value, Field::segmentationMode); }
void TranscriptionState::setModelVersion(TranscriptionModelVersion value) { assign(m_modelVersion, value, Field::modelVersion); }
void TranscriptionState::setError(const std::optional<QString>& value) { assign(m_error, value, Field::error); }
void TranscriptionState::setDidClearOnLaunch(bool value) { assign(m_didClearOnLaunch, value, Field::didClearOnLaunch); }
