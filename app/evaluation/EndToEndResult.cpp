/*
 * Builds an early-exit result whose single details line isFailure() checks for.
 */
#include "evaluation/EndToEndResult.h"

EndToEndResult EndToEndResult::failure(const QString& detail, int humanTitleCount)
{
    EndToEndResult result;
    result.details = QStringList { detail };
    result.humanTitleCount = humanTitleCount;
    return result;
}
