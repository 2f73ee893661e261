#pragma once
// "--run-scripttransfer-test": moving script lines from one session into another — the transfer
// document through its codec, a file and a named pasteboard; the import plan and the import into
// an empty session and into one that already has work; scope and numbering edges; split
// placements; number overrides; and a save / load round trip through the session store, run in
// a private home and refused when its sessions folder already holds a session.
#include <QString>

class HarnessReport;

class ScriptTransferTests {
public:
    static bool runAll();

    // Section E on the sessions folder given: refuses (one failure, nothing written) when the
    // folder already holds a session folder, readable or not; otherwise creates one session,
    // imports, saves, reloads, checks, and deletes only that session.
    static void runPersistence(HarnessReport& report, const QString& sessionsFolder);
};
