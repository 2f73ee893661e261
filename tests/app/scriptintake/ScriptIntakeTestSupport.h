#pragma once
// Helpers of the script screen tests: screenplays drawn into PDFs, lines, segments and a wait.
#include "app/script/ScreenplayPdf.h"
#include "core/UserDefaults.h"
#include "model/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace scriptIntakeTest {

// Puts back the settings a test may write through the application state (the learned
// watermarks, developer mode and what leaving it writes), as they were.
class SettingsGuard {
public:
    SettingsGuard()
    {
        for (const QString& key : keys())
            m_values.append(UserDefaults::shared().value(key));
    }
    ~SettingsGuard()
    {
        for (qsizetype i = 0; i < keys().size(); ++i)
            UserDefaults::shared().set(keys()[i], m_values[i]);
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    static const QStringList& keys()
    {
        static const QStringList list { QStringLiteral("watermarkTexts"), QStringLiteral("developerMode"),
                                        QStringLiteral("autoAdvancePhase"), QStringLiteral("showTimecodes"),
                                        QStringLiteral("transcriptionModelVersion") };
        return list;
    }
    QList<QJsonValue> m_values;
};

// Waits (processing events) until the condition holds or the ceiling passes.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A screenplay with the given scene numbers, two scenes per page, each with two spoken lines
// ("Szene <n> eins." by ANNA and "Szene <n> zwei." by BEN). No scene numbers at all when the
// list is empty: then five pages of two lines without scene.
inline bool writeScreenplay(const QString& path, const QStringList& scenes)
{
    const int pages = scenes.isEmpty() ? 5 : int((scenes.size() + 1) / 2);
    ScreenplayPdf::Builder b(pages);
    for (int page = 0; scenes.isEmpty() && page < pages; ++page) {
        if (page > 0)
            b.newPage();
        b.action(QStringLiteral("Ein leerer Raum."));
        b.cue(QStringLiteral("ANNA"));
        b.dialogue(QStringLiteral("Hier ist niemand, Seite %1.").arg(page + 1));
        b.cue(QStringLiteral("BEN"));
        b.dialogue(QStringLiteral("Dann gehen wir wieder."));
    }
    for (int i = 0; i < scenes.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            b.newPage();
        const QString& n = scenes[i];
        b.scene(n, QStringLiteral("INNEN. RAUM %1 - TAG").arg(n));
        b.cue(QStringLiteral("ANNA"));
        b.dialogue(QStringLiteral("Szene %1 eins.").arg(n));
        b.cue(QStringLiteral("BEN"));
        b.dialogue(QStringLiteral("Szene %1 zwei.").arg(n));
    }
    return b.write(path);
}

inline QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

inline DialogueKeyword line(const QString& character, const QString& dialogue, const std::optional<QString>& scene)
{
    DialogueKeyword k;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = scene;
    return k;
}

inline TranscriptionSegment segment(const QString& text, double start, double end)
{
    TranscriptionSegment s;
    s.text = text;
    s.startTime = start;
    s.endTime = end;
    return s;
}

inline QStringList dialogues(const QList<DialogueKeyword>& lines)
{
    QStringList out;
    for (const DialogueKeyword& k : lines)
        out << k.dialogue;
    return out;
}

inline QStringList scenesOf(const QList<DialogueKeyword>& lines)
{
    QStringList out;
    for (const DialogueKeyword& k : lines)
        out << k.sceneNumber.value_or(QStringLiteral("-"));
    return out;
}

}
