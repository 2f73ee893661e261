#pragma once
// Self-check "--run-export-scope-test": a scoped keyword export ships exactly the browser clips of
// its scope, independently of earlier exports and byte for byte repeatably, and refuses a scope
// with nothing to export or one that matches no clip.
#include "export/KeywordExporter.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class ExportScopeTests {
public:
    static bool runAll();

    static const QStringList& clipNames();
    static QString fixtureXML();
    static QList<EventClipInfo> eventClips();
    struct Edits {
        TimelineEditsMap edits;
        KeywordStore store;
    };
    // Fresh identifiers on every call.
    static Edits timelineEdits();
    static KeywordExporter::ExportResult exportScope(const std::optional<QSet<QString>>& scope);
    // Names of the mc-, sync- and asset-clips of the first event; empty when unreadable.
    static QSet<QString> exportedClipNames(const QString& xml);
    // Values of the keyword markers of those clips, in order.
    static QStringList keywordValues(const QString& xml);
};
