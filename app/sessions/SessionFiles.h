#pragma once
// File-level helpers of the session store: per-clip file names, strict UTF-8 text reading and
// a recursive folder copy that never follows symbolic links.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class SessionFiles {
public:
    // Every "/", ":" and " " replaced by "_"; nothing else changes.
    static QString safeFileName(const QString& clipName);

    // The base names (without ".json") of the per-clip files of one store, by clip name. Each
    // clip's file is named by its safeFileName ("Scene 12/A: take 3" -> "Scene_12_A__take_3").
    // Only where several clips of the store share one safe name does one of them (the one whose
    // name needs no replacement, else the first in order) keep it, while the others get "~" and
    // a short hash of the exact clip name ("A B" beside "A_B" -> "A_B~3f2a..."). Names that
    // would look like such a hashed name, empty names and names too long for a file name are
    // hashed as well (very long ones shortened before the hash).
    static QHash<QString, QString> clipFileBaseNames(const QList<QString>& clipNames);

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

    // Replaces the file at `path` atomically through QSaveFile (a temporary file in the same
    // folder, flushed and renamed over the target), so a reader sees the old or the new content
    // and never a partial file. A file that already holds exactly these bytes is left alone.
    // Creates missing parent folders. Answers false with *error; the old file is then untouched.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // A path next to `path` that does not exist yet: "<path>.<tag>-<random>".
    static QString uniqueSiblingPath(const QString& path, const QString& tag);
};
