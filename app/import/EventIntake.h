#pragma once
// Takes in one event export for the transcription screen: a chosen or dropped .fcpxml file or
// .fcpxmld bundle, or FCPXML text dropped from the editing application. It checks that the event
// holds clips, prepares the application state for the new event, reads the scene numbers of the
// clips and the location of the library the export came from, and saves the session.
//
// An intake that finds no clips, or cannot read the export, leaves the loaded event as it was
// (also for dropped text: its source text and library path are only stored together with the
// event it belongs to). Failures are written to the screen's shared error text.
//
// Each intake returns at once and does its work in a queued step on the main thread;
// intakeFinished() follows every intake. Main thread only.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class AppState;
class EventErrorText;

class EventIntake : public QObject {
    Q_OBJECT
public:
    // The outside steps of an intake.
    struct Steps {
        std::function<qint64(QString)> countClips;                // throws on an unreadable export
        std::function<QSet<QString>(QString)> extractSceneMetadata; // throws when it cannot read
        std::function<void()> autosaveNow;
        // The AutoSequenceGenerator, the session store's autosave.
        static Steps live();
    };

    // The chooser's answer: the chosen files or an error text.
    struct ChooserResult {
        QList<QUrl> urls;
        std::optional<QString> error;
    };

    EventIntake(AppState& appState, EventErrorText& errorMessage, Steps steps = Steps::live(),
                QObject* parent = nullptr);

    // Clip count of this object's last successful intake (0 until then).
    int clipCount() const { return m_clipCount; }

    void processSelectedFile(const QUrl& url);
    void handleFCPXMLData(const QString& text);
    void handleFileImport(const ChooserResult& result);

    // The file a text intake writes ("Dropped_Event.fcpxml" in the private temporary folder).
    static QString droppedEventPath();
    // "<data folder>/Logs/KestrunePro_debug.log".
    static QString debugLogPath();
    // Appends "[<UTC ISO time>] AutosequenceView: <message>" to the debug log and prints it.
    static void debugLog(const QString& message);
    // The library location of a file or bundle export; nullopt when it names none. Throws when
    // the export cannot be read, is refused, or is not a local file.
    static std::optional<QString> libraryLocation(const QUrl& url);
    // The same for export text; nullopt when it cannot be parsed or names no location.
    static std::optional<QString> libraryLocationFromText(const QString& text);

signals:
    void clipCountChanged();
    void intakeFinished();

private:
    void processSelectedFileNow(const QUrl& url);
    void processDroppedFileNow(const QString& path, const QString& text, const std::optional<QString>& library);
    void readScenes(const QString& path);
    void setClipCount(int count);

    QPointer<AppState> m_state;
    QPointer<EventErrorText> m_error;
    Steps m_steps;
    int m_clipCount = 0;
};
