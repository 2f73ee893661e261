/*
 * Tests the XMLSecurity screen for the literal <!ENTITY marker. It must be found in UTF-8 and in
 * UTF-16 of either byte order, with or without a BOM, at an odd byte offset, and even inside a
 * comment, CDATA or an attribute value, and each rejection must carry its context and a fixed
 * sentence. Input without the exact upper-case marker passes. The file variants must raise
 * FileReadError for unreadable paths and return a clean file's bytes unchanged.
 */
#include "fcpxml/XMLSecurity.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text that follows the context in every rejection message.
const QString kSentence = QStringLiteral(
    ": this XML file declares a custom entity (<!ENTITY), which FCPXML never legitimately needs. "
    "Rejected for safety.");

// Writes each UTF-16 code unit of text as two bytes in the chosen order, after an optional BOM;
// characters outside the basic plane arrive as two surrogate units.
QByteArray utf16(const QString& text, bool bigEndian, bool bom)
{
    QByteArray out;
    if (bom)
        out.append(bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2));
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        if (bigEndian) {
            out.append(high);
            out.append(low);
        } else {
            out.append(low);
            out.append(high);
        }
    }
    return out;
}

// Declares and then uses an entity, so every encoding of it carries the marker.
const QString kEntityDoc = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [<!ENTITY boom \"x\">]>\n<fcpxml version=\"1.11\">&boom;</fcpxml>\n");

TEST(XMLSecurityTest, RefusesEntityDeclarationsInEveryEncodingWithTheExactMessage)
{
    struct Case {
        const char* label;
        QByteArray data;
    };
    const Case cases[] = {
        { "utf8", kEntityDoc.toUtf8() },
        { "utf8 with bom", QByteArray("\xEF\xBB\xBF") + kEntityDoc.toUtf8() },
        { "utf16 le", utf16(kEntityDoc, false, false) },
        { "utf16 le with bom", utf16(kEntityDoc, false, true) },
        { "utf16 be", utf16(kEntityDoc, true, false) },
        { "utf16 be with bom", utf16(kEntityDoc, true, true) },
        // The marker at an odd offset is found all the same.
        { "utf16 le odd offset", QByteArray("x") + utf16(kEntityDoc, false, false) },
        { "in a comment", QByteArray("<fcpxml><!-- <!ENTITY x \"y\"> --></fcpxml>") },
        { "in cdata", QByteArray("<fcpxml><![CDATA[<!ENTITY]]></fcpxml>") },
        { "in an attribute", QByteArray("<fcpxml note=\"<!ENTITY\"/>") },
    };
    // Comment, CDATA and attribute cases expect a match too, so the search does not skip markup
    // that the parser would treat as plain text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(XMLSecurity::containsEntityDeclaration(c.data));
        try {
            XMLSecurity::rejectXMLEntityDeclarations(c.data, QStringLiteral("importEvent"));
            ADD_FAILURE() << "not refused";
        } catch (const XMLSecurity::EntityDeclarationRejected& error) {
            EXPECT_EQ(error.context(), QStringLiteral("importEvent"));
            // description() and what() both give the context followed by the same sentence.
            EXPECT_EQ(error.description(), QStringLiteral("importEvent") + kSentence);
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("importEvent") + kSentence);
        }
    }
}

TEST(XMLSecurityTest, PassesInputWithoutAMarker)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"/>"),
        QByteArray("<!DOCTYPE x [<!entity a \"b\">]><x/>"),   // lower case is not the marker
        QByteArray("<!ENTIT"),                                 // a truncated marker
        utf16(QStringLiteral("<fcpxml version=\"1.11\"/>"), false, true),
    };
    for (const QByteArray& data : cases) {
        EXPECT_FALSE(XMLSecurity::containsEntityDeclaration(data)) << data.constData();
        EXPECT_NO_THROW(XMLSecurity::rejectXMLEntityDeclarations(data, QStringLiteral("test")));
    }
}

TEST(XMLSecurityTest, FileVariantReportsReadFailuresBeforeSearching)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.fcpxml"));
    EXPECT_THROW(XMLSecurity::rejectXMLEntityDeclarationsAt(missing, QStringLiteral("test")), XMLSecurity::FileReadError);
    // A directory path cannot be read as a file and also gives FileReadError.
    EXPECT_THROW(XMLSecurity::readScreenedFile(dir.path(), QStringLiteral("test")), XMLSecurity::FileReadError);

    const QString bad = dir.filePath(QStringLiteral("bad.fcpxml"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kEntityDoc.toUtf8());
    file.close();
    // The entity document on disk is refused by the file variant just as the byte variant refuses
    // it.
    EXPECT_THROW(XMLSecurity::readScreenedFile(bad, QStringLiteral("loadFCPXML")), XMLSecurity::EntityDeclarationRejected);

    const QString good = dir.filePath(QStringLiteral("good.fcpxml"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::WriteOnly));
    goodFile.write("<fcpxml version=\"1.11\"/>");
    goodFile.close();
    // A clean file's bytes come back exactly as stored.
    EXPECT_EQ(XMLSecurity::readScreenedFile(good, QStringLiteral("test")), QByteArray("<fcpxml version=\"1.11\"/>"));
}

}
