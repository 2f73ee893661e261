#pragma once
// The result of one end-to-end evaluation run with every metric. Fractions run from 0 to 1;
// matchRate is in percent.
#include <QString>
#include <QStringList>

struct EndToEndResult {
    int humanTitleCount = 0;
    int appMatchedCount = 0;       // instances, not lines
    double matchRate = 0;
    QStringList details;
    QStringList missingTitles;     // the first 50
    QStringList extraMatches;      // the first 50
    double recall = 0;
    double precision = 0;
    double f1 = 0;
    double avgPositionErrorFrames = 0;
    double maxPositionErrorFrames = 0;
    int falsePositiveCount = 0;
    double pickupRecall = 0;
    int pickupCount = 0;
    double strictRecall = 0;
    double strictPrecision = 0;
    double strictF1 = 0;
    int strictTP = 0;
    int strictFP = 0;
    double strictAvgPosErrorFrames = 0;
    double strictMaxPosErrorFrames = 0;
    int bipTP = 0;
    int bipFN = 0;
    int bipFP = 0;
    int bipTrueErrors = 0;
    double bipRecall = 0;
    double bipPrecision = 0;

    bool operator==(const EndToEndResult&) const = default;

    // A run that ended early: one details line, the title count, zero everywhere else.
    static EndToEndResult failure(const QString& detail, int humanTitleCount = 0);
    // True for a result made by failure().
    bool isFailure() const { return details.size() == 1; }
};
