#pragma once
// Inheritance of keywords between the clips of one take: a clip without edits takes a sibling's
// entries re-timed through the shared sound (another camera) or the conform geometry (another
// conform variant); the text never changes, the end is clamped, and without a donor there is
// no result. Run by the multicam import harness; the unit tests run it as well.
#include <QString>

class KeywordExportInheritanceTests {
public:
    static bool runAll();
};
