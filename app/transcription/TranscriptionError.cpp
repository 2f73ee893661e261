/*
 * Builds the transcription service's error values and turns any caught exception into readable
 * text. The wrapping factories call localizedDescription on the carried exception and prefix the
 * result. A nested TranscriptionError therefore contributes its own full description.
 */
#include "transcription/TranscriptionError.h"

#include "transcription/AppleSpeechService.h"
#include "core/CancellationError.h"
#include "speech/OnDeviceAsrEngine.h"

#include <QFileInfo>

// m_what is built from m_description, which is declared before it, so the UTF-8 copy is ready in
// time. what() then returns a pointer that stays valid for the object's lifetime.
TranscriptionError::TranscriptionError(Kind kind, QString description, std::exception_ptr underlying)
    : m_kind(kind), m_description(std::move(description)), m_what(m_description.toUtf8()),
      m_underlying(std::move(underlying))
{
}

TranscriptionError TranscriptionError::modelLoadFailed(std::exception_ptr underlying)
{
    return TranscriptionError(Kind::modelLoadFailed,
                              QStringLiteral("Failed to load transcription models: ") + localizedDescription(underlying),
                              underlying);
}

TranscriptionError TranscriptionError::audioConversionFailed(std::exception_ptr underlying)
{
    return TranscriptionError(Kind::audioConversionFailed,
                              QStringLiteral("Failed to convert audio: ") + localizedDescription(underlying), underlying);
}

TranscriptionError TranscriptionError::transcriptionFailed(std::exception_ptr underlying)
{
    return TranscriptionError(Kind::transcriptionFailed,
                              QStringLiteral("Transcription failed: ") + localizedDescription(underlying), underlying);
}

TranscriptionError TranscriptionError::fileNotFound(const QString& path)
{
    // Only the last path component is shown, e.g. "/data/take.wav" gives "Audio file not found:
    // take.wav".
    return TranscriptionError(Kind::fileNotFound, QStringLiteral("Audio file not found: ") + QFileInfo(path).fileName());
}

TranscriptionError TranscriptionError::modelNotLoaded()
{
    return TranscriptionError(Kind::modelNotLoaded,
                              QStringLiteral("Transcription models are not loaded. Please load models first."));
}

TranscriptionError TranscriptionError::invalidAudioFormat()
{
    return TranscriptionError(Kind::invalidAudioFormat,
                              QStringLiteral("Invalid audio format. Please provide a valid audio file."));
}

QString TranscriptionError::localizedDescription(const std::exception_ptr& error)
{
    // A null pointer yields an empty string, so a wrapping factory given null produces only its
    // prefix.
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const TranscriptionError& e) {
        return e.errorDescription();
    } catch (const TranscriptionDomainError& e) {
        return e.description();
    } catch (const OnDeviceAsrError& e) {
        return e.description();
    } catch (const AppleSpeechError& e) {
        return e.errorDescription();
    } catch (const CancellationError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
