#pragma once
// The view state the transcription screen shares with its sections: the event error text and
// the flags and audio options of the manual workflow. Lives as long as the screen.
#include "model/EventErrorText.h"

#include <QObject>
#include <functional>

class TranscriptionViewState : public QObject {
    Q_OBJECT
public:
    explicit TranscriptionViewState(QObject* parent = nullptr) : QObject(parent) {}

    EventErrorText autosequenceErrorMessage;

    bool isTranscribing() const { return m_isTranscribing; }
    bool isLoadingAudioFile() const { return m_isLoadingAudioFile; }
    bool transcriptionComplete() const { return m_transcriptionComplete; }
    bool normalizeAudio() const { return m_normalizeAudio; }
    bool voiceIsolation() const { return m_voiceIsolation; }
    float voiceIsolationLevel() const { return m_voiceIsolationLevel; }
    bool showingFCPInstructions() const { return m_showingFCPInstructions; }

    void setIsTranscribing(bool v) { set(m_isTranscribing, v); }
    void setIsLoadingAudioFile(bool v) { set(m_isLoadingAudioFile, v); }
    void setTranscriptionComplete(bool v) { set(m_transcriptionComplete, v); }
    void setNormalizeAudio(bool v) { set(m_normalizeAudio, v); }
    void setVoiceIsolation(bool v) { set(m_voiceIsolation, v); }
    void setVoiceIsolationLevel(float v) { set(m_voiceIsolationLevel, v); }
    void setShowingFCPInstructions(bool v) { set(m_showingFCPInstructions, v); }

    // The cancel action of the running manual job, if any.
    std::function<void()> transcriptionTask;

signals:
    void changed();

private:
    template <typename T>
    void set(T& member, T value)
    {
        if (member == value)
            return;
        member = value;
        emit changed();
    }

    bool m_isTranscribing = false;
    bool m_isLoadingAudioFile = false;
    bool m_transcriptionComplete = false;
    bool m_normalizeAudio = true;
    bool m_voiceIsolation = true;
    float m_voiceIsolationLevel = 0.6f;
    bool m_showingFCPInstructions = false;
};
