#pragma once
// The errors of the autosequence service, each with its readable English description
// (what() and description() give the same text).
#include <QString>
#include <stdexcept>

class AutosequenceError : public std::runtime_error {
public:
    enum class Case { exportFailed, invalidInput, parsingFailed, noClipsFound, invalidFrameRate };

    static AutosequenceError exportFailed(const QString& message)
    {
        return AutosequenceError(Case::exportFailed, message, QStringLiteral("Export failed: ") + message);
    }
    static AutosequenceError invalidInput()
    {
        return AutosequenceError(Case::invalidInput, QString(), QStringLiteral("Invalid FCPXML input"));
    }
    static AutosequenceError parsingFailed()
    {
        return AutosequenceError(Case::parsingFailed, QString(), QStringLiteral("Failed to parse FCPXML"));
    }
    static AutosequenceError noClipsFound()
    {
        return AutosequenceError(Case::noClipsFound, QString(), QStringLiteral("No clips found in the FCPXML"));
    }
    // A frame rate below one frame per second (a frame duration of more than two seconds, or a
    // rate of zero): the frame grid would divide by zero, so the input is refused.
    static AutosequenceError invalidFrameRate(double fps)
    {
        return AutosequenceError(Case::invalidFrameRate, QString(),
                                 QStringLiteral("Invalid frame rate: %1 fps (a timeline needs at least 1 frame per second)")
                                     .arg(fps));
    }

    Case errorCase() const { return m_case; }
    // The payload of exportFailed; empty for the other cases.
    const QString& message() const { return m_message; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    AutosequenceError(Case errorCase, const QString& message, const QString& description)
        : std::runtime_error(description.toStdString()), m_case(errorCase), m_message(message)
    {
    }
    Case m_case;
    QString m_message;
};
