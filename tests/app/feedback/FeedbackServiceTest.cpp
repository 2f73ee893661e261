// The feedback record, its upload against a loopback server, the retry queue that carries it,
// and "--send-test-feedback" through the program itself.
#include "feedback/FeedbackRetryQueue.h"
#include "feedback/FeedbackService.h"

#include "ScopedEnv.h"
#include "app/llm/FakeOllamaServer.h"
#include "core/TaskWaiter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Payload = FeedbackService::Payload;

Payload samplePayload()
{
    // Only the required fields are set and the optional ones stay absent. The retry tests treat
    // the text "Hallo" as the record that always fails.
    Payload payload;
    payload.text = QStringLiteral("Hallo");
    payload.userName = QStringLiteral("editor");
    payload.appVersion = QStringLiteral("0.1 (0)");
    payload.osVersion = QStringLiteral("Debian 12");
    payload.appModule = QStringLiteral("Kestrune Pro");
    payload.diagnose = QStringLiteral("=== Kestrune Pro Diagnose ===");
    return payload;
}

// Pumps the event loop in 10 ms slices until the predicate holds or the time runs out. It returns
// a final evaluation, so success reached on the last slice still counts.
template <typename Predicate>
bool spinUntil(Predicate predicate, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return predicate();
}

FeedbackError sendExpectingError(const Payload& payload)
{
    try {
        // The wait blocks until the send task ends and rethrows its error here. Exceptions of
        // other types are not caught and fail the test.
        TaskWaiter::wait(FeedbackService::shared().send(payload));
    } catch (const FeedbackError& error) {
        return error;
    }
    // A send that succeeds is recorded as a failure. A placeholder error is returned so the
    // caller's checks can still run.
    ADD_FAILURE() << "send did not fail";
    return FeedbackError::invalidResponse();
}

QByteArray boundaryOf(const QByteArray& head)
{
    // The 9 skipped characters are the length of "boundary=". The value runs up to the next
    // carriage return; for "boundary=--X\r\n" it is "--X".
    const qsizetype at = head.indexOf("boundary=");
    return at < 0 ? QByteArray() : head.mid(at + 9, head.indexOf('\r', at) - at - 9).trimmed();
}

}

TEST(FeedbackServiceTest, StoredFormRoundTripsAndLeavesAbsentFieldsOut)
{
    Payload payload = samplePayload();
    const QJsonObject bare = payload.toJson().toObject();
    // QJsonObject keys come back sorted, and only the six required fields appear while the
    // optional ones are unset.
    EXPECT_EQ(bare.keys(), (QStringList { "appModule", "appVersion", "diagnose", "osVersion", "text", "userName" }));
    payload.screenshotPNG = QByteArray("\x89PNG", 4);
    payload.submitterEmail = QStringLiteral("a@b.c");
    payload.files = QList<FeedbackService::FileAttachment> { { QStringLiteral("log.txt"), QByteArray("line") } };
    const QJsonObject full = payload.toJson().toObject();
    // The screenshot is stored as base64 text, so the record survives a round trip through JSON.
    EXPECT_EQ(full.value(QStringLiteral("screenshotPNG")).toString(), QString::fromLatin1(QByteArray("\x89PNG", 4).toBase64()));
    EXPECT_EQ(Payload::fromJson(full), payload);
    QJsonObject missing = bare;
    missing.remove(QStringLiteral("diagnose"));
    // A record missing a required field is rejected on decoding, not filled with a default.
    EXPECT_THROW(Payload::fromJson(missing), std::runtime_error);
}

TEST(FeedbackServiceTest, DiagnosticsTextHasFourLinesOrTheContextAfterAnEmptyLine)
{
    // With an empty context the text has exactly four lines and no trailing newline.
    const QStringList plain = FeedbackService::sammeleDiagnose(QString()).split(QLatin1Char('\n'));
    ASSERT_EQ(plain.size(), 4);
    EXPECT_EQ(plain[0], "=== Kestrune Pro Diagnose ===");
    EXPECT_TRUE(plain[1].startsWith("Datum: "));
    EXPECT_EQ(plain[2], "App-Version: " + FeedbackService::appVersion());
    EXPECT_EQ(plain[3], "OS: " + FeedbackService::osVersion());
    const QStringList withContext = FeedbackService::sammeleDiagnose(QStringLiteral("a\nb")).split(QLatin1Char('\n'));
    // For two context lines: four header lines, an empty separator, then the two lines, so seven
    // in all.
    ASSERT_EQ(withContext.size(), 7);
    EXPECT_EQ(withContext[4], "");
    EXPECT_EQ(withContext[6], "b");
    EXPECT_TRUE(FeedbackService::appVersion().endsWith(" (0)"));
}

TEST(FeedbackServiceTest, PlainRecordsGoAsJsonAndRecordsWithFilesAsMultipart)
{
    FakeOllamaServer server;
    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::json({ { "id", "k3" } }, 201); };
    // The configured address ends with a slash, yet the request path on 581 has no doubled slash.
    ScopedEnv url("KESTRUNE_FEEDBACK_URL", server.baseUrl().toUtf8() + "/");

    Payload payload = samplePayload();
    // An empty file list still counts as no attachments, so the request goes out as JSON.
    payload.files = QList<FeedbackService::FileAttachment> {};  // empty list: still JSON
    EXPECT_EQ(TaskWaiter::wait(FeedbackService::shared().send(payload)), "k3");
    ASSERT_EQ(server.requests.size(), 1);
    const FakeOllamaServer::Request& json = server.requests[0];
    EXPECT_EQ(json.method, "POST");
    EXPECT_EQ(json.path, "/api/collections/feedback/records");
    EXPECT_TRUE(json.head.toLower().contains("content-type: application/json"));
    const QJsonObject body = json.json();
    // Seven keys: the six required fields under snake_case names, plus submitter_email sent as an
    // empty string when unset.
    EXPECT_EQ(body.size(), 7);
    EXPECT_EQ(body.value(QStringLiteral("submitter_email")).toString("missing"), "");
    EXPECT_EQ(body.value(QStringLiteral("user_name")).toString(), "editor");

    // The quote, CR and LF in the file name are percent-encoded in the part header, so they cannot
    // break the multipart framing.
    payload.files = QList<FeedbackService::FileAttachment> { { QStringLiteral("a\"b\r\n.txt"), QByteArray("DATA") } };
    TaskWaiter::wait(FeedbackService::shared().send(payload));
    // The identical record is sent twice to show that each request gets its own boundary.
    TaskWaiter::wait(FeedbackService::shared().send(payload));
    ASSERT_EQ(server.requests.size(), 3);
    const QByteArray boundary = boundaryOf(server.requests[1].head);
    ASSERT_TRUE(boundary.startsWith("----QXRFeedback-"));
    // The boundary is the 16-character prefix plus 36 more characters.
    EXPECT_EQ(boundary.size(), 16 + 36);
    EXPECT_NE(boundary, boundaryOf(server.requests[2].head));
    const QByteArray multipart = server.requests[1].body;
    // Eight parts: six text fields, submitter_email and the one file. No screenshot part is
    // written when there is no screenshot.
    EXPECT_EQ(multipart.count("Content-Disposition: form-data; name=\""), 8);
    EXPECT_TRUE(multipart.contains("name=\"submitter_email\"\r\n\r\n\r\n"));
    EXPECT_FALSE(multipart.contains("name=\"screenshot\""));
    EXPECT_TRUE(multipart.contains("name=\"files\"; filename=\"a%22b%0D%0A.txt\"\r\n"
                                   "Content-Type: application/octet-stream\r\n\r\nDATA\r\n"));
    EXPECT_TRUE(multipart.endsWith("--" + boundary + "--\r\n"));
}

TEST(FeedbackServiceTest, AnswersAreJudgedAsTheServiceContractSays)
{
    FakeOllamaServer server;
    ScopedEnv url("KESTRUNE_FEEDBACK_URL", server.baseUrl().toUtf8());
    struct Row {
        int status;
        QByteArray body;
        FeedbackError::Kind kind;
        const char* description;  // checked when not null
    };
    const QByteArray longBody(300, 'x');
    // A numeric id and an array body both count as an invalid answer, a body that is not JSON is a
    // parse error, and status 500 is an HTTP error.
    const Row rows[] = {
        { 200, "{\"id\":7}", FeedbackError::Kind::invalidResponse, "Ungueltige Antwort vom Feedback-Server" },
        { 200, "[\"k3\"]", FeedbackError::Kind::invalidResponse, nullptr },
        { 200, "not json", FeedbackError::Kind::jsonParse, nullptr },
        { 500, longBody, FeedbackError::Kind::httpError, nullptr },
    };
    for (const Row& row : rows) {
        // The handler captures the current row by reference and is replaced on each pass. After
        // the loop it still answers with the 500 row.
        server.handler = [&](const FakeOllamaServer::Request&) {
            return FakeOllamaServer::Reply { row.status, row.body, false };
        };
        const FeedbackError error = sendExpectingError(samplePayload());
        EXPECT_EQ(error.kind(), row.kind) << row.body.constData();
        if (row.description) {
            EXPECT_EQ(error.description(), row.description);
        }
    }
    // The 300-character body is cut to 200 characters in the error description.
    EXPECT_EQ(sendExpectingError(samplePayload()).description(), "HTTP 500: " + QString(200, QLatin1Char('x')));

    {
        ScopedEnv none("KESTRUNE_FEEDBACK_URL", nullptr);
        EXPECT_EQ(sendExpectingError(samplePayload()).kind(), FeedbackError::Kind::notConfigured);
    }
    {
        ScopedEnv bad("KESTRUNE_FEEDBACK_URL", "not a url");
        // An address that does not parse fails before any connection is tried.
        EXPECT_EQ(sendExpectingError(samplePayload()).kind(), FeedbackError::Kind::invalidURL);
    }
    const QString downUrl = server.baseUrl();
    server.close();
    ScopedEnv down("KESTRUNE_FEEDBACK_URL", downUrl.toUtf8());
    // The server is closed, so the connection itself fails and the error is a transport error, not
    // an HTTP status.
    EXPECT_EQ(sendExpectingError(samplePayload()).kind(), FeedbackError::Kind::transport);
}

TEST(FeedbackRetryQueueTest, ScheduleAndPermanentRejections)
{
    // Each retry waits the next value of this table; once it is used up, the last value repeats.
    EXPECT_EQ(FeedbackRetryQueue::backoffTable(), (QList<double> { 1, 5, 30, 120, 600, 3600 }));
    struct Row {
        int status;
        int expectedCalls;
        QList<double> expectedWaits;
    };
    // 400 and 404 end after one attempt with no wait. 408, 429 and 503 are retried: 12 attempts
    // with 11 waits, the last six at 3600 s, before the record is given up.
    const Row rows[] = {
        { 400, 1, {} },  // a rejection that sending again cannot mend
        { 404, 1, {} },
        { 408, 12, { 1, 5, 30, 120, 600, 3600, 3600, 3600, 3600, 3600, 3600 } },
        { 429, 12, { 1, 5, 30, 120, 600, 3600, 3600, 3600, 3600, 3600, 3600 } },
        { 503, 12, { 1, 5, 30, 120, 600, 3600, 3600, 3600, 3600, 3600, 3600 } },
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("feedback_retry_queue.json"));
        QList<double> waits;
        int calls = 0;
        QStringList delivered;
        // Sending and sleeping are injected, so the test records each wait instead of actually
        // waiting.
        FeedbackRetryQueue queue(
            path,
            [&](Payload payload) -> QCoro::Task<QString> {
                // Only the "Hallo" record fails; every other record is delivered.
                if (payload.text == QStringLiteral("Hallo")) {
                    ++calls;
                    throw FeedbackError::httpError(row.status, QStringLiteral("no"));
                }
                delivered.append(payload.text);
                co_return QStringLiteral("id");
            },
            [&](double seconds) -> QCoro::Task<void> {
                waits.append(seconds);
                co_return;
            });
        queue.enqueue(samplePayload());
        Payload second = samplePayload();
        second.text = QStringLiteral("second");
        queue.enqueue(second);
        EXPECT_EQ(calls, 0) << "nothing is sent before start";
        queue.start();
        // A second start must not begin a second drain; the counts below would double if it did.
        queue.start();
        ASSERT_TRUE(spinUntil([&] { return queue.queue().entries().isEmpty(); })) << row.status;
        EXPECT_EQ(calls, row.expectedCalls) << row.status;
        EXPECT_EQ(waits, row.expectedWaits) << row.status;
        // The failing record does not stop the other one from being delivered.
        EXPECT_EQ(delivered, QStringList { "second" }) << row.status;
        // The given-up record moves to the dead letter list instead of being dropped.
        EXPECT_EQ(queue.queue().deadLetter().size(), 1) << row.status;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // After draining, the persisted queue file holds an empty array; the dead letter record is
        // not kept in it.
        EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array().size(), 0);
    }
}

TEST(FeedbackRetryQueueTest, RecordsLeftFromAnEarlierRunGoOutOldestFirstAfterStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feedback_retry_queue.json"));
    {
        // This queue is never started, so its records are only persisted. They stay in the file
        // when it goes out of scope.
        FeedbackRetryQueue earlier(path, [](Payload) -> QCoro::Task<QString> { co_return QStringLiteral("never"); });
        Payload one = samplePayload();
        one.text = QStringLiteral("one");
        one.screenshotPNG = QByteArray("png");
        Payload two = samplePayload();
        two.text = QStringLiteral("two");
        earlier.enqueue(one);
        earlier.enqueue(two);
    }
    FakeOllamaServer server;
    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::json({ { "id", "r1" } }); };
    ScopedEnv url("KESTRUNE_FEEDBACK_URL", server.baseUrl().toUtf8());
    // Without an injected sender the queue uses the real feedback service and the loopback address
    // set above.
    FeedbackRetryQueue queue(path);
    EXPECT_EQ(queue.queue().entries().size(), 2);
    queue.start();
    ASSERT_TRUE(spinUntil([&] { return queue.queue().entries().isEmpty(); }));
    ASSERT_EQ(server.requests.size(), 2);
    // The older record goes first; having a screenshot, it is sent as multipart with the image
    // part.
    EXPECT_TRUE(server.requests[0].body.contains("name=\"screenshot\"; filename=\"feedback.png\""));
    EXPECT_TRUE(server.requests[0].body.contains("\r\n\r\none\r\n"));
    // The second record has no attachments and goes as JSON.
    EXPECT_EQ(server.requests[1].json().value("text").toString(), "two");
}

TEST(FeedbackRetryQueueTest, WithoutAnAddressRecordsStayQueued)
{
    QTemporaryDir dir;
    ScopedEnv none("KESTRUNE_FEEDBACK_URL", nullptr);
    FeedbackRetryQueue queue(dir.filePath(QStringLiteral("q.json")));
    queue.enqueue(samplePayload());
    queue.start();
    QCoreApplication::processEvents();
    // Starting succeeds even without an address. The record stays queued and no drain task keeps
    // running.
    EXPECT_TRUE(queue.isStarted());
    EXPECT_EQ(queue.queue().entries().size(), 1);
    EXPECT_FALSE(queue.queue().hasDrainTask());
}

namespace {
struct ProgramRun {
    // Stays -1 when the program did not exit normally.
    int status = -1;
    QString out;
};

// Runs the program while this process's event loop keeps serving the loopback server.
ProgramRun runProgram(const QStringList& arguments, const QString& feedbackUrl)
{
    // A fresh temporary home keeps the program's files away from the real user's.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRUNE_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // An empty address removes the variable, so the program takes its unconfigured path.
    if (feedbackUrl.isEmpty())
        environment.remove(QStringLiteral("KESTRUNE_FEEDBACK_URL"));
    else
        environment.insert(QStringLiteral("KESTRUNE_FEEDBACK_URL"), feedbackUrl);
    process.setProcessEnvironment(environment);
    // A local event loop is used instead of waitForFinished, so the loopback server in this
    // process keeps answering while the program runs.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The 60 s cap ends the loop if the program hangs; the program is then killed below.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral(KESTRUNE_BINARY), arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // The exit code is only meaningful for a normal exit; a crash or kill reports -1.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             QString::fromUtf8(process.readAllStandardOutput()) };
}
}

TEST(FeedbackRetryQueueTest, SendTestFeedbackReportsArrivalAndFailure)
{
    FakeOllamaServer server;
    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::json({ { "id", "abc123" } }); };

    const ProgramRun plain = runProgram({ QStringLiteral("--send-test-feedback") }, server.baseUrl());
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.out.contains("FEEDBACK-OK id=abc123 screenshot=false module=Kestrune Pro")) << plain.out.toStdString();
    ASSERT_EQ(server.requests.size(), 1);
    const QJsonObject record = server.requests[0].json();
    EXPECT_TRUE(record.value("text").toString().startsWith("PORT-TEST Kestrune Pro "));
    // The program appends an app-status section naming its command-line source after an empty
    // line.
    EXPECT_TRUE(record.value("diagnose").toString().endsWith("\n\n--- App-Status ---\nQuelle: CLI --send-test-feedback"));

    // "--text" directly followed by "--with-screenshot" has no value: the default text is used.
    const ProgramRun shot = runProgram({ QStringLiteral("--send-test-feedback"), QStringLiteral("--text"),
                                         QStringLiteral("--with-screenshot") }, server.baseUrl());
    EXPECT_EQ(shot.status, 0);
    EXPECT_TRUE(shot.out.contains("FEEDBACK-OK id=abc123 screenshot=true")) << shot.out.toStdString();
    ASSERT_EQ(server.requests.size(), 2);
    // With a screenshot the record is sent as multipart with a PNG image part.
    EXPECT_TRUE(server.requests[1].body.contains("\r\nContent-Type: image/png\r\n\r\n\x89PNG"));
    // The default text is sent as its own form field.
    EXPECT_TRUE(server.requests[1].body.contains("name=\"text\"\r\n\r\nPORT-TEST Kestrune Pro "));

    const QString downUrl = server.baseUrl();
    server.close();
    const ProgramRun down = runProgram({ QStringLiteral("--send-test-feedback") }, downUrl);
    // A failed delivery makes the program exit with 1 and print a failure line.
    EXPECT_EQ(down.status, 1);
    EXPECT_TRUE(down.out.contains("FEEDBACK-FAIL ")) << down.out.toStdString();

    const ProgramRun unconfigured = runProgram({ QStringLiteral("--send-test-feedback") }, QString());
    EXPECT_EQ(unconfigured.status, 1);
    // Without an address the failure line carries the unconfigured message.
    EXPECT_TRUE(unconfigured.out.contains("FEEDBACK-FAIL No feedback address is configured")) << unconfigured.out.toStdString();
}
