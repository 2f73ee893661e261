/*
 * Checks the JSON helpers: encoding gives the same pretty-printed bytes for equal objects, with
 * keys in sorted order and arrays in data order. Decoding accepts top-level scalars and reports
 * failures through an optional error string. Dates are written as UTC ISO 8601 without
 * milliseconds and read with fractional seconds or offsets. UUIDs are written upper-case and read
 * in either case or with braces. An atomic file write creates missing folders and leaves the old
 * file intact when it fails.
 */
#include "core/JsonEncoding.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TEST(JsonEncodingTest, EqualDataGivesByteEqualSortedOutput)
{
    QJsonObject first;
    first.insert(QStringLiteral("zeta"), 1);
    // The nested object gets its keys in the opposite order from the one at 694, so byte equality
    // proves nested keys are ordered too.
    first.insert(QStringLiteral("alpha"), QJsonObject { { QStringLiteral("y"), true }, { QStringLiteral("b"), QStringLiteral("x") } });
    first.insert(QStringLiteral("mid"), QJsonArray { 3, 2, 1 });
    QJsonObject second;
    second.insert(QStringLiteral("mid"), QJsonArray { 3, 2, 1 });
    second.insert(QStringLiteral("alpha"), QJsonObject { { QStringLiteral("b"), QStringLiteral("x") }, { QStringLiteral("y"), true } });
    second.insert(QStringLiteral("zeta"), 1);

    const QByteArray bytes = JsonEncoding::encode(first);
    EXPECT_EQ(bytes, JsonEncoding::encode(second));
    EXPECT_LT(bytes.indexOf("\"alpha\""), bytes.indexOf("\"mid\""));
    EXPECT_LT(bytes.indexOf("\"mid\""), bytes.indexOf("\"zeta\""));
    EXPECT_LT(bytes.indexOf("\"b\""), bytes.indexOf("\"y\""));
    EXPECT_TRUE(bytes.contains('\n')); // pretty-printed
    // Array order is data, not sorted.
    EXPECT_LT(bytes.indexOf('3'), bytes.indexOf('1'));
}

TEST(JsonEncodingTest, ScalarsAndDecodeErrors)
{
    EXPECT_EQ(JsonEncoding::encode(QJsonValue(QStringLiteral("a\"b"))), QByteArray("\"a\\\"b\""));
    EXPECT_EQ(JsonEncoding::encode(QJsonValue(5)), QByteArray("5"));
    // A bare number is a valid document here; decode returns an optional, dereferenced directly.
    EXPECT_EQ(JsonEncoding::decode("5")->toInt(), 5);
    EXPECT_EQ(JsonEncoding::decode("\"x\"")->toString(), QStringLiteral("x"));

    QString error;
    EXPECT_FALSE(JsonEncoding::decode("{\"a\": ", &error).has_value());
    // Only the prefix is fixed; the rest of the message carries the parse offset.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid JSON at offset"))) << error.toStdString();
    EXPECT_FALSE(JsonEncoding::decodeObject("[1]", &error).has_value());
    // Valid JSON that is not an object fails with this exact message, overwriting the earlier
    // error.
    EXPECT_EQ(error, QStringLiteral("Expected a JSON object"));
    EXPECT_TRUE(JsonEncoding::decodeObject("{\"a\": 1}").has_value());
}

TEST(JsonEncodingTest, DatesAreIso8601InUtc)
{
    // QTimeZone(3600) is a fixed UTC+1 offset, so 21:17:28.450 becomes 20:17:28Z, with the 450 ms
    // dropped on output.
    const QDateTime local(QDate(2026, 12, 16), QTime(21, 17, 28, 450), QTimeZone(3600));
    EXPECT_EQ(JsonEncoding::dateToString(local), QStringLiteral("2026-12-16T20:17:28Z"));

    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        { "2026-12-16T20:17:28Z", QDateTime(QDate(2026, 12, 16), QTime(20, 17, 28), Qt::UTC) },
        { "2026-12-16T20:17:28.250Z", QDateTime(QDate(2026, 12, 16), QTime(20, 17, 28, 250), Qt::UTC) },
        { "2026-12-16T21:17:28+01:00", QDateTime(QDate(2026, 12, 16), QTime(20, 17, 28), Qt::UTC) },
    };
    for (const auto& c : cases) {
        const auto date = JsonEncoding::dateFromString(QString::fromLatin1(c.text));
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(*date, c.expected) << c.text;
    }
    EXPECT_FALSE(JsonEncoding::dateFromString(QStringLiteral("yesterday")).has_value());
    // An empty string fails like any text that is not a date.
    EXPECT_FALSE(JsonEncoding::dateFromString(QString()).has_value());
}

TEST(JsonEncodingTest, UuidsAreUpperCaseAndReadInEitherCase)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(JsonEncoding::uuidToString(uuid), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(JsonEncoding::uuidFromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")), uuid);
    EXPECT_EQ(JsonEncoding::uuidFromString(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}")), uuid);
    // The all-zero UUID decodes to a null QUuid rather than to no value.
    EXPECT_EQ(JsonEncoding::uuidFromString(QStringLiteral("00000000-0000-0000-0000-000000000000")), QUuid());
    EXPECT_FALSE(JsonEncoding::uuidFromString(QStringLiteral("not-a-uuid")).has_value());
    EXPECT_FALSE(JsonEncoding::uuidFromString(QString()).has_value());
}

TEST(JsonEncodingTest, AtomicWriteCreatesFoldersAndKeepsOldFileOnFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither a nor b exists yet, so the first write must create both folders.
    const QString path = dir.filePath(QStringLiteral("a/b/file.json"));
    QString error;
    ASSERT_TRUE(JsonEncoding::writeFileAtomically(path, "first", &error)) << error.toStdString();
    ASSERT_TRUE(JsonEncoding::writeFileAtomically(path, "second", &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    file.close();

    // A folder that cannot be created (a file is in the way) fails with a reason.
    EXPECT_FALSE(JsonEncoding::writeFileAtomically(path + QStringLiteral("/inner.json"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
}
}
