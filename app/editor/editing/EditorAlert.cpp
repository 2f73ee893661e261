/*
 * Counts each beep() call and then runs the handler installed by setHandler(), when one is set.
 */
#include "editor/editing/EditorAlert.h"

namespace EditorAlert {

namespace {
int g_count = 0;
std::function<void()>& handler()
{
    static std::function<void()> h;
    return h;
}
}

void beep()
{
    ++g_count;
    if (handler())
        handler()();
}

int count() { return g_count; }

void setHandler(std::function<void()> h) { handler() = std::move(h); }

}
