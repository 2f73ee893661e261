#pragma once
// The co-located keyword block self-check: the chaining rule and the load-time repair of the drag
// engine share a span among blocks placed at one start (on the frame grid, in the matcher's order)
// and leave everything else alone; one rectangle serves drawing and hit testing; a matching run
// and the editor derive the same non-degenerate geometry. With a session folder it also sweeps
// the folder's stored clip edits (read only). Runs in a private home and leaves nothing behind.
#include <QString>
#include <optional>

namespace CoLocatedBlockTests {

// Runs Tests 1 to 14 and 16, and Test 17 when a non-empty session path is given; prints the
// summary and returns true when no check failed.
bool runAll(const std::optional<QString>& sessionPath);

}
