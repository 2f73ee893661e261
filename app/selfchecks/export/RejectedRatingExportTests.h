#pragma once
// Self-check "--run-reject-rating-export-test": the reject ratings of a clip are the complement of
// its Action Cut (In to Out point, or its blocks) minus the Discards, widened only at the outer
// edges by the handles, and they reach the FCPXML in the shape the editing application writes.
#include <QString>

class RejectedRatingExportTests {
public:
    static bool runAll();
    // The minimal event of the round-trip test.
    static QString minimalEventXML();
};
