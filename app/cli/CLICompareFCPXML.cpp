// "--compare-fcpxml": a plain-text report on two FCPXML files for developers: their resource
// identifiers, their event / project / spine layout, and which raw <media> elements differ.
#include "cli/CLIAdapter.h"

#include "fcpxml/FCPXMLDocument.h"
#include "core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace {

// An 80-character row of "=" that frames the report's title and closing line.
const QString kRule = QString(80, QLatin1Char('='));

// Every report line goes to standard output, apart from the "[CLI]" log lines.
void out(const QString& line)
{
    printStdout(line);
}

// The file's bytes and their text; the text is the UTF-8 decoding of exactly those bytes (an
// initial byte-order mark is kept as a character, so the text re-encodes to the same bytes).
struct FileText {
    // Gives the "Size" lines and is the input handed to the parser.
    QByteArray bytes;
    // Searched for raw <media> elements.
    QString text;
};

// Each of the three failure points (open, read, decode) fills error and returns nullopt; error
// must therefore point to a string.
std::optional<FileText> readUtf8File(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The file \"%1\" couldn't be opened: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return std::nullopt;
    }
    FileText result;
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("The file \"%1\" couldn't be read: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return std::nullopt;
    }
    // The ConvertInitialBom flag keeps a leading byte-order mark in the text instead of dropping
    // it, which keeps text and bytes in step.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    result.text = decoder.decode(result.bytes);
    // Invalid UTF-8 sequences set the decoder's error state; the whole file is then rejected.
    if (decoder.hasError()) {
        *error = QStringLiteral("The file \"%1\" couldn't be opened because it isn't valid UTF-8 text.")
                     .arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    return result;
}

QString labelledName(const std::optional<QString>& name)
{
    return name.value_or(QStringLiteral("(unnamed)"));
}

// Counts Unicode code points rather than UTF-16 units: a surrogate pair counts once, so "a"
// followed by one emoji (3 units) gives 2.
qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate is skipped only when a high surrogate directly precedes it; an unpaired
        // one still counts as a character.
        if (!text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate())
            ++count;
    }
    return count;
}

// Prints both resource counts, then the ids found in one file only, or a line saying all ids
// match.
void compareResources(const FCPXMLDocument& doc1, const FCPXMLDocument& doc2, const QString& label1,
                      const QString& label2)
{
    out(QStringLiteral("--- Resource Comparison ---"));
    out(QString());
    const QList<CLIAdapter::ResourceInfo> list1 = CLIAdapter::collectResourceInfos(doc1);
    const QList<CLIAdapter::ResourceInfo> list2 = CLIAdapter::collectResourceInfos(doc2);
    out(QStringLiteral("%1: %2 resources").arg(label1).arg(list1.size()));
    out(QStringLiteral("%1: %2 resources").arg(label2).arg(list2.size()));
    out(QString());

    // Indexed by id; a later entry with the same id replaces the earlier one.
    QMap<QString, CLIAdapter::ResourceInfo> byId1;
    QMap<QString, CLIAdapter::ResourceInfo> byId2;
    for (const auto& info : list1)
        byId1.insert(info.id, info);
    for (const auto& info : list2)
        byId2.insert(info.id, info);

    // QMap keys are already sorted and unique within each map, so sorting and removing adjacent
    // duplicates of the two lists gives the sorted union of ids.
    QStringList all = byId1.keys() + byId2.keys();
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    QStringList common;
    QStringList only1;
    QStringList only2;
    // Each id lands in exactly one of the three lists, keeping their sorted order.
    for (const QString& id : all) {
        if (byId1.contains(id) && byId2.contains(id))
            common.append(id);
        else if (byId1.contains(id))
            only1.append(id);
        else
            only2.append(id);
    }

    // Prints nothing at all for an empty list.
    const auto printOnly = [](const QStringList& ids, const QMap<QString, CLIAdapter::ResourceInfo>& byId,
                              const QString& label) {
        if (ids.isEmpty())
            return;
        out(QStringLiteral("  Resources ONLY in %1 (%2):").arg(label, QString::number(ids.size())));
        for (const QString& id : ids) {
            // The id comes from this map's keys, so the lookup always finds an entry.
            const CLIAdapter::ResourceInfo& info = byId[id];
            // The name appears in parentheses only when the resource has one; otherwise the line
            // ends in a blank after the type.
            const QString name = info.name ? QStringLiteral("(%1)").arg(*info.name) : QString();
            out(QStringLiteral("    - %1: %2 %3").arg(id, info.typeName, name));
        }
        out(QString());
    };
    printOnly(only1, byId1, label1);
    printOnly(only2, byId2, label2);
    // The match message appears only when neither file has ids of its own, and it reports the
    // number of shared ids.
    if (only1.isEmpty() && only2.isEmpty()) {
        out(QStringLiteral("  All %1 resource IDs match between files.").arg(common.size()));
        out(QString());
    }
}

// Events come from the library when there is one, else from the document's top level; each project
// is shown with its count of spine children.
void printStructure(const FCPXMLDocument& document, const QString& label)
{
    const FCPXMLElement library = document.library();
    const std::vector<FCPXMLElement> events = library ? library.events() : document.topLevelEvents();
    out(QStringLiteral("%1: %2 event(s)").arg(label).arg(events.size()));
    for (const FCPXMLElement& event : events) {
        const std::vector<FCPXMLElement> projects = event.projects();
        out(QStringLiteral("  Event '%1': %2 project(s)").arg(labelledName(event.name()), QString::number(projects.size())));
        for (const FCPXMLElement& project : projects) {
            // A project with no spine is reported as having 0 spine items.
            const FCPXMLElement spine = project.sequence().spine();
            out(QStringLiteral("    Project '%1': %2 spine items")
                    .arg(labelledName(project.name()), QString::number(spine ? spine.childCount() : 0)));
        }
    }
}

void compareEvents(const FCPXMLDocument& doc1, const FCPXMLDocument& doc2)
{
    out(QStringLiteral("--- Event / Project Structure ---"));
    out(QString());
    printStructure(doc1, QStringLiteral("File 1"));
    printStructure(doc2, QStringLiteral("File 2"));
    out(QString());
}

// Missing attributes print as "(unnamed)" and "(no uid)".
void printMediaSummary(const QString& element, const QString& indent)
{
    const QString name = CLIAdapter::extractAttribute(QStringLiteral("name"), element).value_or(QStringLiteral("(unnamed)"));
    const QString uid = CLIAdapter::extractAttribute(QStringLiteral("uid"), element).value_or(QStringLiteral("(no uid)"));
    out(QStringLiteral("%1name=\"%2\" uid=\"%3\"").arg(indent, name, uid));
}

// Compares <media> elements as raw text, matched by their id attribute, independently of the
// parsed document.
void compareMediaElementsRaw(const QString& text1, const QString& text2)
{
    out(QStringLiteral("--- Raw <media> Element Comparison ---"));
    out(QString());
    const QStringList elements1 = CLIAdapter::extractMediaElements(text1);
    const QStringList elements2 = CLIAdapter::extractMediaElements(text2);
    out(QStringLiteral("File 1: %1 <media> element(s)").arg(elements1.size()));
    out(QStringLiteral("File 2: %1 <media> element(s)").arg(elements2.size()));
    out(QString());

    // Elements without an id attribute are left out, and a later element with the same id replaces
    // an earlier one.
    const auto index = [](const QStringList& elements) {
        QMap<QString, QString> byId;
        for (const QString& element : elements) {
            const std::optional<QString> id = CLIAdapter::extractAttribute(QStringLiteral("id"), element);
            if (id)
                byId.insert(*id, element);
        }
        return byId;
    };
    const QMap<QString, QString> byId1 = index(elements1);
    const QMap<QString, QString> byId2 = index(elements2);
    QStringList all = byId1.keys() + byId2.keys();
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());

    int differences = 0;
    const QString sixBlanks(6, QLatin1Char(' '));
    for (const QString& id : all) {
        const bool in1 = byId1.contains(id);
        const bool in2 = byId2.contains(id);
        if (in1 && in2) {
            // Equality is exact text equality, so a change in spacing or attribute order alone
            // already counts as a difference.
            if (byId1[id] == byId2[id])
                continue;
            out(QStringLiteral("  [~] <media id=\"%1\"> DIFFERS:").arg(id));
            out(QStringLiteral("      File 1: ") + CLIAdapter::summarizeMedia(byId1[id]));
            out(QStringLiteral("      File 2: ") + CLIAdapter::summarizeMedia(byId2[id]));
        } else if (in1) {
            out(QStringLiteral("  [-] <media id=\"%1\"> ONLY in File 1").arg(id));
            printMediaSummary(byId1[id], sixBlanks);
        } else {
            out(QStringLiteral("  [+] <media id=\"%1\"> ONLY in File 2").arg(id));
            printMediaSummary(byId2[id], sixBlanks);
        }
        // Counts ids whose text differs as well as ids present in only one file.
        ++differences;
    }
    if (differences > 0) {
        out(QString());
        out(QStringLiteral("  Total differences: %1").arg(differences));
    } else {
        out(QStringLiteral("  All <media> elements are identical."));
    }
}

}

// Only assets, effects, formats and media are listed, and names are taken only for assets and
// media.
QList<CLIAdapter::ResourceInfo> CLIAdapter::collectResourceInfos(const FCPXMLDocument& document)
{
    QList<ResourceInfo> infos;
    for (const FCPXMLElement& resource : document.resources()) {
        ResourceInfo info;
        info.id = resource.attributeOr("id");
        switch (resource.kind()) {
        case FCPXMLElementKind::Asset:
            info.typeName = QStringLiteral("asset");
            info.name = resource.name();
            break;
        case FCPXMLElementKind::Effect:
            info.typeName = QStringLiteral("effect");
            break;
        case FCPXMLElementKind::Format:
            info.typeName = QStringLiteral("format");
            break;
        case FCPXMLElementKind::Media:
            info.typeName = QStringLiteral("media");
            info.name = resource.name();
            break;
        default:
            continue;   // locators (and anything unknown) are not listed
        }
        infos.append(info);
    }
    return infos;
}

// All self-closing matches come first in the result, followed by all matches with a body; each
// pattern scans the whole text.
QStringList CLIAdapter::extractMediaElements(const QString& text)
{
    static const QRegularExpression selfClosing(QStringLiteral("<media\\s+[^>]*/>"));
    static const QRegularExpression withBody(QStringLiteral("<media\\s+[^>]*>[\\s\\S]*?</media>"));
    QStringList elements;
    for (const QRegularExpression* pattern : { &selfClosing, &withBody }) {
        // A pattern that failed to compile contributes no elements.
        if (!pattern->isValid())
            continue;
        QRegularExpressionMatchIterator it = pattern->globalMatch(text);
        while (it.hasNext())
            elements.append(it.next().captured(0));
    }
    return elements;
}

// Returns the value of the first name="..." in the element; the name is regex-escaped, so its
// characters match literally. For example, "uid" in <media id="r1" uid="ABC"> gives "ABC".
std::optional<QString> CLIAdapter::extractAttribute(const QString& name, const QString& element)
{
    const QRegularExpression pattern(QRegularExpression::escape(name) + QStringLiteral("=\"([^\"]*)\""));
    const QRegularExpressionMatch match = pattern.match(element);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// A missing uid prints as empty, and the size is the element's code-point count from
// characterCount.
QString CLIAdapter::summarizeMedia(const QString& element)
{
    const QString name = extractAttribute(QStringLiteral("name"), element).value_or(QStringLiteral("(unnamed)"));
    const QString uid = extractAttribute(QStringLiteral("uid"), element).value_or(QString());
    return QStringLiteral("name=\"%1\" uid=\"%2\" [%3 chars]").arg(name, uid, QString::number(characterCount(element)));
}

int CLIAdapter::runCompareFCPXML(const QStringList& args)
{
    const QString flag = QStringLiteral("--compare-fcpxml");
    log(QStringLiteral("=== Compare FCPXML ==="));
    const std::optional<QString> path1 = positionalArg(flag, args);
    // The second file is the argument two places after the flag, as in "--compare-fcpxml a.fcpxml
    // b.fcpxml".
    const std::optional<QString> path2 = secondPositionalArg(flag, args);
    if (!path1 || !path2) {
        logError(QStringLiteral("Missing files. Usage: --compare-fcpxml <file1.fcpxml> <file2.fcpxml>"));
        return 1;
    }
    if (!QFileInfo::exists(*path1)) {
        logError(QStringLiteral("File 1 not found: %1").arg(*path1));
        return 1;
    }
    if (!QFileInfo::exists(*path2)) {
        logError(QStringLiteral("File 2 not found: %1").arg(*path2));
        return 1;
    }
    log(QStringLiteral("File 1: %1").arg(*path1));
    log(QStringLiteral("File 2: %1").arg(*path2));

    // Each file is read once; its bytes are what gets screened and parsed below.
    QString error;
    const std::optional<FileText> file1 = readUtf8File(*path1, &error);
    // The second file is read only when the first succeeded, so error always holds the first
    // failure's message.
    const std::optional<FileText> file2 = file1 ? readUtf8File(*path2, &error) : std::nullopt;
    if (!file1 || !file2) {
        logError(QStringLiteral("Failed to read files: %1").arg(error));
        return 1;
    }

    out(kRule);
    out(QStringLiteral("  FCPXML Comparison Report"));
    out(kRule);
    out(QString());
    out(QStringLiteral("File 1: ") + *path1);
    out(QStringLiteral("  Size: %1 bytes").arg(file1->bytes.size()));
    out(QStringLiteral("File 2: ") + *path2);
    out(QStringLiteral("  Size: %1 bytes").arg(file2->bytes.size()));
    out(QString());

    // Only std::exception failures are reported here and turned into exit status 1.
    const auto parse = [](const FileText& file, const QString& label) -> std::optional<FCPXMLDocument> {
        try {
            // The document-from-string operation on this text: its UTF-8 bytes are file.bytes.
            return FCPXMLDocument::fromData(file.bytes, QStringLiteral("FCPXML(xmlString:)"));
        } catch (const std::exception& failure) {
            logError(QStringLiteral("Failed to parse %1 as FCPXML").arg(label));
            log(QStringLiteral("  Reason: %1").arg(QString::fromUtf8(failure.what())));
            return std::nullopt;
        }
    };
    std::optional<FCPXMLDocument> doc1 = parse(*file1, QStringLiteral("File 1"));
    if (!doc1)
        return 1;
    // File 2 is parsed only after File 1 parsed, so only the first failure is reported.
    std::optional<FCPXMLDocument> doc2 = parse(*file2, QStringLiteral("File 2"));
    if (!doc2)
        return 1;

    // The sections print in a fixed order: resources, event and project structure, then raw
    // <media> elements.
    compareResources(*doc1, *doc2, QStringLiteral("File 1"), QStringLiteral("File 2"));
    compareEvents(*doc1, *doc2);
    compareMediaElementsRaw(file1->text, file2->text);

    out(QString());
    out(kRule);
    out(QStringLiteral("  Comparison Complete"));
    out(kRule);
    return 0;
}
