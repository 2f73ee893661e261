#pragma once
// "--run-numbering-test": the per-scene numbering of script lines on every surface that shows,
// stores or exports a number — the classic list, the block editor, the stored number that the
// keyword export writes, the per-clip matcher, the timeline shortcuts, per-scene start numbers
// and per-line number overrides.
#include "model/event/SyncClipData.h"
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QMap>
#include <QStringList>

class AppState;
class HarnessReport;

class KeywordNumberingTests {
public:
    static bool runAll();

    // 17 lines of speaker A: "55" (1-4), "57,58" (1-8), "103" (1-5), dialogue "Scene <key> line <i>".
    static QList<DialogueKeyword> testerScript();
    // 12 lines: "8" (3), "9" (2), "10" (3), "11" (2), "12" (2), dialogue "S<scene>-L<i>", speaker A on
    // odd and B on even lines.
    static QList<DialogueKeyword> goldenScript();
    // 8 lines of "55" and "103" with a variant 002V in each and a line added by hand in "55".
    static QList<DialogueKeyword> mixedScript();
    // A 60 s clip (1440 frames at 24 fps) at offset 0.
    static SyncClipData sceneClip(const QString& name, const std::optional<QString>& scene);
    // "<dialogue>: block=<n> classic=<n> stored=<n>" for every line of the state whose block-editor,
    // classic-list and stored numbers differ; empty when all agree.
    static QStringList mismatchedSurfaces(const AppState& state);

    // The FCPXML source event the export runs over: one asset and one asset clip per name.
    static QString exportSourceEvent(const QStringList& clipNames);
    // The keyword values the event-direct export writes per clip name, read back from the written
    // document. A failing export or an unreadable result records its failure on the report (no line
    // printed) and gives an empty map.
    static QMap<QString, QStringList> exportedKeywordValues(const AppState& state, const QStringList& clipNames,
                                                            HarnessReport& report);
};
