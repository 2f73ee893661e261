#pragma once
// "--run-session-switch-test": writes fixture sessions into the session store's root, renders the
// keywords page offscreen and switches sessions the way the sessions sidebar does, checking after
// every switch that the timeline editor handed over to the new session cleanly — its clips, the
// clip-groups tile, the state's back-reference to the editor, a canonical store without clips of
// the old session — with the page shown, and with the page off screen during the switch. PNG
// pictures of the page go into the output folder. Refuses (status 1, nothing touched) when the
// root already holds a session; deletes only the sessions it wrote.
#include <QString>

class SessionManager;

namespace SessionSwitchHarness {

// The flag's entry: the sessions root of the home the process was started in, every other file
// of the run in a private home.
bool run(const QString& outputDir);
// The same against a given session store.
bool run(const QString& outputDir, SessionManager& sessions);

}
