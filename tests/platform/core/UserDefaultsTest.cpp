/*
 * Tests UserDefaults, a key-value store kept in a JSON file at a given path. Getters return a
 * value only when the stored JSON type matches, and otherwise return the supplied default. Values
 * survive a new instance, the changed signal fires only when the stored value really changes, and
 * a file that fails to parse is copied aside before it is overwritten. The shared store's file
 * follows the KESTRUNE_HOME environment variable.
 */
#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory. The config subdirectory in the path is not
    // created here.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("config/Kestrune Pro.json"));
    }
    QByteArray fileBytes() const
    {
        QFile file(path);
        // A missing file yields empty bytes, which then fail the decode check in the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(UserDefaultsTest, AValueOfAnotherTypeReadsAsTheDefault)
{
    UserDefaults defaults(path);
    defaults.set(QStringLiteral("flag"), true);
    defaults.set(QStringLiteral("count"), 5);
    // The explicit int64_t picks the 64-bit setter.
    defaults.set(QStringLiteral("offset"), int64_t(-3));
    defaults.set(QStringLiteral("ratio"), 0.25);
    defaults.set(QStringLiteral("whole"), 4.0);
    defaults.set(QStringLiteral("name"), "abc");
    defaults.set(QStringLiteral("list"), QStringList { QStringLiteral("a"), QStringLiteral("b") });
    defaults.set(QStringLiteral("mixed"), QJsonArray { QStringLiteral("a"), 1 });
    defaults.set(QStringLiteral("dict"), QJsonObject { { QStringLiteral("k"), 1 } });

    // Each getter on its own type.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), 5);
    EXPECT_EQ(defaults.integer(QStringLiteral("offset")), -3);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(defaults.string(QStringLiteral("name")), QStringLiteral("abc"));
    EXPECT_EQ(defaults.stringArray(QStringLiteral("list")), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(defaults.array(QStringLiteral("mixed")).size(), 2);
    EXPECT_EQ(defaults.dictionary(QStringLiteral("dict")).value(QStringLiteral("k")).toInt(), 1);

    // An integer reads as a double; an integral number counts as an integer.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("count")), 5.0);
    EXPECT_EQ(defaults.integer(QStringLiteral("whole"), -1), 4);

    // Every other mismatch gives the default.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("count"), false));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("name"), true));
    // 0.25 has a fraction, so the integer getter returns the default -1.
    EXPECT_EQ(defaults.integer(QStringLiteral("ratio"), -1), -1);
    EXPECT_EQ(defaults.integer(QStringLiteral("flag"), -1), -1);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("flag"), -1.5), -1.5);
    EXPECT_EQ(defaults.string(QStringLiteral("count"), QStringLiteral("d")), QStringLiteral("d"));
    // The array holds a number, so it is not a string array and the default is returned.
    EXPECT_EQ(defaults.stringArray(QStringLiteral("mixed"), { QStringLiteral("d") }), QStringList { QStringLiteral("d") });
    EXPECT_TRUE(defaults.array(QStringLiteral("dict")).isEmpty());
    EXPECT_TRUE(defaults.dictionary(QStringLiteral("list")).isEmpty());
    EXPECT_EQ(defaults.integer(QStringLiteral("missing"), 9), 9);
    // The optional getter reports a mismatch as no value rather than as false.
    EXPECT_FALSE(defaults.optionalBool(QStringLiteral("count")).has_value());
    EXPECT_FALSE(defaults.contains(QStringLiteral("missing")));
}

TEST_F(UserDefaultsTest, ValuesPersistInAJsonFile)
{
    // 2^53 + 1 = 9007199254740993 cannot be held in a double, so reading it back equal shows the
    // integer did not pass through a double.
    const qint64 big = (qint64(1) << 53) + 1; // not exactly representable as a double
    {
        UserDefaults defaults(path);
        defaults.set(QStringLiteral("big"), big);
        defaults.set(QStringLiteral("text"), QStringLiteral("Grüße"));
        defaults.set(QStringLiteral("gone"), 1);
        defaults.remove(QStringLiteral("gone"));
    }
    const auto stored = JsonEncoding::decodeObject(fileBytes());
    ASSERT_TRUE(stored.has_value());
    // QJsonObject keeps its keys sorted, and "gone" is absent because it was removed before the
    // instance was destroyed.
    EXPECT_EQ(stored->keys(), (QStringList { QStringLiteral("big"), QStringLiteral("text") }));

    UserDefaults reread(path);
    EXPECT_EQ(reread.integer(QStringLiteral("big")), big);
    EXPECT_EQ(reread.string(QStringLiteral("text")), QStringLiteral("Grüße"));
    EXPECT_FALSE(reread.contains(QStringLiteral("gone")));
}

TEST_F(UserDefaultsTest, ChangedIsEmittedOnlyForRealChanges)
{
    UserDefaults defaults(path);
    QStringList keys;
    QObject::connect(&defaults, &UserDefaults::changed, [&keys](const QString& key) { keys << key; });
    // Of the six calls, only the first set, the change to 2 and the first remove alter the store,
    // giving three "a" entries.
    defaults.set(QStringLiteral("a"), 1);
    defaults.set(QStringLiteral("a"), 1);      // same value
    defaults.set(QStringLiteral("a"), 2);
    defaults.remove(QStringLiteral("a"));
    defaults.remove(QStringLiteral("a"));      // already absent
    // A null value acts as a remove, and "b" was never set, so nothing is emitted.
    defaults.set(QStringLiteral("b"), QJsonValue()); // null removes; nothing to remove
    EXPECT_EQ(keys, (QStringList { QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a") }));
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideNotLost)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains(QStringLiteral("x")));
    // A failed parse leaves the store empty and records an error message.
    EXPECT_FALSE(defaults.lastError().isEmpty());
    defaults.set(QStringLiteral("x"), true);
    const QStringList copies = QDir(QFileInfo(path).absolutePath())
                                   .entryList({ QStringLiteral("Kestrune Pro.json.unreadable-*") }, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QFileInfo(path).absolutePath() + QLatin1Char('/') + copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("{ not json"));
    // A new instance reads the rewritten file, which now parses.
    EXPECT_TRUE(UserDefaults(path).boolValue(QStringLiteral("x")));
}

TEST_F(UserDefaultsTest, SharedStoreFollowsKestruneHome)
{
    // The old value is saved so the variable can be restored at the end.
    const QByteArray previous = qgetenv("KESTRUNE_HOME");
    qputenv("KESTRUNE_HOME", dir.filePath(QStringLiteral("home1")).toUtf8());
    UserDefaults::shared().set(QStringLiteral("probe"), QStringLiteral("one"));
    EXPECT_EQ(UserDefaults::shared().filePath(), dir.filePath(QStringLiteral("home1/config/Kestrune Pro.json")));
    // AppPaths::settingsFile follows the same variable, and the file exists once a value has been
    // set.
    EXPECT_TRUE(QFile::exists(AppPaths::settingsFile()));

    qputenv("KESTRUNE_HOME", dir.filePath(QStringLiteral("home2")).toUtf8());
    // Under a different home, shared() reads that home's file, where "probe" was never written.
    EXPECT_FALSE(UserDefaults::shared().contains(QStringLiteral("probe")));

    qputenv("KESTRUNE_HOME", dir.filePath(QStringLiteral("home1")).toUtf8());
    UserDefaults::shared().reload();
    EXPECT_EQ(UserDefaults::shared().string(QStringLiteral("probe")), QStringLiteral("one"));
    // The variable is restored and the store reloaded, so later tests see the original store.
    qputenv("KESTRUNE_HOME", previous);
    UserDefaults::shared().reload();
}
}
