// "--run-roundtrip [--fps <n>]": the in-memory caption round trip (default 25 fps). The evaluation
// runner tests it before its other flags: whenever it is given with them, the round trip runs.
#include "cli/CLIAdapter.h"

#include "cli/CaptionRoundTripTest.h"

int CLIAdapter::runRoundTrip(const QStringList& args)
{
    int fps = 25;
    if (const std::optional<QString> value = positionalArg(QStringLiteral("--fps"), args)) {
        bool ok = false;
        const int parsed = value->toInt(&ok);
        if (ok)
            fps = parsed;
    }
    return CaptionRoundTripTest::shared().runAndPrint(fps) ? 0 : 1;
}
