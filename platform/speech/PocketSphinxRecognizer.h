#pragma once
// Offline file recognition with PocketSphinx and its US English model: the recogniser behind the
// built-in speech engine. A file is decoded to 16 kHz mono 16-bit samples, cut into utterances of
// at most 30 seconds (at the quietest stretch near each cut, so words are rarely split), and every
// utterance is decoded as a whole. The result is the best hypothesis as word pieces with times in
// seconds from the start of the file and a posterior confidence from 0 to 1. Silence and noise
// fillers ("<s>", "</s>", "<sil>", "[NOISE]", ...) are left out and alternate-pronunciation
// suffixes ("the(2)") are removed.
//
// A recogniser owns one decoder (loaded on first use, about a second); its calls are serialised,
// so one instance may be used from several threads. shared() is the process-wide instance with
// the installed model; PocketSphinxRecognizerPool decodes with several recognisers at once.
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// One recognised word.
struct RecognizedWordPiece {
    QString text;
    double timestamp = 0;  // seconds from the start of the audio
    double duration = 0;   // seconds
    double confidence = 0; // 0...1

    bool operator==(const RecognizedWordPiece&) const = default;
};

// The final result of one recognition.
struct SpeechRecognitionOutput {
    QList<RecognizedWordPiece> pieces;
    QString formattedString; // the pieces' texts joined by single spaces
};

// A failure of the recogniser itself (unreadable audio, model that does not load).
class SpeechRecognizerError : public std::runtime_error {
public:
    explicit SpeechRecognizerError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }
    QString description() const { return m_description; }

private:
    QString m_description;
};

class PocketSphinxRecognizer {
public:
    static constexpr int sampleRate = 16000;

    // The installed US English model folder.
    static QString defaultModelDirectory();
    // True when the folder holds the acoustic model, the language model and the dictionary.
    static bool modelFilesExist(const QString& modelDirectory);
    // The installed model is present.
    static bool isAvailable();
    // Only US English: "en-US" (also written "en_US", any letter case).
    static bool supportsLocale(const QString& localeIdentifier);

    static PocketSphinxRecognizer& shared();

    explicit PocketSphinxRecognizer(QString modelDirectory = defaultModelDirectory());
    ~PocketSphinxRecognizer();
    PocketSphinxRecognizer(const PocketSphinxRecognizer&) = delete;
    PocketSphinxRecognizer& operator=(const PocketSphinxRecognizer&) = delete;

    QString modelDirectory() const;

    // Decodes the file's sound and recognises it. std::nullopt with *error on failure.
    std::optional<SpeechRecognitionOutput> recognizeFile(const QString& path, QString* error);
    // Recognises 16 kHz mono samples, in utterances of at most maxUtteranceSeconds (planChunks).
    std::optional<SpeechRecognitionOutput> recognizeSamples(const std::vector<int16_t>& samples, QString* error,
                                                            double maxUtteranceSeconds = 30.0);
    // Decodes one utterance as a whole and appends its words, with times shifted by
    // offsetSeconds, to out. False with *error on failure.
    bool recognizeUtterance(const int16_t* samples, size_t count, double offsetSeconds,
                            QList<RecognizedWordPiece>& out, QString* error);
    // The search window, in seconds, that recognizeSamples hands to planChunks.
    static double searchSecondsFor(double maxUtteranceSeconds) { return std::min(10.0, maxUtteranceSeconds / 3); }
    // The pieces' texts joined by single spaces.
    static QString formattedString(const QList<RecognizedWordPiece>& pieces);

    // Utterance ranges [begin, end) in samples covering all samples in order. A range is at most
    // maxSeconds long; a longer stretch is cut at the quietest 10 ms frame (energy averaged over
    // 200 ms) of its last searchSeconds.
    struct Chunk {
        int64_t begin = 0;
        int64_t end = 0;
        bool operator==(const Chunk&) const = default;
    };
    static std::vector<Chunk> planChunks(const std::vector<int16_t>& samples, double maxSeconds = 30.0,
                                         double searchSeconds = 10.0);

    // The text shown for a decoder word: std::nullopt for silence and noise fillers (words in
    // <...>, [...] or +...+), otherwise the word without a "(n)" pronunciation suffix.
    static std::optional<QString> displayWord(const QString& decoderWord);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
