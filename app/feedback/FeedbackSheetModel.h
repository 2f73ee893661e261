#pragma once
// What the feedback sheet sends and says, apart from its widgets: the application-state text
// that goes with every message, the record built from the sheet's fields, the upload with the
// retry queue as fallback and the status line, and the size text of the screenshot. Main thread.
#include "feedback/FeedbackService.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

class AppState;
class FeedbackRetryQueue;

class FeedbackSheetModel {
public:
    FeedbackSheetModel() = delete;

    struct Fields {
        QString text;
        QString userName;
        QString appVersion;
        QString osVersion;
        QString herkunft;                       // the area the sheet was opened from ("About"), or empty
        QString submitterEmail;                 // as typed
        bool screenshotMitschicken = false;
        std::optional<QByteArray> screenshotData;
    };
    struct Outcome {
        bool delivered = false;
        QString status;
    };

    // "--- App-Status ---", phase, counts, engine, language model, file names, scenes, session.
    static QString appKontext(const AppState& appState, const std::optional<QUuid>& sessionId);
    // The record of the sheet's fields: the area line in front of the context, the address
    // trimmed (blank = none), the screenshot only while the toggle is on.
    static FeedbackService::Payload buildPayload(const Fields& fields, const AppState& appState,
                                                 const std::optional<QUuid>& sessionId);
    // Uploads the record; on any failure it goes into the queue (stored when this returns). With
    // no feedback address configured nothing is tried, the record is queued and the status says so.
    static QCoro::Task<Outcome> senden(FeedbackService::Payload payload, FeedbackRetryQueue& queue);
    // "10 KB", "2.0 MB".
    static QString formatBytes(qint64 bytes);
    // The send button is enabled while the message holds more than blanks and line breaks.
    static bool canSend(const QString& text, bool sending);

    static QString queuedStatus()
    {
        return QStringLiteral("No connection right now \u2014 saved and will send automatically once you're back online.");
    }
    static QString noAddressStatus()
    {
        return QStringLiteral("No feedback address is set \u2014 saved, and it will be sent once one is set "
                              "(KESTRUNE_FEEDBACK_URL or the setting \"FeedbackServiceBaseURL\").");
    }
    // The note under the "Sent automatically" rows: what the context really holds.
    static QString contextNote()
    {
        return QStringLiteral("Also included: current phase, keyword/caption/match counts, transcription engine, "
                              "language-model use, the names of the audio and video files, the selected scenes and "
                              "the session id.");
    }
};
