#include "fcpxml/XMLSecurity.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace XMLSecurity {

namespace {

QByteArray utf16Bytes(const char* text, bool bigEndian)
{
    QByteArray out;
    for (const char* c = text; *c; ++c) {
        if (bigEndian) {
            out.append('\0');
            out.append(*c);
        } else {
            out.append(*c);
            out.append('\0');
        }
    }
    return out;
}

// Built once (thread-safe static initialisation), read-only afterwards.
const std::array<QByteArrayMatcher, 3>& markers()
{
    static const std::array<QByteArrayMatcher, 3> list = {
        QByteArrayMatcher(QByteArray("<!ENTITY")),
        QByteArrayMatcher(utf16Bytes("<!ENTITY", false)),
        QByteArrayMatcher(utf16Bytes("<!ENTITY", true)),
    };
    return list;
}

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
    for (const QByteArrayMatcher& marker : markers()) {
        if (marker.indexIn(data) >= 0)
            return true;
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
