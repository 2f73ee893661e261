#pragma once
// Turns a media file (normally a video opened in the application) into an audio-only M4A file
// in the private temporary folder, named "<UPPER-UUID>.m4a", so it can be transcribed like any
// audio file. Files longer than 600 s are re-encoded to 48 kHz mono AAC at 128 kbit/s; shorter
// ones keep their rate (when AAC can carry it) with mono and stereo kept and more channels
// folded to stereo. The caller owns the returned file.
#include <QString>
#include <stdexcept>

class AudioExtractor {
public:
    // Errors of domain "AudioExtractor" (codes 1–3), or of domain "Media" (code 0) for the media
    // layer's own failures with FFmpeg's text.
    class Error : public std::runtime_error {
    public:
        Error(const QString& domain, int code, const QString& description)
            : std::runtime_error(description.toStdString()), m_domain(domain), m_code(code) {}
        QString domain() const { return m_domain; }
        int code() const { return m_code; }
        QString localizedDescription() const { return QString::fromStdString(what()); }

    private:
        QString m_domain;
        int m_code;
    };

    // True for the extensions mov, mp4, m4v, avi, mkv and prores in any letter case.
    static bool isVideoFile(const QString& path);
    // The path of the extracted M4A file. Throws Error; nothing is left behind on failure.
    // Blocking: run it off the main thread.
    static QString extractAudio(const QString& path);
};
