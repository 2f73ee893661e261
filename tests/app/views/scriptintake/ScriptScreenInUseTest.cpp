// The script page as a new user meets it, in the whole window: an event exported from the
// editing application (its clips in the event, scenes 3 and 12) with a stored transcript; a
// twelve-scene screenplay dropped on the page; an edit in the block editor that survives adding
// scene 5; a second screenplay undone with Ctrl+Z; and on to matching with captions. A heartbeat
// timer measures how long the window's event loop is ever held up.
#include "app/scriptintake/ScriptIntakeTestSupport.h"
#include "app/views/window/WindowTestSupport.h"

#include "MainWindow.h"
#include "export/AutoSequenceGenerator.h"
#include "fcpxml/FCPXMLDocument.h"
#include "import/EventImporter.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scripteditor/BlockEditorView.h"
#include "views/scripteditor/CursorAwareTextView.h"
#include "views/scripteditor/ScriptEditorPanel.h"
#include "views/scripteditor/TwoFieldRowView.h"
#include "views/scriptintake/PDFScriptDropZone.h"
#include "views/scriptintake/SceneSelectionSection.h"
#include "views/scriptintake/ScriptInputPanel.h"
#include "views/scriptintake/ScriptParsingView.h"
#include "views/window/ContentView.h"
#include "views/window/StatusBarView.h"
#include "views/window/WorkArea.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {

// The export's timeline clip placed twice in its event as browser clips, their scene metadata
// rewritten so that the event's clips carry scenes 3 and 12.
QString eventWithScenes3And12(const QTemporaryDir& dir)
{
    FCPXMLDocument document =
        FCPXMLDocument::load(QStringLiteral(KESTRUNE_FIXTURES_DIR "/fcpxml/real-exports/SyncClip.fcpxml"));
    for (FCPXMLElement event : document.events()) {
        for (const FCPXMLElement& project : event.projects()) {
            for (const FCPXMLElement& item : project.sequence().spine().children()) {
                event.appendCopy(item);
                event.appendCopy(item);
            }
        }
    }
    const QString path = dir.filePath(QStringLiteral("SyncClip-event.fcpxml"));
    document.save(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    static const QRegularExpression scene(QStringLiteral("(key=\"com.apple.proapps.studio.scene\" value=\")[^\"]*\""));
    QString rewritten;
    qsizetype last = 0;
    int index = 0;
    for (const QRegularExpressionMatch& match : scene.globalMatch(text)) {
        rewritten += text.mid(last, match.capturedStart() - last);
        // Three scene entries per copy of the clip (two nested clips and the clip itself): the
        // copies carry scenes 3, 12 and 3 in turn.
        const QString value = (index++ / 3) % 2 == 0 ? QStringLiteral("3") : QStringLiteral("12");
        rewritten += QStringLiteral("key=\"com.apple.proapps.studio.scene\" type=\"string\" value=\"") + value + QLatin1Char('"');
        last = match.capturedEnd();
    }
    rewritten += text.mid(last);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(rewritten.toUtf8());
    return path;
}

// Longest pause between two ticks of a 5 ms timer on the main thread.
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        m_last = 0;
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(5);
    }
    void restart() { m_last = m_clock.elapsed(); m_longest = 0; }
    // Ends a stretch of use: keeps its longest pause under the name, and starts the next.
    void mark(const char* name)
    {
        m_marks.append(QStringLiteral("%1 %2 ms").arg(QString::fromUtf8(name)).arg(m_longest));
        m_overall = std::max(m_overall, m_longest);
        restart();
    }
    qint64 longest() const { return m_overall; }
    QString marks() const { return m_marks.join(QStringLiteral(", ")); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_overall = 0;
    QStringList m_marks;
};

QString rendersDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/scriptintake-renders");
    QDir().mkpath(dir);
    return dir;
}

}

class ScriptScreenInUseTest : public WindowTest {};

TEST_F(ScriptScreenInUseTest, FromEventAndScreenplayToMatching)
{
    scriptIntakeTest::SettingsGuard settings;
    QTemporaryDir dir;

    // The event and its transcript, as the transcription page leaves them.
    const QString eventPath = eventWithScenes3And12(dir);
    ASSERT_FALSE(eventPath.isEmpty());
    const EventImportResult event = EventImporter::shared().importEvent(QUrl::fromLocalFile(eventPath));
    ASSERT_FALSE(event.clips.isEmpty());
    state->setEventDirectResult(event);
    state->setIsEventDirectMode(true);
    state->setDetectedScenesFromClips(AutoSequenceGenerator::shared().extractSceneMetadata(eventPath));
    ASSERT_EQ(state->detectedScenesFromClips(), (SceneKeySet { "3", "12" }));
    state->transcription().setResult({ scriptIntakeTest::segment("szene drei eins", 1.0, 2.5),
                                       scriptIntakeTest::segment("szene zwölf zwei", 3.0, 4.0),
                                       scriptIntakeTest::segment("und ein satz der nicht im buch steht", 5.0, 7.0) });
    state->setWatermarkTexts(QString());

    MainWindow window(*state, *sessions);
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    state->setHighestCompletedPhase(WorkflowPhase::transcribe);
    state->setCurrentPhase(WorkflowPhase::scriptParsing);
    WorkArea* area = window.content()->workArea();
    auto* page = qobject_cast<ScriptParsingView*>(area->currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->screen());
    ScriptParsingScreen& screen = *page->screen();
    Heartbeat heartbeat;
    const auto idle = [&]() {
        return scriptIntakeTest::waitFor([&]() { return !screen.isIntakeRunning() && !state->isProcessing(); }, 60000);
    };

    // Dropping a twelve-scene screenplay parses the clips' scenes.
    const QString first = dir.filePath(QStringLiteral("Drehbuch.pdf"));
    ASSERT_TRUE(scriptIntakeTest::writeScreenplay(first, scriptIntakeTest::numbered(1, 12)));
    heartbeat.restart();
    page->inputPanel()->dropZone()->dropFiles({ first });
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return state->loadedPDFURL().has_value(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Parsed 4 script lines from scenes 3, 12"));
    ASSERT_EQ(state->keywords().size(), 4);
    QTest::qWait(50);
    heartbeat.mark("first drop");
    window.grab().save(rendersDir() + QStringLiteral("/window-after-drop.png"));

    // An edit typed into the block editor.
    ScriptEditorPanel* editor = page->editorPanel();
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return editor->list() && !editor->list()->rows().isEmpty(); }));
    TwoFieldRowView* row = editor->list()->rows().first();
    const QUuid edited = row->id();
    CursorAwareTextView* dialogue = row->dialogueView();
    heartbeat.restart();
    dialogue->setFocus();
    dialogue->moveCursor(QTextCursor::End);
    QTest::keyClicks(dialogue, QStringLiteral(" Neu"));
    ASSERT_TRUE(editor->session().hasStagedEdits());
    heartbeat.mark("typing");

    // Ticking scene 5 (from the add-scene menu) keeps it.
    QComboBox* picker = page->inputPanel()->sceneSelection()->addScenePicker();
    ASSERT_TRUE(picker);
    const int five = picker->findData(QStringLiteral("5"));
    ASSERT_GT(five, 0);
    picker->setCurrentIndex(five);
    emit picker->activated(five);
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Parsed 6 script lines from scenes 3, 5, 12"));
    ASSERT_TRUE(state->keywordFor(edited));
    EXPECT_TRUE(state->keywordFor(edited)->dialogue.endsWith(QStringLiteral(" Neu")));
    const QList<DialogueKeyword> withEdit = state->keywords();
    QTest::qWait(50);
    heartbeat.mark("scene 5 added");
    window.grab().save(rendersDir() + QStringLiteral("/window-scene-5-added.png"));

    // A second screenplay replaces the lines; Ctrl+Z brings them back.
    heartbeat.restart();
    const QString second = dir.filePath(QStringLiteral("Andere Fassung.pdf"));
    ASSERT_TRUE(scriptIntakeTest::writeScreenplay(second, scriptIntakeTest::numbered(20, 24)));
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return !page->inputPanel()->dropZone()->isProcessingDrop(); }));
    page->inputPanel()->dropZone()->dropFiles({ second });
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return state->availableScenes().size() == 5; }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(state->keywords().isEmpty());
    heartbeat.mark("second drop");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->inputPanel()->dropZone()->button()->setFocus();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return !state->keywords().isEmpty(); }));
    EXPECT_EQ(state->keywords(), withEdit);
    heartbeat.mark("undo");

    // "Continue to Match Captions" opens matching with captions.
    QPushButton* forward = area->statusBar()->forwardButton();
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->text(), QStringLiteral("Continue to Match Captions"));
    forward->click();
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return state->currentPhase() == WorkflowPhase::matchCaptions; }));
    EXPECT_EQ(state->captions().size(), 3);
    EXPECT_EQ(state->statusMessage(), QStringLiteral("3 captions created from transcription"));
    EXPECT_NE(qobject_cast<ScriptParsingView*>(area->currentPage()), page);
    heartbeat.mark("on to matching");

    const qint64 longest = heartbeat.longest();
    std::printf("[ScriptScreenInUseTest] longest pauses of the window's event loop: %s\n",
                qPrintable(heartbeat.marks()));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build without optimisation paints the window many times slower than the
    // program, and on a loaded machine its pauses vary by seconds: there they are only printed.
    Q_UNUSED(longest);
#else
    EXPECT_LT(longest, 100);
#endif
}
