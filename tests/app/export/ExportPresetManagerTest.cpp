// The export presets store: its file, replacing and appending, deleting, and files with damaged
// entries (the rest loads, the file is copied aside before it is first overwritten).
#include "export/ExportPresetManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a preset with a fresh random id, the first flag on and the second off, equal start and
// end handles, and the given reject option; passing std::nullopt makes a preset without that
// option.
ExportPreset preset(const QString& name, std::optional<bool> reject = true, qint64 handles = 12)
{
    return ExportPreset { QUuid::createUuid(), name, true, false, handles, handles, reject };
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
// void. A file that is not valid JSON or holds no array yields an empty array.
QJsonArray readArray(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).array();
}

// ASSERT works here because the helper returns void. A failed open returns from this helper only;
// the calling test goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}   // namespace

TEST(ExportPresetManagerTest, SavesReplaceInPlaceOrAppendAndEveryChangeRewritesTheFile)
{
    QTemporaryDir dir;
    // The parent folder does not exist yet, so the first save has to create it.
    const QString path = dir.filePath("Kestrune Pro/export-presets.json");
    ExportPresetManager store(path);
    EXPECT_TRUE(store.presets().isEmpty());
    EXPECT_FALSE(QFile::exists(path));   // nothing written before the first change

    ExportPreset first = preset(QStringLiteral("Dailies"));
    // Presets are matched by id, not by name: both presets named Dailies stay. Re-saving first
    // with 48 handle frames replaces it at index 0 instead of appending it.
    const ExportPreset second = preset(QStringLiteral("Dailies"), std::nullopt, 24);   // same name: both kept
    const ExportPreset third = preset(QStringLiteral("Cut"), false);
    store.save(first);
    store.save(second);
    store.save(third);
    first.handleStartFrames = 48;
    store.save(first);   // same id: replaced at its position
    ASSERT_EQ(store.presets().size(), 3);
    EXPECT_EQ(store.presets().at(0), first);
    EXPECT_EQ(store.presets().at(1), second);

    const QJsonArray stored = readArray(path);
    ASSERT_EQ(stored.size(), 3);
    const QJsonObject one = stored.at(0).toObject();
    // Ids are stored without braces and in upper case.
    EXPECT_EQ(one.value("id").toString(), first.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(one.value("handleStartFrames").toInteger(), 48);
    EXPECT_TRUE(one.value("markRejectedOutsideActionCut").toBool());
    EXPECT_FALSE(stored.at(1).toObject().contains("markRejectedOutsideActionCut"));   // absent stays absent

    // A new store reads the same list back.
    ExportPresetManager reread(path);
    EXPECT_EQ(reread.presets(), store.presets());

    // A default preset given only a new id matches nothing; the list stays at three entries.
    ExportPreset unknown;
    unknown.id = QUuid::createUuid();
    store.remove(unknown);   // an unknown id: still written
    EXPECT_EQ(store.presets().size(), 3);
    store.remove(second);
    store.remove(first);
    store.remove(third);
    EXPECT_TRUE(store.presets().isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After the last removal the file holds a compact empty array of exactly two bytes.
    EXPECT_EQ(file.readAll(), "[]");
}

TEST(ExportPresetManagerTest, PresetsWithoutTheRejectOptionLoadAndStayWithoutIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export-presets.json");
    // A stored entry without markRejectedOutsideActionCut loads as std::nullopt, and saving it
    // back keeps the key absent.
    write(path, R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"Old","includeZusatztitel":false,)"
                R"("includeActionCut":true,"handleStartFrames":6,"handleEndFrames":0}])");
    ExportPresetManager store(path);
    ASSERT_EQ(store.presets().size(), 1);
    EXPECT_EQ(store.presets().first().markRejectedOutsideActionCut, std::nullopt);
    EXPECT_EQ(store.presets().first().handleStartFrames, 6);
    store.save(store.presets().first());
    EXPECT_FALSE(readArray(path).at(0).toObject().contains("markRejectedOutsideActionCut"));
    EXPECT_TRUE(store.setAsideCopy().isEmpty());   // a sound file is not copied aside
}

TEST(ExportPresetManagerTest, DamagedFilesLoadWhatTheyCanAndAreCopiedAsideBeforeTheFirstWrite)
{
    const QByteArray good = R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"Good","includeZusatztitel":true,)"
                            R"("includeActionCut":true,"handleStartFrames":0,"handleEndFrames":0})";
    // In the first row the two good entries share one id and both load, so loading does not merge
    // duplicates, while the entry without an id is dropped. In the second row a string where a
    // bool belongs drops only that entry.
    const struct {
        const char* name;
        QByteArray bytes;
        int loaded;
    } rows[] = {
        { "bad entry in the middle", "[" + good + R"(,{"name":"no id"},)" + good + "]", 2 },
        { "mistyped value", R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"x","includeZusatztitel":"yes",)"
                            R"("includeActionCut":true,"handleStartFrames":0,"handleEndFrames":0},)" + good + "]", 1 },
        { "not JSON", "{{{", 0 },
        { "not an array", R"({"name":"x"})", 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("export-presets.json");
        write(path, row.bytes);
        ExportPresetManager store(path);
        EXPECT_EQ(store.presets().size(), row.loaded);
        store.save(preset(QStringLiteral("New")));
        // The first save after a damaged load copies the original bytes aside; the rewritten file
        // holds what loaded plus the new preset.
        ASSERT_FALSE(store.setAsideCopy().isEmpty());
        QFile copy(store.setAsideCopy());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), row.bytes);   // the damaged file as it was
        EXPECT_EQ(readArray(path).size(), row.loaded + 1);
        // Only the first write copies it aside.
        store.save(preset(QStringLiteral("Another")));
        // The second save finds the copy already made, so exactly one file matches the set-aside
        // pattern.
        EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("export-presets.unreadable-*") }).size(), 1);
    }
}
