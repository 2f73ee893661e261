#pragma once
// XMLSecurity: the one place that refuses XML input declaring its own entities.
//
// FCPXML never needs a custom entity, so every reader screens the raw bytes it is about to
// parse for "<!ENTITY" in UTF-8, UTF-16 LE and UTF-16 BE before any parser sees them. The
// check is a plain byte search: no decoding, no parsing, comments and CDATA are not exempt.
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace XMLSecurity {

// The refusal. description() (and what()) read
// "<context>: this XML file declares a custom entity (<!ENTITY), which FCPXML never
// legitimately needs. Rejected for safety."
class EntityDeclarationRejected : public std::runtime_error {
public:
    explicit EntityDeclarationRejected(const QString& context);
    const QString& context() const { return m_context; }
    QString description() const;
    static QString describe(const QString& context);

private:
    QString m_context;
};

// A file that could not be read (missing, no permission, a folder); thrown by the file variant
// before anything is searched.
class FileReadError : public std::runtime_error {
public:
    FileReadError(const QString& path, const QString& reason);
    const QString& path() const { return m_path; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    QString m_path;
};

// True when the bytes contain an entity-declaration marker (UTF-8, UTF-16 LE, UTF-16 BE).
bool containsEntityDeclaration(const QByteArray& data);

// Throws EntityDeclarationRejected(context) when data declares an entity; otherwise returns.
void rejectXMLEntityDeclarations(const QByteArray& data, const QString& context);

// Reads the whole file, screens its bytes, and returns them so that the caller parses exactly
// what was screened. Throws FileReadError for a read failure (before any search) and
// EntityDeclarationRejected for a refusal.
QByteArray readScreenedFile(const QString& path, const QString& context);

// Screens a file without keeping its bytes (the same errors as readScreenedFile).
void rejectXMLEntityDeclarationsAt(const QString& path, const QString& context);

}
