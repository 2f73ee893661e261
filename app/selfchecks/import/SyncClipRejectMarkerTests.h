#pragma once
// Self-check "--run-syncclip-reject-test": reject ratings of a synchronised clip are read from
// both places the editing application writes them (the outer sync-clip and the asset-clip it
// wraps) and measured from the clip's own start, never collapsed at the clip's end.
#include <QString>

class SyncClipRejectMarkerTests {
public:
    // The three fixture documents a run reads.
    struct Fixtures {
        QString outerReject;
        QString innerReject;
        QString sampleClip;
        static Fixtures standard();
    };

    static bool runAll();
    // A fixture that gives no sync-clip is a test that did not run: "NOT RUN", and the run fails.
    static bool runAll(const Fixtures& fixtures);

    // The fixture documents.
    static QString outerRejectXML();
    static QString innerRejectXML();
    static QString sampleClipXML();
};
