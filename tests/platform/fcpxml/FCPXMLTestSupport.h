/*
 * Shared helpers for the FCPXML tests: fixturePath builds paths under the fixtures folder set at
 * build time, runXmllint validates a written file against the any-version DTD, and treeDifference
 * compares two pugixml trees node by node. runXmllint reports in XmllintResult whether the tool
 * was found, so callers can skip rather than fail when it is missing.
 */
#pragma once
// Helpers for tests that read or write FCPXML: the DTD check through xmllint and a deep
// comparison of two pugixml trees.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <pugixml.hpp>

#include <cstring>
#include <optional>
#include <string>

namespace fcpxmltest {

inline QString fixturePath(const QString& relative)
{
    // KESTRUNE_FIXTURES_DIR must be a string literal, because it is joined to the suffix at
    // compile time; relative is appended as given.
    return QStringLiteral(KESTRUNE_FIXTURES_DIR "/fcpxml/") + relative;
}

struct XmllintResult {
    // Stays false when xmllint was not found on PATH; in that case exitCode and output are left at
    // their defaults.
    bool available = false;
    // Stays -1 after a timeout or a crash, so callers that expect 0 see a failure.
    int exitCode = -1;
    QString output;
};

// Validates a file against FCPXML-any-version.dtd.
inline XmllintResult runXmllint(const QString& file)
{
    XmllintResult result;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (program.isEmpty())
        return result;
    result.available = true;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, { QStringLiteral("--noout"), QStringLiteral("--dtdvalid"),
                             fixturePath(QStringLiteral("FCPXML-any-version.dtd")), file });
    // The limit is 30 seconds; on timeout the process is killed and available stays true, so the
    // caller fails instead of skipping.
    if (!process.waitForFinished(30000)) {
        process.kill();
        result.output = QStringLiteral("xmllint timed out");
        return result;
    }
    // A crash yields -1 because exitCode() means nothing after an abnormal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// Empty when both subtrees hold the same nodes with the same names, values and attributes in
// the same order; otherwise a description of the first difference.
inline std::string treeDifference(pugi::xml_node a, pugi::xml_node b, const std::string& path = "/")
{
    // Type, name and value are checked before the recursion, so the first mismatch in document
    // order is the one reported.
    if (a.type() != b.type())
        return path + ": node type differs";
    if (std::strcmp(a.name(), b.name()) != 0)
        return path + ": name " + a.name() + " vs " + b.name();
    if (std::strcmp(a.value(), b.value()) != 0)
        return path + ": value differs";
    pugi::xml_attribute attrA = a.first_attribute();
    pugi::xml_attribute attrB = b.first_attribute();
    // Attributes are compared pairwise by position, so the same attributes in a different order
    // count as a difference.
    for (; attrA && attrB; attrA = attrA.next_attribute(), attrB = attrB.next_attribute()) {
        if (std::strcmp(attrA.name(), attrB.name()) != 0 || std::strcmp(attrA.value(), attrB.value()) != 0)
            return path + a.name() + ": attribute " + attrA.name() + " vs " + attrB.name();
    }
    if (attrA || attrB)
        return path + a.name() + ": attribute count differs";
    pugi::xml_node childA = a.first_child();
    pugi::xml_node childB = b.first_child();
    int index = 0;
    // index gives each child's position in the path text; for example, the second child of an
    // fcpxml element is reported under /fcpxml[1]/.
    for (; childA && childB; childA = childA.next_sibling(), childB = childB.next_sibling(), ++index) {
        const std::string difference =
            treeDifference(childA, childB, path + a.name() + "[" + std::to_string(index) + "]/");
        if (!difference.empty())
            return difference;
    }
    if (childA || childB)
        return path + a.name() + ": child count differs";
    return {};
}

}
