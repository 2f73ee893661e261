/*
 * Tests a generic persistent retry queue using a one-string operation type. Each enqueue writes
 * the entries to a JSON array file, and a later queue on the same file reloads them. Setting an
 * executor starts a drain task that runs the entries oldest first. A fake clock records the
 * backoff waits instead of sleeping, so retry timing is checked by value. spinUntil pumps the
 * event loop because the drain runs as coroutines on it. Further tests cover failures, giving up
 * into the dead letter list, unreadable stores, and enqueues during a running drain.
 */
#include "feedback/PersistentRetryQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace {

// A minimal operation: one string.
struct Note {
    // Serialised as the bare string. fromJson throws on any other JSON type, which is what makes a
    // stored entry with a numeric operation unreadable.
    QString text;
    QJsonValue toJson() const { return text; }
    static Note fromJson(const QJsonValue& value)
    {
        if (!value.isString())
            throw std::runtime_error("not a note");
        return Note { value.toString() };
    }
};

using Queue = PersistentRetryQueue<Note>;

// Records the waits instead of waiting.
struct Clock {
    QList<double> waits;
    // The returned function captures this, so a Clock must outlive every queue it is handed to.
    // Each test declares the clock before the queue, so the clock is destroyed after it.
    Queue::Sleep sleep()
    {
        return [this](double seconds) -> QCoro::Task<void> {
            waits.append(seconds);
            co_return;
        };
    }
};

// Spins the event loop until the predicate holds (at most two seconds).
template <typename Predicate>
bool spinUntil(Predicate predicate)
{
    // Gives up after 2000 ms of wall time, letting the event loop run up to 10 ms per pass. The
    // predicate is checked once more on return, so a change during the last pass still counts.
    QElapsedTimer timer;
    timer.start();
    while (!predicate() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return predicate();
}

// A file that cannot be opened gives an empty array. So does content that is not a JSON array,
// because QJsonDocument::array returns an empty one then.
QJsonArray fileArray(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

}

TEST(PersistentRetryQueueTest, EntriesWaitInTheFileUntilAnExecutorDrainsThemInOrder)
{
    QTemporaryDir dir;
    // The sub folder does not exist yet, so the first enqueue must create it before the two stored
    // entries can be read back.
    const QString path = dir.filePath(QStringLiteral("sub/queue.json"));
    Clock clock;
    QStringList executed;
    {
        // Arguments are the store path, the backoff table in seconds, the maximum attempts, and
        // the sleep used between retries.
        Queue queue(path, { 1 }, 3, clock.sleep());
        queue.enqueue(Note { QStringLiteral("a") });
        queue.enqueue(Note { QStringLiteral("b") }, QStringLiteral("key-b"));
        const QJsonArray stored = fileArray(path);
        ASSERT_EQ(stored.size(), 2);
        // Each stored entry holds its operation and an attempt count starting at 0. It carries a
        // dedup key only when one was given, and its id has 36 upper-case characters.
        const QJsonObject first = stored[0].toObject();
        EXPECT_EQ(first.value(QStringLiteral("operation")).toString(), "a");
        EXPECT_EQ(first.value(QStringLiteral("attempts")).toInt(-1), 0);
        EXPECT_FALSE(first.contains(QStringLiteral("dedupKey")));
        EXPECT_EQ(stored[1].toObject().value(QStringLiteral("dedupKey")).toString(), "key-b");
        const QString id = first.value(QStringLiteral("id")).toString();
        EXPECT_EQ(id, id.toUpper());
        EXPECT_EQ(id.size(), 36);
        // Without an executor nothing drains, so both entries stay in the file.
        EXPECT_FALSE(queue.hasDrainTask());
    }
    // A new queue on the same file picks the entries up; the executor drains them oldest first.
    Queue queue(path, { 1 }, 3, clock.sleep());
    ASSERT_EQ(queue.entries().size(), 2);
    // Setting the executor starts the drain. The loop below waits until the list is empty and the
    // drain task is gone.
    queue.setExecutor([&](Note note) -> QCoro::Task<void> {
        executed.append(note.text);
        co_return;
    });
    ASSERT_TRUE(spinUntil([&] { return queue.entries().isEmpty() && !queue.hasDrainTask(); }));
    EXPECT_EQ(executed, (QStringList { "a", "b" }));
    EXPECT_EQ(fileArray(path).size(), 0);
    EXPECT_TRUE(clock.waits.isEmpty());
}

// With the table {1, 5}, the first retry waits 1 s and every later one reuses the last entry, 5 s.
// So four failures give the waits 1, 5, 5, 5. The file read inside the executor shows that the
// attempt count is stored before each next try, 0 through 4.
TEST(PersistentRetryQueueTest, FailuresWaitByTheTableAndTheAttemptCountIsStored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.json"));
    Clock clock;
    int calls = 0;
    QList<qint64> storedAttempts;
    Queue queue(path, { 1, 5 }, 12, clock.sleep());
    queue.enqueue(Note { QStringLiteral("x") });
    queue.setExecutor([&](Note) -> QCoro::Task<void> {
        ++calls;
        const QJsonArray stored = fileArray(path);
        storedAttempts.append(stored.isEmpty() ? -1 : stored[0].toObject().value(QStringLiteral("attempts")).toInteger());
        if (calls <= 4)
            throw std::runtime_error("offline");
        co_return;
    });
    ASSERT_TRUE(spinUntil([&] { return queue.entries().isEmpty() && !queue.hasDrainTask(); }));
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(clock.waits, (QList<double> { 1, 5, 5, 5 }));
    EXPECT_EQ(storedAttempts, (QList<qint64> { 0, 1, 2, 3, 4 }));
    EXPECT_TRUE(queue.deadLetter().isEmpty());
}

// Row one: 3 attempts with the table {2} give 3 calls and 2 waits, with no wait after the last
// failure. A maximum of 0 is raised to 1 (one call, no wait). An empty table acts as {1}. A
// PermanentRetryFailure stops at once. In every row the failing entry ends in the dead letter list
// and the entry behind it is delivered.
TEST(PersistentRetryQueueTest, GivingUpFreesTheNextEntryAtOnce)
{
    struct Row {
        const char* name;
        QList<double> backoff;
        int maxAttempts;
        bool permanent;
        QList<double> expectedWaits;
        int expectedCallsOfFirst;
    };
    const Row rows[] = {
        { "max attempts reached", { 2 }, 3, false, { 2, 2 }, 3 },
        { "max 0 behaves as 1", { 2 }, 0, false, {}, 1 },
        { "empty table behaves as [1]", {}, 2, false, { 1 }, 2 },
        { "permanent failure", { 2 }, 12, true, {}, 1 },
    };
    for (const Row& row : rows) {
        Clock clock;
        int callsOfFirst = 0;
        QStringList delivered;
        // A nullopt path keeps the queue in memory only.
        Queue queue(std::nullopt, row.backoff, row.maxAttempts, clock.sleep());
        EXPECT_GE(queue.maxAttempts(), 1) << row.name;
        EXPECT_FALSE(queue.backoff().isEmpty()) << row.name;
        queue.enqueue(Note { QStringLiteral("bad") });
        queue.enqueue(Note { QStringLiteral("good") });
        queue.setExecutor([&](Note note) -> QCoro::Task<void> {
            if (note.text == QStringLiteral("bad")) {
                ++callsOfFirst;
                if (row.permanent)
                    throw PermanentRetryFailure("rejected");
                throw std::runtime_error("down");
            }
            delivered.append(note.text);
            co_return;
        });
        ASSERT_TRUE(spinUntil([&] { return queue.entries().isEmpty() && !queue.hasDrainTask(); })) << row.name;
        EXPECT_EQ(clock.waits, row.expectedWaits) << row.name;
        EXPECT_EQ(callsOfFirst, row.expectedCallsOfFirst) << row.name;
        EXPECT_EQ(delivered, QStringList { "good" }) << row.name;
        ASSERT_EQ(queue.deadLetter().size(), 1) << row.name;
        EXPECT_EQ(queue.deadLetter().first().operation.toString(), "bad") << row.name;
    }
}

// These are four stores the loader cannot use: text that is not JSON, an object instead of an
// array, an entry without operation and attempts, and one whose operation is a number, which
// Note::fromJson refuses. Each yields an empty queue, and the first enqueue writes a one-entry
// file over it.
TEST(PersistentRetryQueueTest, UnreadableStoreStartsEmptyAndIsOverwrittenByTheFirstEnqueue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.json"));
    const QByteArray contents[] = { "not json", "{\"a\":1}", "[{\"id\":\"x\"}]",
                                    "[{\"id\":\"6F1B0C7E-6C1A-4E55-9D1F-9B1B2B3C4D5E\",\"operation\":7,\"attempts\":0}]" };
    for (const QByteArray& content : contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        Queue queue(path, { 1 }, 3);
        EXPECT_TRUE(queue.entries().isEmpty()) << content.constData();
        queue.enqueue(Note { QStringLiteral("n") });
        EXPECT_EQ(fileArray(path).size(), 1) << content.constData();
    }
}

// The executor holds the first entry by polling release every 5 ms on real timers, so the later
// enqueues arrive while that drain is running. They run behind it in the same drain. Once that
// drain has ended, a fresh enqueue starts another.
TEST(PersistentRetryQueueTest, EnqueuesDuringAnExecutionJoinBehindItWithOneDrain)
{
    Clock clock;
    QStringList executed;
    Queue queue(std::nullopt, { 1 }, 3, clock.sleep());
    bool release = false;
    queue.enqueue(Note { QStringLiteral("first") });
    queue.setExecutor([&](Note note) -> QCoro::Task<void> {
        executed.append(note.text);
        if (note.text == QStringLiteral("first")) {
            // release is set by the test body and read here between sleeps, and both run on the
            // same thread's event loop.
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
    });
    ASSERT_TRUE(queue.hasDrainTask());
    queue.enqueue(Note { QStringLiteral("second") });
    queue.enqueue(Note { QStringLiteral("third") });
    EXPECT_TRUE(queue.isDraining());
    release = true;
    ASSERT_TRUE(spinUntil([&] { return queue.entries().isEmpty() && !queue.hasDrainTask(); }));
    EXPECT_EQ(executed, (QStringList { "first", "second", "third" }));
    // After the loop ended, a new enqueue starts a new drain: no wake-up is lost.
    queue.enqueue(Note { QStringLiteral("fourth") });
    ASSERT_TRUE(spinUntil([&] { return queue.entries().isEmpty(); }));
    EXPECT_EQ(executed.last(), "fourth");
}
