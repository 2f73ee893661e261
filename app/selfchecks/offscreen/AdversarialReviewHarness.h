#pragma once
// "--run-adversarial-review-test": re-runs, in one process, the review scenarios of four fixes —
// scene merging (Fix 1), matching of merged scenes (Fix 3), Cmd-G and Cmd-drag numbering in the
// timeline editor (Fix 4) and a session switch with the keywords page rendered offscreen (Fix 2,
// last and the only one that opens a window or writes files). One line per check ("  PASS — …"
// / "  FAIL — …"), then "=== ALL PASS ===" or "=== N FAILED ===" and the failed texts.
#include <QString>

class SessionManager;

namespace AdversarialReviewHarness {

// The flag's entry: the sessions root of the home the process was started in (Fix 2 refuses
// when it already holds a session), every other file of the run in a private home.
bool run(const QString& outputDir);
// The same against a given session store; true when no check failed.
bool run(const QString& outputDir, SessionManager& sessions);

}
