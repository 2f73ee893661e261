#pragma once
// The alert sound of an editing operation that finds nothing to act on. The window installs the
// platform's beep; tests read the count.
#include <functional>

namespace EditorAlert {
void beep();
int count();
void setHandler(std::function<void()> handler);
}
