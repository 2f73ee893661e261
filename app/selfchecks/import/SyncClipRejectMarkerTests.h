#pragma once
// Self-check "--run-syncclip-reject-test": reject ratings of a synchronised clip are read from
// both places the editing application writes them (the outer sync-clip and the asset-clip it
// wraps) and measured from the clip's own start, never collapsed at the clip's end.
#include <QString>

class SyncClipRejectMarkerTests {
public:
    static bool runAll();

    // The fixture documents.
    static QString outerRejectXML();
    static QString innerRejectXML();
    static QString sampleClipXML();
};
