/*
 * Supplies the speech analyser backend for a platform that lacks it. It reports
 * kUnavailableReason, lists no locales, and throws SpeechAnalyzerBackendError from setContext,
 * analyzeFile and asset requests, while finishing and results complete with nothing.
 */
#include "speech/SpeechAnalyzerBackend.h"

const QString UnavailableSpeechAnalyzerBackend::kUnavailableReason =
    QStringLiteral("The speech analyser is not available on this system");

namespace {

class UnavailableSession : public SpeechAnalysisSession {
public:
    QCoro::Task<void> setContext(QStringList) override
    {
        // The co_return makes this a coroutine, so the exception reaches the caller through the
        // task when it is awaited rather than from the call itself.
        throw SpeechAnalyzerBackendError(UnavailableSpeechAnalyzerBackend::kUnavailableReason);
        co_return;
    }
    QCoro::Task<std::optional<double>> analyzeFile(QString) override
    {
        throw SpeechAnalyzerBackendError(UnavailableSpeechAnalyzerBackend::kUnavailableReason);
        co_return std::nullopt;
    }
    // Finishing succeeds without doing anything, and results are always empty.
    QCoro::Task<void> finalizeAndFinish(double) override { co_return; }
    QCoro::Task<void> finish() override { co_return; }
    QCoro::Task<QList<SpeechAnalyzerResult>> results() override { co_return QList<SpeechAnalyzerResult>(); }
};

}

QCoro::Task<QStringList> UnavailableSpeechAnalyzerBackend::supportedLocales()
{
    co_return QStringList();
}

QCoro::Task<QStringList> UnavailableSpeechAnalyzerBackend::installedLocales()
{
    co_return QStringList();
}

QCoro::Task<std::shared_ptr<SpeechAssetInstallationRequest>>
UnavailableSpeechAnalyzerBackend::assetInstallationRequest(QString)
{
    throw SpeechAnalyzerBackendError(kUnavailableReason);
    co_return {};
}

// A session is returned rather than an exception; the failure arrives from the session's own
// calls.
std::unique_ptr<SpeechAnalysisSession> UnavailableSpeechAnalyzerBackend::makeSession(SpeechAnalyzerModule, QString)
{
    return std::make_unique<UnavailableSession>();
}
