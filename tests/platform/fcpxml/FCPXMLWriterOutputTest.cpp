// The writer's bytes are pinned: every FCPXML fixture (the real exports, the events, the bundles
// and the writer's own edge cases: escaping, control characters, CDATA, comments, processing
// instructions, a missing declaration or doctype, CRLF input) must serialise to exactly the
// bytes recorded in tests/fixtures/fcpxml/writer/digests.txt, with and without the doctype.
#include "fcpxml/FCPXMLDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(KESTRUNE_FIXTURES_DIR);

// "<mode> <path>" (mode "write" or "omit", path relative to the fixtures folder) -> digest.
QMap<QString, QByteArray> recordedDigests()
{
    QMap<QString, QByteArray> digests;
    QFile file(kFixtures + QStringLiteral("/fcpxml/writer/digests.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return digests;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            digests.insert(QString::fromUtf8(line.mid(space + 1)), line.left(space));
    }
    return digests;
}

QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

}

TEST(FCPXMLWriterOutputTest, EveryFixtureSerialisesToItsRecordedBytes)
{
    const QMap<QString, QByteArray> recorded = recordedDigests();
    ASSERT_GE(recorded.size(), 60);

    QStringList files;
    QDirIterator it(kFixtures, { QStringLiteral("*.fcpxml") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(kFixtures).relativeFilePath(it.next()));
    files.sort();

    QSet<QString> seen;
    int loaded = 0;
    for (const QString& relative : files) {
        SCOPED_TRACE(relative.toStdString());
        const QString path = QDir(kFixtures).filePath(relative);
        for (const auto& [mode, type] : { std::pair { QStringLiteral("write"), FCPXMLDocument::DocumentType::Write },
                                          std::pair { QStringLiteral("omit"), FCPXMLDocument::DocumentType::Omit } }) {
            std::optional<FCPXMLDocument> document;
            try {
                document = FCPXMLDocument::load(path);
            } catch (const std::exception&) {
                // Refused or malformed fixtures have no output to pin.
                EXPECT_FALSE(recorded.contains(mode + QLatin1Char(' ') + relative));
                continue;
            }
            const QByteArray first = document->toData(QString(), type);
            // Writing twice changes nothing (the first write may complete the prologue).
            EXPECT_EQ(document->toData(QString(), type), first) << mode.toStdString();
            const QString key = mode + QLatin1Char(' ') + relative;
            seen.insert(key);
            ASSERT_TRUE(recorded.contains(key)) << "no recorded digest: " << sha256(first).toStdString() << " "
                                                << key.toStdString();
            EXPECT_EQ(sha256(first), recorded.value(key)) << mode.toStdString();
            ++loaded;
        }
    }
    EXPECT_GE(loaded, 60);
    for (auto entry = recorded.cbegin(); entry != recorded.cend(); ++entry)
        EXPECT_TRUE(seen.contains(entry.key())) << "recorded but not found: " << entry.key().toStdString();
}

TEST(FCPXMLWriterOutputTest, EscapingCaseReadsAsTheEditingApplicationWritesIt)
{
    // The digest above pins the bytes; this spells out the parts that matter most.
    FCPXMLDocument document = FCPXMLDocument::load(kFixtures + QStringLiteral("/fcpxml/writer/escaping.fcpxml"));
    const QByteArray out = document.toData();
    EXPECT_TRUE(out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?fcp-pi some data ?>\n<!-- head -->\n"
                               "<!DOCTYPE fcpxml>\n\n<fcpxml version=\"1.9\">\n    <resources/>\n"));
    EXPECT_TRUE(out.contains("<event name=\"A &amp; B &lt;C&gt; &quot;q&quot; &#9;t&#10;n&#13;rx\">"));
    EXPECT_TRUE(out.contains("<note>Text &amp; more &lt;tag&gt; \"quoted\" line\ntwo\ttab&#13;crctl</note>"));
    EXPECT_TRUE(out.contains("                <text>mixed <b>bold</b> tail</text>\n"));
    EXPECT_TRUE(out.contains("<note><![CDATA[raw <data> & ]]]]><![CDATA[> end]]></note>"));
    EXPECT_TRUE(out.contains("<keyword value=\"k\" note=\"ü € 𝄞\"/>"));
    EXPECT_TRUE(out.endsWith("    </library>\n</fcpxml>\n"));
}
