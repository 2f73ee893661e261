#pragma once
// File-level helpers of the session store: per-clip file names, strict UTF-8 text reading and
// a recursive folder copy that never follows symbolic links.
#include <QByteArray>
#include <QString>
#include <optional>

class SessionFiles {
public:
    // Every "/", ":" and " " replaced by "_"; nothing else changes.
    static QString safeFileName(const QString& clipName);

    // The base name (without ".json") of a clip's file. A name that safeFileName leaves as it
    // is and that holds no "~" keeps that name; any other name gets its safe form plus "~" and
    // a short hash of the exact clip name, so two different clip names never share a file
    // ("A B" -> "A_B~3f2a...", while "A_B" stays "A_B"). Very long names are shortened before
    // the hash so that the file name stays within the file system's limit.
    static QString clipFileBaseName(const QString& clipName);

    // The clip key a caption file's base name stands for when the file itself names no clip:
    // the base name without a "~<hash>" ending written by clipFileBaseName.
    static QString clipKeyFromBaseName(const QString& baseName);

    // Outcome of reading a file.
    struct ReadResult {
        bool exists = false;
        std::optional<QByteArray> bytes; // absent when the file exists but cannot be read
        QString error;
    };
    static ReadResult readFile(const QString& path);

    // A text file as strict UTF-8; absent (with *error) when it cannot be read or is not UTF-8.
    static std::optional<QString> decodeUtf8(const QByteArray& bytes, QString* error = nullptr);

    // Copies the folder `source` with everything in it to `destination`, which must not exist.
    // Symbolic links are not followed and not copied (each one is logged). Answers false with
    // *error on the first failure; what was copied so far stays for the caller to remove.
    static bool copyFolder(const QString& source, const QString& destination, QString* error = nullptr);

    // Replaces the file at `path` atomically: the bytes go to a temporary file in the same
    // folder, which is then renamed over the target, so a reader sees the old or the new content
    // and never a partial file. A file that already holds exactly these bytes is left alone.
    // Creates missing parent folders. Answers false with *error; the old file is then untouched.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // A path next to `path` that does not exist yet: "<path>.<tag>-<random>".
    static QString uniqueSiblingPath(const QString& path, const QString& tag);
};
