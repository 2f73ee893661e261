/*
 * Refuses XML bytes that declare their own entities by searching the raw bytes for "<!ENTITY" in
 * UTF-8, UTF-16 LE or UTF-16 BE, without decoding them. containsEntityDeclaration does the search
 * and rejectXMLEntityDeclarations turns a hit into EntityDeclarationRejected. readScreenedFile
 * reads a whole file, reports read failures as FileReadError, screens the bytes and returns those
 * same bytes for parsing.
 */
#include "fcpxml/XMLSecurity.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <string_view>

namespace XMLSecurity {

namespace {

// The marker in the three encodings, each with the offset of its '!' byte. Every marker holds
// exactly one '!', so one pass over the '!' bytes of the input finds every occurrence of each.
struct Marker {
    std::string_view bytes;
    // Offset of the '!' inside bytes; the search stops at each '!' and steps back this many bytes
    // to where the marker would start.
    size_t bang;
};
constexpr Marker kMarkers[] = {
    { std::string_view("<!ENTITY", 8), 1 },
    { std::string_view("<\0!\0E\0N\0T\0I\0T\0Y\0", 16), 2 },   // UTF-16 LE
    { std::string_view("\0<\0!\0E\0N\0T\0I\0T\0Y", 16), 3 },   // UTF-16 BE
};

}

EntityDeclarationRejected::EntityDeclarationRejected(const QString& context)
    : std::runtime_error(describe(context).toStdString())
    , m_context(context)
{
}

QString EntityDeclarationRejected::describe(const QString& context)
{
    return context
        + QStringLiteral(": this XML file declares a custom entity (<!ENTITY), which FCPXML never "
                         "legitimately needs. Rejected for safety.");
}

QString EntityDeclarationRejected::description() const
{
    return describe(m_context);
}

FileReadError::FileReadError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("The file \"%1\" couldn't be read: %2").arg(path, reason).toStdString())
    , m_path(path)
{
}

bool containsEntityDeclaration(const QByteArray& data)
{
    const char* const begin = data.constData();
    const char* const end = begin + data.size();
    // Each memchr call resumes one byte past the previous '!'. When bang reaches end the length is
    // zero, memchr finds nothing and the loop ends.
    for (const char* bang = begin; (bang = static_cast<const char*>(std::memchr(bang, '!', size_t(end - bang))));
         ++bang) {
        const size_t at = size_t(bang - begin);
        for (const Marker& marker : kMarkers) {
            // Both bounds keep the memcmp inside the buffer: at least `bang` bytes must lie before
            // the '!', and the rest of the marker after it. For the UTF-16 BE marker (bang 3, 16
            // bytes), a '!' needs 3 bytes before it and at least 13 bytes from it to the end.
            if (at >= marker.bang && size_t(end - bang) + marker.bang >= marker.bytes.size()
                && std::memcmp(bang - marker.bang, marker.bytes.data(), marker.bytes.size()) == 0)
                return true;
        }
    }
    return false;
}

void rejectXMLEntityDeclarations(const QByteArray& data, const QString& context)
{
    if (containsEntityDeclaration(data))
        throw EntityDeclarationRejected(context);
}

QByteArray readScreenedFile(const QString& path, const QString& context)
{
    QFileInfo info(path);
    if (!info.exists())
        throw FileReadError(path, QStringLiteral("No such file or directory"));
    if (info.isDir())
        throw FileReadError(path, QStringLiteral("Is a directory"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(path, file.errorString());
    QByteArray data = file.readAll();
    // A read that fails part way throws here, so truncated bytes are never screened or returned.
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(path, file.errorString());
    rejectXMLEntityDeclarations(data, context);
    return data;
}

void rejectXMLEntityDeclarationsAt(const QString& path, const QString& context)
{
    (void)readScreenedFile(path, context);
}

}
