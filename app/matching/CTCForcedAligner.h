#pragma once
// Bridge to an external forced-alignment process: asks it where each script line is spoken in
// one audio file. The lines go to a temporary JSON file, the aligner's interpreter runs its
// script as a child process (no shell), and the script's JSON result is read back.
//
// Child contract: <interpreter> <script> <audio> <lines.json> <result.json>; exit status 0
// after writing the result file; a message on standard error on failure.
#include "model/keywords/DialogueKeyword.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <stdexcept>

class CTCForcedAligner {
public:
    // One aligned script line (JSON keys are the field names).
    struct KeywordAlignment {
        qint64 keyword_number = 0;
        QString keyword_text;
        double start_time = 0;     // seconds; negative when the line was not found
        double end_time = 0;
        double confidence = 0;

        QJsonObject toJson() const;
        bool operator==(const KeywordAlignment&) const = default;
    };

    // The script's result file; every key is required.
    struct AlignmentResult {
        double processing_time = 0;
        double audio_duration = 0;
        qint64 total_words_aligned = 0;
        QList<KeywordAlignment> keywords;

        QJsonObject toJson() const;
        // Throws CTCError(decodingFailed) with a readable description when a key is missing or
        // has the wrong type.
        static AlignmentResult fromJson(const QByteArray& bytes);
        bool operator==(const AlignmentResult&) const = default;
    };

    class CTCError : public std::runtime_error {
    public:
        enum class Kind { scriptNotFound, venvNotFound, processFailed, decodingFailed, processStartFailed, timedOut, fileError };

        static CTCError scriptNotFound(const QString& path);
        static CTCError venvNotFound(const QString& folder);
        static CTCError processFailed(int status, const QString& message);
        static CTCError decodingFailed(const QString& message);
        static CTCError processStartFailed(const QString& message);
        static CTCError timedOut(int seconds);
        static CTCError fileError(const QString& message);

        Kind kind() const { return m_kind; }
        int status() const { return m_status; }
        QString description() const { return QString::fromUtf8(what()); }

    private:
        CTCError(Kind kind, const QString& description, int status = 0);
        Kind m_kind;
        int m_status;
    };

    // Where the interpreter and script are, and how long the child may run.
    struct Config {
        QString pythonPath;        // QXR_CTC_PYTHON, default "<data folder>/ctc_env/bin/python"
        QString scriptPath;        // QXR_CTC_SCRIPT, default "ctc_align.py" next to the program
        int timeoutSeconds = 1800;

        static Config fromEnvironment();
        // The runtime folder of the interpreter: the part before "/bin/<name>", else its folder.
        QString environmentFolder() const;
    };

    // Aligns the lines in the audio file. Blocks until the child exits (run it off the main
    // thread); throws CTCError. Both temporary files are removed on every path.
    static AlignmentResult align(const QString& audioPath, const QList<DialogueKeyword>& keywords,
                                 const Config& config = Config::fromEnvironment());
};
