#include "import/EventIntake.h"

#include "model/AppState.h"
#include "model/EventErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QString fixture(const QString& relative)
{
    return QStringLiteral(KESTRUNE_SOURCE_DIR "/tests/fixtures/") + relative;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

Caption someCaption()
{
    Caption c;
    c.text = QStringLiteral("earlier");
    return c;
}

const QString kNoClips = QStringLiteral(
    "No synced clips found in the Event. Please load an FCP Event with sync clips and/or multicam clips.");

// An event export whose event holds nothing.
const QString kEmptyEvent = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fcpxml version=\"1.11\"><resources/>"
    "<library location=\"file:///Volumes/Other/Empty.fcpbundle/\"><event name=\"Empty\"/></library></fcpxml>\n");

class EventIntakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EventIntake::Steps steps = EventIntake::Steps::live();
        steps.autosaveNow = [this]() {
            ++saves;
            savedURL = state.eventXMLURL();
            savedLibrary = state.originatingLibraryPath();
        };
        intake = std::make_unique<EventIntake>(state, error, steps);
        // An earlier event with its transcript and results.
        state.setEventXMLURL(QUrl::fromLocalFile(QStringLiteral("/earlier/Event.fcpxml")));
        state.setCaptions({someCaption()});
        state.setOriginatingLibraryPath(QStringLiteral("file:///earlier/Lib.fcpbundle/"));
        state.setCachedSourceEventXML(QStringLiteral("<earlier/>"));
        state.setAutoSequenceGenerated(true);
        state.setAudioFileURL(QUrl::fromLocalFile(QStringLiteral("/earlier/a.wav")));
    }
    void intakeFile(const QString& path)
    {
        const int before = finished;
        intake->processSelectedFile(QUrl::fromLocalFile(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished > before; }, 10000));
    }
    void intakeText(const QString& text)
    {
        const int before = finished;
        intake->handleFCPXMLData(text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished > before; }, 10000));
    }
    void expectEarlierEventKept()
    {
        EXPECT_EQ(state.eventXMLURL(), QUrl::fromLocalFile(QStringLiteral("/earlier/Event.fcpxml")));
        EXPECT_EQ(state.captions().size(), 1);
        EXPECT_EQ(state.originatingLibraryPath(), QStringLiteral("file:///earlier/Lib.fcpbundle/"));
        EXPECT_EQ(state.cachedSourceEventXML(), QStringLiteral("<earlier/>"));
        EXPECT_EQ(saves, 0);
    }

    AppState state;
    EventErrorText error;
    std::unique_ptr<EventIntake> intake;
    int saves = 0;
    int finished = 0;
    std::optional<QUrl> savedURL;
    std::optional<QString> savedLibrary;
    QMetaObject::Connection connection;

public:
    EventIntakeTest() = default;
    void TearDown() override {}
    void connectFinished() { connection = QObject::connect(intake.get(), &EventIntake::intakeFinished, [this] { ++finished; }); }
};

class EventIntakeFlow : public EventIntakeTest {
protected:
    void SetUp() override
    {
        EventIntakeTest::SetUp();
        connectFinished();
    }
};

TEST_F(EventIntakeFlow, ARealExportIsTakenInWithItsLibraryAndSaved)
{
    const QString path = fixture(QStringLiteral("fcpxml/real-exports/24With25Media.fcpxml"));
    error.set(QStringLiteral("old"));
    intakeFile(path);
    ASSERT_FALSE(error.value().has_value()) << error.value()->toStdString();
    ASSERT_GT(intake->clipCount(), 0);
    EXPECT_EQ(state.eventClipCount(), intake->clipCount());
    EXPECT_EQ(state.statusMessage(), QStringLiteral("FCPXML loaded: 24With25Media.fcpxml (%1 clips)").arg(intake->clipCount()));
    EXPECT_EQ(state.eventXMLURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(state.originatingLibraryPath(), QStringLiteral("file:///Users/user/Movies/FCPXMLTest.fcpbundle/"));
    // The file intake clears what belonged to the earlier event.
    EXPECT_TRUE(state.captions().isEmpty());
    EXPECT_FALSE(state.autoSequenceGenerated());
    EXPECT_FALSE(state.audioFileURL().has_value());
    EXPECT_EQ(state.cachedSourceEventXML(), QStringLiteral("<earlier/>")); // the run replaces it
    // Saved last, with the new event and its library together.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(savedURL, QUrl::fromLocalFile(path));
    EXPECT_EQ(savedLibrary, state.originatingLibraryPath());
    // The debug log went to the logs folder.
    EXPECT_TRUE(readText(EventIntake::debugLogPath()).contains(QStringLiteral("AutosequenceView: processSelectedFile: countClips returned")));
}

TEST_F(EventIntakeFlow, RefusedFilesLeaveTheLoadedEventWhole)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("Empty.fcpxml"));
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kEmptyEvent.toUtf8());
    file.close();

    struct Case {
        QString path;
        QString errorStart;
    };
    const QList<Case> cases = {
        {empty, kNoClips},
        {fixture(QStringLiteral("events/entity.fcpxml")), QStringLiteral("Failed to load FCPXML: loadFCPXML: ")},
        {dir.filePath(QStringLiteral("missing.fcpxml")), QStringLiteral("Failed to load FCPXML: ")},
        {fixture(QStringLiteral("fcpxml/README.md")), QStringLiteral("Failed to load FCPXML: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        intakeFile(c.path);
        ASSERT_TRUE(error.value().has_value());
        EXPECT_TRUE(error.value()->startsWith(c.errorStart)) << error.value()->toStdString();
        EXPECT_EQ(intake->clipCount(), 0);
        expectEarlierEventKept();
    }
}

TEST_F(EventIntakeFlow, ABundleNamedInCapitalsIsReadThroughItsInfoFile)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("Day.FCPXMLD"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    QString text = readText(fixture(QStringLiteral("events/synced-clips.fcpxml")));
    text.replace(QStringLiteral("file:///kestrune-media/Shoot.fcpbundle/"), QStringLiteral("file:///Volumes/B/Day.fcpbundle/"));
    QFile info(bundle + QStringLiteral("/Info.fcpxml"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(text.toUtf8());
    info.close();
    EXPECT_EQ(EventIntake::libraryLocation(QUrl::fromLocalFile(bundle)), QStringLiteral("file:///Volumes/B/Day.fcpbundle/"));
    EXPECT_THROW(EventIntake::libraryLocation(QUrl(QStringLiteral("https://example.invalid/a.fcpxml"))), std::exception);
}

TEST_F(EventIntakeFlow, SceneReadingFailureStillReadsTheLibraryAndSaves)
{
    EventIntake::Steps steps = EventIntake::Steps::live();
    steps.extractSceneMetadata = [](QString) -> QSet<QString> { throw std::runtime_error("unreadable"); };
    steps.autosaveNow = [this]() { ++saves; };
    intake = std::make_unique<EventIntake>(state, error, steps);
    connectFinished();
    state.setDetectedScenesFromClips({QStringLiteral("9")});
    intakeFile(fixture(QStringLiteral("events/synced-clips.fcpxml")));
    EXPECT_FALSE(error.value().has_value());
    EXPECT_EQ(state.detectedScenesFromClips(), QSet<QString> {QStringLiteral("9")});
    EXPECT_EQ(state.originatingLibraryPath(), QStringLiteral("file:///kestrune-media/Shoot.fcpbundle/"));
    EXPECT_EQ(saves, 1);
}

TEST_F(EventIntakeFlow, DroppedTextBecomesTheDroppedEventFileAndKeepsTheTranscript)
{
    const QString text = readText(fixture(QStringLiteral("events/synced-clips.fcpxml")));
    intakeText(text);
    ASSERT_FALSE(error.value().has_value()) << error.value()->toStdString();
    const QString dropped = EventIntake::droppedEventPath();
    EXPECT_EQ(QFileInfo(dropped).fileName(), QStringLiteral("Dropped_Event.fcpxml"));
    EXPECT_EQ(state.eventXMLURL(), QUrl::fromLocalFile(dropped));
    EXPECT_EQ(readText(dropped), text);
    EXPECT_EQ(state.cachedSourceEventXML(), text);
    EXPECT_EQ(state.originatingLibraryPath(), QStringLiteral("file:///kestrune-media/Shoot.fcpbundle/"));
    EXPECT_EQ(state.statusMessage(), QStringLiteral("FCP content loaded: %1 clips").arg(intake->clipCount()));
    EXPECT_GT(intake->clipCount(), 0);
    // Only the assembled-sequence fields are reset.
    EXPECT_EQ(state.captions().size(), 1);
    EXPECT_TRUE(state.audioFileURL().has_value());
    EXPECT_FALSE(state.autoSequenceGenerated());
    EXPECT_EQ(saves, 1);
    // The private temporary folder is the user's alone.
    EXPECT_EQ(QFileInfo(QFileInfo(dropped).path()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFileDevice::Permissions());

    intakeText(text);
    EXPECT_EQ(state.eventXMLURL(), QUrl::fromLocalFile(dropped));
    EXPECT_EQ(saves, 2);
}

TEST_F(EventIntakeFlow, RefusedTextLeavesTheLoadedEventWhole)
{
    struct Case {
        QString text;
        QString errorStart;
    };
    const QList<Case> cases = {
        {kEmptyEvent, kNoClips},
        {QStringLiteral("<fcpxml"), QStringLiteral("Failed to process FCP content: ")},
        {readText(fixture(QStringLiteral("events/entity.fcpxml"))), QStringLiteral("Failed to process FCP content: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        intakeText(c.text);
        ASSERT_TRUE(error.value().has_value());
        EXPECT_TRUE(error.value()->startsWith(c.errorStart)) << error.value()->toStdString();
        expectEarlierEventKept();
    }
}

TEST_F(EventIntakeFlow, TheChoosersAnswer)
{
    intake->handleFileImport({{}, QStringLiteral("The folder could not be read.")});
    EXPECT_EQ(error.value(), QStringLiteral("The folder could not be read."));
    intake->handleFileImport({});
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
    expectEarlierEventKept();
    intake->handleFileImport({{QUrl::fromLocalFile(fixture(QStringLiteral("events/synced-clips.fcpxml")))}, std::nullopt});
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 10000));
    EXPECT_EQ(saves, 1);
}

}
