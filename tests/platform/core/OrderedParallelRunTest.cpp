/*
 * Tests two things. The first is orderedParallelRun, which runs a work function for each index
 * from 0 to count-1 on up to the given number of jobs, passes each result to an apply function on
 * the calling thread in index order, and returns how many results were applied. The tests check
 * that order and thread, that pieces really run side by side, that a cancel flag stops the run
 * between pieces, that an exception from a piece ends the call, and that nested runs finish. The
 * second is ThreadLogCapture, which holds back its thread's log lines until they are replayed.
 */
#include "core/OrderedParallelRun.h"
#include "core/ThreadLogCapture.h"

#include "LogCapture.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// Work whose length varies from piece to piece, so later pieces often finish first.
int busyWork(int index)
{
    // Unsigned: the sum wraps by design, where a signed sum would overflow.
    volatile unsigned sink = 0;
    // The loop runs (index % 5) * 20000 times, so index 4 loops 80000 times and index 5 not at
    // all. Piece 5 can therefore finish before piece 4, which tests that the apply order does not
    // follow the finish order.
    for (int k = 0; k < (index % 5) * 20000; ++k)
        sink = sink + static_cast<unsigned>(k);
    // The square lets each apply call check that the result it gets belongs to its own index.
    return index * index;
}

}

TEST(OrderedParallelRunTest, AppliesEveryResultInOrderOnTheCallingThreadWhateverTheJobCount)
{
    // A job count of 0 is expected to behave like any other count and still apply all 40 pieces in
    // order.
    for (const int jobs : { 1, 2, 8, 0 }) {
        SCOPED_TRACE(jobs);
        std::vector<int> order;
        const QThread* caller = QThread::currentThread();
        bool onCaller = true;
        const int applied = orderedParallelRun(
            40, jobs, nullptr, [](int i) { return busyWork(i); },
            [&](int i, int&& result) {
                EXPECT_EQ(result, i * i);
                // The flag latches false once any apply call runs off the caller's thread, so a
                // single check at the end covers all 40 calls.
                onCaller = onCaller && QThread::currentThread() == caller;
                order.push_back(i);
            });
        EXPECT_EQ(applied, 40);
        // ASSERT stops the test here, so the loop below never reads past the end of a short
        // vector.
        ASSERT_EQ(order.size(), 40u);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(order[size_t(i)], i);
        EXPECT_TRUE(onCaller);
    }
    // With zero pieces the apply function must never run, since FAIL inside it would fail the
    // test, and the call returns 0.
    EXPECT_EQ(orderedParallelRun(0, 4, nullptr, [](int i) { return i; }, [](int, int&&) { FAIL(); }), 0);
}

TEST(OrderedParallelRunTest, SeveralJobsWorkSideBySideAndOneJobStaysOnTheCallingThread)
{
    // With fewer than two pool threads, the two waiting pieces below could not both start, and the
    // test would only time out.
    if (OrderedParallelRun::pool().maxThreadCount() < 2)
        GTEST_SKIP() << "one core: nothing runs side by side";
    // Two pieces that each wait until the other has started can only finish side by side.
    std::atomic<int> started { 0 };
    bool metTheOther = true;
    const int applied = orderedParallelRun(
        2, 2, nullptr,
        [&](int) {
            ++started;
            // The 30-second deadline stops the test hanging if the pieces run one after another.
            // In that case started stays at 1 and the piece returns false.
            const QDeadlineTimer deadline(30000);
            while (started.load() < 2 && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            // This reads whether the other piece had started by the time the wait ended, so true
            // from both pieces proves they overlapped.
            return started.load() == 2;
        },
        [&](int, bool&& met) { metTheOther = metTheOther && met; });
    EXPECT_EQ(applied, 2);
    EXPECT_TRUE(metTheOther);

    // With one job, each piece returns the thread it ran on, and all of them must equal the
    // caller's thread.
    const QThread* caller = QThread::currentThread();
    orderedParallelRun(
        3, 1, nullptr, [](int) { return QThread::currentThread(); },
        [&](int, QThread*&& worker) { EXPECT_EQ(worker, caller); });
}

TEST(OrderedParallelRunTest, CancelStopsBetweenPiecesAndNothingIsAppliedAfterIt)
{
    // One job: the pieces after the one that cancels never start.
    {
        std::atomic<bool> cancel { false };
        std::vector<int> worked;
        std::vector<int> applied;
        // With one job the pieces run in turn, so the flag is seen before piece 4 would start.
        const int count = orderedParallelRun(
            10, 1, &cancel,
            [&](int i) {
                worked.push_back(i);
                if (i == 3)
                    cancel = true;
                return i;
            },
            [&](int i, int&&) { applied.push_back(i); });
        EXPECT_EQ(worked, (std::vector<int> { 0, 1, 2, 3 }));
        // Piece 3 ran, but its result is not applied because the flag was already up when it
        // finished, so only 0 to 2 count.
        EXPECT_EQ(applied, (std::vector<int> { 0, 1, 2 }));
        EXPECT_EQ(count, 3);
    }
    // Several jobs: no piece starts once the flag is seen, and what was applied is a prefix.
    {
        std::atomic<bool> cancel { false };
        std::atomic<int> startedAfterCancel { 0 };
        std::vector<int> applied;
        const int count = orderedParallelRun(
            200, 4, &cancel,
            [&](int i) {
                // This counts pieces that found the flag already set when they started.
                if (cancel.load())
                    ++startedAfterCancel;
                if (i == 5)
                    cancel = true;
                return busyWork(i);
            },
            [&](int i, int&&) { applied.push_back(i); });
        // With 200 pieces and the flag raised by piece 5, the run must stop well short of applying
        // all of them.
        EXPECT_LT(count, 200);
        EXPECT_EQ(count, int(applied.size()));
        // applied[k] == k for every k shows that the applied pieces form the gap-free prefix
        // 0..count-1.
        for (size_t k = 0; k < applied.size(); ++k)
            EXPECT_EQ(applied[k], int(k));
        // Only pieces already claimed when the flag went up may have run after it.
        EXPECT_LE(startedAfterCancel.load(), 4);
    }
    // Cancelled before the start: nothing runs.
    std::atomic<bool> cancelled { true };
    // The flag is set before the call, so neither function may run. ADD_FAILURE is used here
    // because FAIL would return void from a lambda that must return int.
    EXPECT_EQ(orderedParallelRun(
                  5, 4, &cancelled, [](int) { ADD_FAILURE(); return 0; }, [](int, int&&) { ADD_FAILURE(); }),
              0);
}

TEST(OrderedParallelRunTest, AnErrorOfAPieceLeavesTheCallAfterTheEarlierPiecesWereApplied)
{
    // The test runs with one job and with four, so the rule holds whether pieces run in turn or
    // side by side.
    for (const int jobs : { 1, 4 }) {
        SCOPED_TRACE(jobs);
        std::vector<int> applied;
        // The runtime_error thrown by piece 4 comes out of orderedParallelRun itself.
        EXPECT_THROW(orderedParallelRun(
                         12, jobs, nullptr,
                         [](int i) {
                             if (i == 4)
                                 throw std::runtime_error("piece 4 failed");
                             return i;
                         },
                         [&](int i, int&&) { applied.push_back(i); }),
                     std::runtime_error);
        // Only the pieces before the failing one are applied, even with four jobs where later
        // pieces may already have finished.
        EXPECT_EQ(applied, (std::vector<int> { 0, 1, 2, 3 }));
    }
}

TEST(OrderedParallelRunTest, WorkThatRunsAnotherOrderedRunDoesNotWaitForItsOwnPool)
{
    // There are two more outer pieces than pool threads, and each runs an inner run with 4 jobs.
    // Every pool thread can be busy with an outer piece, so the inner runs only finish if they
    // make progress without a free pool thread.
    const int jobs = OrderedParallelRun::pool().maxThreadCount() + 2;
    std::atomic<int> inner { 0 };
    const int applied = orderedParallelRun(
        jobs, jobs, nullptr,
        [&](int) {
            return orderedParallelRun(
                3, 4, nullptr, [](int i) { return i; }, [&](int, int&&) { ++inner; });
        },
        [](int, int&& count) { EXPECT_EQ(count, 3); });
    EXPECT_EQ(applied, jobs);
    // Each of the jobs outer pieces applies its inner run's 3 results, so the total is jobs * 3.
    EXPECT_EQ(inner.load(), jobs * 3);
}

TEST(ThreadLogCaptureTest, HoldsBackTheLinesOfItsThreadUntilTheyAreReplayed)
{
    ::LogCapture written;
    QList<ThreadLogCapture::Line> held;
    {
        ThreadLogCapture capture;
        klogLine(QStringLiteral("[Test] first"));
        {
            // While the inner capture exists it takes this thread's lines, so the outer capture
            // never sees "[Test] inner".
            ThreadLogCapture inner;
            klogLine(QStringLiteral("[Test] inner"), LogLevel::Warning);
            // takeLines returns each line with its level, here Warning.
            EXPECT_EQ(inner.takeLines(), (QList<ThreadLogCapture::Line> { { QStringLiteral("[Test] inner"), LogLevel::Warning } }));
        }
        klogLine(QStringLiteral("[Test] second"));
        held = capture.takeLines();
        // takeLines empties the held list, so a second call returns nothing.
        EXPECT_TRUE(capture.takeLines().isEmpty());
    }
    // Destroying the captures does not write their lines. Nothing appears until replay is called.
    EXPECT_FALSE(written.contains(QStringLiteral("[Test]")));
    ASSERT_EQ(held.size(), 2);
    ThreadLogCapture::replay(held);
    // Once no capture is alive, a new line goes straight out after the replayed ones.
    klogLine(QStringLiteral("[Test] after"));
    EXPECT_EQ(written.lines().filter(QStringLiteral("[Test]")),
              (QStringList { QStringLiteral("[Test] first"), QStringLiteral("[Test] second"), QStringLiteral("[Test] after") }));
}
