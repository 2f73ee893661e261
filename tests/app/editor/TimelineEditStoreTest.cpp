/*
 * Exercises the per-clip timeline edit store. It covers how clip names become distinct file base
 * names, saving into a timeline_edits folder with removal of stale files, reading older key
 * layouts and the single legacy file, repairing zero-length keyword blocks on load, logging after
 * save verification, and dropping positional completed-group entries. The helpers build keyword
 * blocks with fresh ids and clip edits that carry a fixed crew-talk range, so round trips also
 * check crew talk. LogCapture records log output so tests can assert on exact messages.
 */
#include "sessions/SessionFiles.h"
#include "editor/TimelineEditStore.h"

#include "core/JsonEncoding.h"
#include "app/sessions/SessionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sessiontest::LogCapture;

namespace {

// The fixtures folder comes from a compile-time macro joined to the literal.
const QString kFixtures = QStringLiteral(KESTRUNE_FIXTURES_DIR "/sessions");

// Each block gets a new random keyword id.
EditorKeyword block(double start, double end)
{
    EditorKeyword k;
    k.keywordId = QUuid::createUuid();
    k.startSeconds = start;
    k.endSeconds = end;
    return k;
}

// The fixed crew-talk range of 1 to 2 s travels with every clip, so each save and load round trip
// checks it too.
ClipTimelineEdits clip(QList<EditorKeyword> keywords)
{
    ClipTimelineEdits edits(std::move(keywords));
    edits.crewTalk = {TimeRange {1.0, 2.0}};
    return edits;
}

// The filter is case sensitive and results are sorted by name. That leaves "old.JSON" unlisted and
// lets tests compare against literal lists in order.
QStringList jsonFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::CaseSensitive, QDir::Name);
}

}

TEST(TimelineEditStore, ClipNamesNeverShareAFile)
{
    // Each clip is named by the replacement rule; only clips that would share a file get a
    // hash, and every name in one store maps to its own file.
    const QStringList names {QStringLiteral("A B"), QStringLiteral("A_B"), QStringLiteral("A/B"), QStringLiteral("A:B"),
                             QStringLiteral("A~B"), QString(), QString(400, QLatin1Char('x')),
                             QStringLiteral("Scene 12/A: take 3"), QStringLiteral("X~0123456789ab")};
    // All nine names, including the empty one and duplicates after replacement, get distinct base
    // names.
    const QHash<QString, QString> baseNames = SessionFiles::clipFileBaseNames(names);
    EXPECT_EQ(QSet<QString>(baseNames.begin(), baseNames.end()).size(), names.size());
    // "A_B" already has the replaced form and keeps it; "A B" would collide after replacement, so
    // it gets a "~" suffix instead.
    EXPECT_EQ(baseNames.value(QStringLiteral("A_B")), QStringLiteral("A_B"));
    EXPECT_TRUE(baseNames.value(QStringLiteral("A B")).startsWith(QStringLiteral("A_B~")));
    EXPECT_EQ(baseNames.value(QStringLiteral("A~B")), QStringLiteral("A~B"));
    // Space, slash and colon each become an underscore, so ": " turns into two underscores.
    EXPECT_EQ(baseNames.value(QStringLiteral("Scene 12/A: take 3")), QStringLiteral("Scene_12_A__take_3"));
    // A name already shaped like a suffixed base name does not become its own base name, yet
    // clipKeyFromBaseName still gives the whole name back for it.
    EXPECT_NE(baseNames.value(QStringLiteral("X~0123456789ab")), QStringLiteral("X~0123456789ab"));
    // 400 copies of é are 800 UTF-8 bytes; the base name is held under 200 bytes.
    EXPECT_LT(SessionFiles::clipFileBaseNames({QString(400, QChar(0x00E9))}).begin().value().toUtf8().size(), 200);
    // Without "A_B" in the store, "A B" takes the plain name; with neither plain, the first does.
    EXPECT_EQ(SessionFiles::clipFileBaseNames({QStringLiteral("A B")}).value(QStringLiteral("A B")), QStringLiteral("A_B"));
    // Here "A B" still gets the plain name and "A/B" is the one suffixed.
    const auto pair = SessionFiles::clipFileBaseNames({QStringLiteral("A/B"), QStringLiteral("A B")});
    EXPECT_EQ(pair.value(QStringLiteral("A B")), QStringLiteral("A_B"));
    EXPECT_TRUE(pair.value(QStringLiteral("A/B")).startsWith(QStringLiteral("A_B~")));
    // The "~" suffix is stripped to recover the key, and a plain base name comes back unchanged.
    EXPECT_EQ(SessionFiles::clipKeyFromBaseName(baseNames.value(QStringLiteral("A B"))), QStringLiteral("A_B"));
    EXPECT_EQ(SessionFiles::clipKeyFromBaseName(QStringLiteral("A_B")), QStringLiteral("A_B"));
    EXPECT_EQ(SessionFiles::clipKeyFromBaseName(baseNames.value(QStringLiteral("X~0123456789ab"))), QStringLiteral("X~0123456789ab"));

    QTemporaryDir dir;
    TimelineEditsMap edits;
    // Uses the first five names, each with a block ending at a different time (1 to 5 s), so the
    // entries differ.
    for (const QString& name : names.mid(0, 5))
        edits.insert(name, clip({block(0, double(edits.size() + 1))}));
    LogCapture logs;
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(edits, dir.path()));
    // One file per clip, and no MISMATCH log means the read-back after saving agreed with what was
    // written.
    EXPECT_EQ(jsonFilesIn(dir.path() + QStringLiteral("/timeline_edits")).size(), 5);
    EXPECT_FALSE(logs.contains(QStringLiteral("MISMATCH")));
    EXPECT_EQ(TimelineEditStore::loadTimelineEdits(dir.path(), 25).edits, edits);
}

TEST(TimelineEditStore, SaveRemovesStaleFilesAndKeepsForeignOnes)
{
    QTemporaryDir dir;
    const QString editsDir = dir.path() + QStringLiteral("/timeline_edits");
    // B's empty keyword list still counts as an entry.
    TimelineEditsMap edits {{QStringLiteral("A"), clip({block(0, 1)})}, {QStringLiteral("B"), clip({})}};
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(edits, dir.path()));
    ASSERT_TRUE(sessiontest::writeAll(editsDir + QStringLiteral("/notes.txt"), "keep"));
    ASSERT_TRUE(sessiontest::writeAll(editsDir + QStringLiteral("/old.JSON"), "keep"));
    // a file in the older, hashed naming scheme for a clip that the store still has
    const QString oldName = editsDir + QStringLiteral("/Take_1~0123456789ab.json");
    edits.insert(QStringLiteral("Take 1"), clip({block(2, 3)}));
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(edits, dir.path()));
    // Plants a copy under an old suffixed name for a clip the store still holds, to check that the
    // next save removes it.
    ASSERT_TRUE(QFile::copy(editsDir + QStringLiteral("/Take_1.json"), oldName));

    edits.remove(QStringLiteral("A"));
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(edits, dir.path()));
    const QStringList files = jsonFilesIn(editsDir);
    // Both A.json and the old suffixed copy are gone, while files outside the case-sensitive
    // "*.json" pattern are left alone.
    EXPECT_EQ(files.size(), 2);
    EXPECT_FALSE(files.contains(QStringLiteral("A.json")));
    EXPECT_EQ(files, (QStringList {QStringLiteral("B.json"), QStringLiteral("Take_1.json")}));
    EXPECT_TRUE(QFile::exists(editsDir + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFile::exists(editsDir + QStringLiteral("/old.JSON")));
    // the empty keyword list is a real entry and survives
    EXPECT_EQ(TimelineEditStore::loadTimelineEdits(dir.path(), 0).edits, edits);

    // an empty store removes the folder; a legacy file stays in that case
    ASSERT_TRUE(sessiontest::writeAll(dir.path() + QStringLiteral("/timeline_edits.json"), "{}"));
    LogCapture logs;
    // Saving an empty store deletes the whole folder and logs it, but does not touch
    // timeline_edits.json.
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits({}, dir.path()));
    EXPECT_FALSE(QFileInfo::exists(editsDir));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/timeline_edits.json")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Removed stale timeline_edits directory (store is empty)")));
}

TEST(TimelineEditStore, ReadsFilesInTheOlderFormat)
{
    QTemporaryDir dir;
    const QString editsDir = dir.path() + QStringLiteral("/timeline_edits");
    QDir().mkpath(editsDir);
    // The fixture is placed under the base name of "Scene 12/A: take 3".
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/clip_edits_legacy_keys.json"),
                            editsDir + QStringLiteral("/Scene_12_A__take_3.json")));
    LogCapture logs;
    const auto outcome = TimelineEditStore::loadTimelineEdits(dir.path(), 25);
    ASSERT_TRUE(outcome.unreadableFiles.isEmpty());
    // The loaded key is the original name with its slash and colon, which the file's base name
    // alone does not hold.
    ASSERT_TRUE(outcome.edits.contains(QStringLiteral("Scene 12/A: take 3")));
    const ClipTimelineEdits& edits = outcome.edits.value(QStringLiteral("Scene 12/A: take 3"));
    ASSERT_EQ(edits.keywords.size(), 2);
    EXPECT_EQ(edits.keywords[0].keywordId, QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")));
    EXPECT_EQ(edits.keywords[0].confidence, ConfidenceLevel::medium);
    EXPECT_FALSE(edits.keywords[0].isUserCorrected);
    // This keyword has neither an id nor a keyword, so the loader generates one and logs it once.
    EXPECT_FALSE(edits.keywords[1].keywordId.isNull()); // orphan id
    EXPECT_EQ(logs.count(QStringLiteral("no keywordId or keyword found, using orphan UUID")), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Loaded timeline edits: 1 clips, 2 keywords")));

    // The next save writes the file again under the same name, in the current keys.
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(outcome.edits, dir.path()));
    const QStringList files = jsonFilesIn(editsDir);
    ASSERT_EQ(files, QStringList {QStringLiteral("Scene_12_A__take_3.json")});
    const QByteArray written = sessiontest::readAll(editsDir + QLatin1Char('/') + files.first());
    // The rewrite drops the old "keyword" key but keeps the same id.
    EXPECT_FALSE(written.contains("\"keyword\""));
    EXPECT_TRUE(written.contains("11111111-2222-4333-8444-555555555555"));
    EXPECT_EQ(TimelineEditStore::loadTimelineEdits(dir.path(), 25).edits, outcome.edits);
}

TEST(TimelineEditStore, LegacySingleFileFallbackAndMigration)
{
    QTemporaryDir dir;
    const QString legacy = dir.path() + QStringLiteral("/timeline_edits.json");
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/legacy_timeline_edits.json"), legacy));
    LogCapture logs;
    auto outcome = TimelineEditStore::loadTimelineEdits(dir.path(), 25);
    ASSERT_EQ(outcome.edits.size(), 1);
    EXPECT_EQ(outcome.edits.value(QStringLiteral("A001_C002")).triggerStart, 0.5);
    EXPECT_EQ(outcome.edits.value(QStringLiteral("A001_C002")).userEdited, true);
    EXPECT_TRUE(logs.contains(QStringLiteral("Loaded legacy timeline_edits.json: 1 clips")));
    EXPECT_TRUE(QFile::exists(legacy)); // never deleted on load

    // a folder whose only file fails to decode falls back to the legacy file, and reports it
    QDir().mkpath(dir.path() + QStringLiteral("/timeline_edits"));
    // A numeric clipName fails to decode. The file is reported by its path relative to the session
    // folder, with a reason, while the legacy file still supplies the one clip.
    ASSERT_TRUE(sessiontest::writeAll(dir.path() + QStringLiteral("/timeline_edits/X.json"), "{\"clipName\": 3}"));
    outcome = TimelineEditStore::loadTimelineEdits(dir.path(), 25);
    EXPECT_EQ(outcome.edits.size(), 1);
    ASSERT_EQ(outcome.unreadableFiles.size(), 1);
    EXPECT_EQ(outcome.unreadableFiles.first().file, QStringLiteral("timeline_edits/X.json"));
    EXPECT_FALSE(outcome.unreadableFiles.first().reason.isEmpty());

    // a readable folder wins over the legacy file; the next save removes the legacy file
    QFile::remove(dir.path() + QStringLiteral("/timeline_edits/X.json"));
    // Saving with the folder in place deletes the legacy file and logs the migration. A legacy
    // file copied back afterwards is ignored, because the readable folder wins.
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits({{QStringLiteral("B"), clip({block(0, 1)})}}, dir.path()));
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Migrated: removed old timeline_edits.json")));
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/legacy_timeline_edits.json"), legacy));
    outcome = TimelineEditStore::loadTimelineEdits(dir.path(), 25);
    EXPECT_EQ(outcome.edits.keys(), QStringList {QStringLiteral("B")});

    // a corrupt legacy file is reported as unreadable
    QDir(dir.path() + QStringLiteral("/timeline_edits")).removeRecursively();
    // Without a folder, a legacy file that isn't valid JSON yields no edits and is reported by
    // name.
    ASSERT_TRUE(sessiontest::writeAll(legacy, "{ not json"));
    outcome = TimelineEditStore::loadTimelineEdits(dir.path(), 25);
    EXPECT_TRUE(outcome.edits.isEmpty());
    ASSERT_EQ(outcome.unreadableFiles.size(), 1);
    EXPECT_EQ(outcome.unreadableFiles.first().file, QStringLiteral("timeline_edits.json"));
}

TEST(TimelineEditStore, RepairOnLoadAndVerification)
{
    QTemporaryDir dir;
    // In C the zero-length block at 10–10 comes right before 10–12. Repair ends the first at 11
    // and starts the second at 11, and counts one block in one clip.
    TimelineEditsMap edits {{QStringLiteral("C"), clip({block(10, 10), block(10, 12), block(15, 20)})},
                            {QStringLiteral("D"), clip({block(1, 2)})}};
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(edits, dir.path()));
    LogCapture logs;
    const auto outcome = TimelineEditStore::loadTimelineEdits(dir.path(), 25);
    const auto& repaired = outcome.edits.value(QStringLiteral("C")).keywords;
    EXPECT_DOUBLE_EQ(repaired[0].endSeconds, 11.0);
    EXPECT_DOUBLE_EQ(repaired[1].startSeconds, 11.0);
    EXPECT_EQ(outcome.edits.value(QStringLiteral("C")).crewTalk, edits.value(QStringLiteral("C")).crewTalk);
    EXPECT_TRUE(logs.contains(QStringLiteral("#605: repaired 1 zero-length keyword block(s) across 1 clip(s)")));

    // verification reports a file that disappeared or does not decode
    logs.clear();
    // The folder holds 2 clips with 4 keywords (3 in C, 1 in D), since the repair on load was
    // never saved. Claiming 3 clips therefore logs a mismatch.
    TimelineEditStore::verifyTimelineEdits(3, 4, dir.path() + QStringLiteral("/timeline_edits"));
    EXPECT_TRUE(logs.contains(QStringLiteral("SAVE VERIFICATION MISMATCH: saved 3 clips/4 kw, verified 2 clips/4 kw")));
    logs.clear();
    // A folder that doesn't exist logs a failure instead of a mismatch.
    TimelineEditStore::verifyTimelineEdits(1, 1, dir.path() + QStringLiteral("/missing"));
    EXPECT_TRUE(logs.contains(QStringLiteral("SAVE VERIFICATION FAILED: cannot read timeline_edits directory")));
}

TEST(TimelineEditStore, MigrateCompletedClipGroups)
{
    LogCapture logs;
    // Entries made only of number characters ("3", "12" and the single character at 0x2163) are
    // dropped and counted as 3. The duplicate "A-12-3" collapses in the returned set, and the
    // empty string is kept.
    const QSet<QString> kept = TimelineEditStore::migrateCompletedClipGroups(
        {QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("A-12-3"), QString(), QString(QChar(0x2163)),
         QStringLiteral("A-12-3")});
    EXPECT_EQ(kept, QSet<QString>({QStringLiteral("A-12-3"), QString()}));
    EXPECT_TRUE(logs.contains(QStringLiteral("Discarding 3 legacy positional-keyed completedClipGroups entries")));
    // A mix of digits and a fraction character also counts as positional and is dropped.
    EXPECT_TRUE(TimelineEditStore::migrateCompletedClipGroups({QStringLiteral("12½")}).isEmpty());
}
