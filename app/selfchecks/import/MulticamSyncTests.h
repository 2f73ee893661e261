#pragma once
// Multicam import self-checks ("--run-multicam-test") and the multicam anchor dump of a real event
// export. The self-check proves how the importer turns multicam resources, angles and the
// browser clips of a take into camera geometry, sound anchors, conform maps, takes and media
// plans, on fixtures built in memory (no file is read or written). Every section reports through
// one shared report; runAll() prints the summary.
//
// The sections live in MulticamSyncTests*.cpp: the runner, helpers and fixtures here; the angle
// geometry, own-picture and viewed mc-clip checks; the conform and sound-anchor checks; the take
// sound-span, scene, take-model, schema and asset-media checks.
#include "model/event/EventImportResult.h"
#include "time/ExactTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FCPXMLDocument;
class FCPXMLElement;
class HarnessReport;

class MulticamSyncTests {
public:
    // Runs every section in its fixed order; true when no check failed.
    static bool runAll();

    // Imports the event at eventPath and prints, for every group with a multicam clip, where
    // that clip's sound and camera-0 picture are anchored. False only when the import fails.
    static bool dumpAnchors(const QString& eventPath, const std::optional<QString>& eventFilter);

private:
    // ---- report ----
    static HarnessReport& report();
    static bool check(bool condition, const QString& message);
    static bool checkTime(const std::optional<ExactTime>& actual, const ExactTime& expected, const QString& message);
    static bool checkMediaTime(const std::optional<MediaTime>& actual, const MediaTime& expected,
                               const QString& message);
    static void header(const QString& title);

    // ---- camera offsets ----
    // The geometry path: the viewed mc-clip anchors on the first camera, a camera's own clip on
    // itself.
    static std::optional<ExactTime> offset(const EventClipGroup& group, const QString& camera, const QString& viewing,
                                           const ExactTime& clipStart);
    // The legacy arithmetic: clip start − the camera's videoStartTC.
    static std::optional<ExactTime> legacyOffset(const EventClipGroup& group, const QString& camera,
                                                 const ExactTime& clipStart);

    // ---- fixtures ----
    // A time from FCPXML notation (zero for a text that does not parse).
    static ExactTime t(const char* text);
    // The scratch document every in-memory fixture element lives in, for the run's length.
    static FCPXMLDocument& scratch();
    static FCPXMLElement scratchParent();
    struct AngleSound {
        QString ref;
        ExactTime offset;
        ExactTime start;
    };
    static FCPXMLElement angle(const QString& name, const QString& clipName, const ExactTime& syncOffset,
                               const ExactTime& syncStart, const QString& ref, const ExactTime& acOffset,
                               const ExactTime& acStart, const FCPXMLElement* timeMap = nullptr,
                               const std::optional<AngleSound>& sound = std::nullopt);
    // A browser-clip record; fields left null stay absent (the audio and sound fields each come
    // as a group: audio with audioStart, soundRef with soundIn and soundAssetStart).
    struct Record {
        const char* name = nullptr;
        const char* start = nullptr;
        const char* duration = nullptr;
        const char* video = nullptr;
        const char* videoStart = nullptr;
        const char* audio = nullptr;
        const char* audioStart = nullptr;
        const char* videoRef = nullptr;
        const char* inPoint = nullptr;
        const char* soundRef = nullptr;
        const char* soundIn = nullptr;
        const char* soundAssetStart = nullptr;
        EventClipInfo::ClipType type = EventClipInfo::ClipType::syncClip;
        const char* multicamRef = nullptr;
    };
    static EventClipInfo record(const Record& fields, const std::optional<ConformMap>& conform = std::nullopt);
    static EventClipInfo camera(const QString& name, const ExactTime& start, const ExactTime& videoStartTC);
    static EventClipGroup take(const QString& name, const ExactTime& tcStart, const ExactTime& mcStart,
                               const QList<FCPXMLElement>& angles, const QList<EventClipInfo>& cameras,
                               const QHash<QString, ExactTime>& assetStarts);
    // One of the three real takes: angles "Cam A" and "Cam B" with syncOffset 0 and
    // acOffset = acStart, and their two cameras.
    struct TakeRow {
        const char* name;
        const char* tcStart;
        const char* clipA;
        const char* syncStartA;
        const char* refA;
        const char* acA;
        const char* clipB;
        const char* syncStartB;
        const char* refB;
        const char* acB;
        const char* camAStart;
        const char* camBStart;
    };
    static EventClipGroup realTake(const TakeRow& row);
    static EventClipGroup take19_2_1();
    static EventClipGroup take20_10_1();
    static EventClipGroup take20_12_1();

    // Conform fixtures.
    static FCPXMLElement timeMap(const QList<std::pair<const char*, const char*>>& points);
    static FCPXMLElement conformTimeMap24();
    static ExactTime conformAssetStart();
    static FCPXMLElement conformAngle24();
    static FCPXMLElement conformAngle48();
    static std::optional<EventAngleInfo> conformResolve(const FCPXMLElement& angle);

    // Take sound-span fixtures.
    static EventClipInfo take13_1_4Camera(const QString& name, const ExactTime& soundIn, const ExactTime& duration);
    static EventClipGroup take13_1_4();

    // Angle-scene fixtures.
    enum class Shape { syncClipItem, assetClipItem, audioClipItem };
    static FCPXMLElement slatedAngle(const QString& name, const std::optional<QString>& scene, Shape shape);
    static FCPXMLElement multicam(const QList<FCPXMLElement>& angles);

    // ---- sections ----
    static void runAngleGeometryTests();      // Tests 1 to 6
    static void runOwnPictureTests();         // Tests 6a, 6b, 6c, 6e
    static void runViewedMCClipTests();       // Tests 12 to 14
    static void runConformTests();            // Tests 7 to 10b, then the further sections
    static void runConformVariantTests(const ConformMap& map);  // Tests 10, 10a, 10b
    static void runMCSoundAnchorTests();      // Tests 17 to 21
    static void runTakeSoundSpanTests();      // Tests 23a to 23f
    static void runScenePrefixTests();        // Tests 22a, 22b
    static void testMCClipInheritsAngleScene();
    static void runTakeModelTests();          // Tests 15, 15a
    static void runSchemaVersionTests();      // Test 11
    static void runAssetClipMediaTests();     // Tests 16, 16b, 16c

    static std::unique_ptr<HarnessReport> s_report;
    static std::unique_ptr<FCPXMLDocument> s_scratch;
};
