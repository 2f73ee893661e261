#pragma once
// The drag-engine self-check: drives the pure timeline drag engine on synthetic lanes and
// compares every result with exact expected values. No window, media or editor model.
namespace TimelineDragEngineTests {

// Runs every section once, prints the report and returns true when no check failed.
bool runAll();

}
