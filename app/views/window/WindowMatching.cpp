#include "WindowMatching.h"

#include "model/AppState.h"

namespace {
WindowMatching::Factory& factory()
{
    static WindowMatching::Factory current;
    return current;
}

const QString unavailable = QStringLiteral("Matching is not available in this build.");
}

void WindowMatching::setFactory(Factory newFactory)
{
    factory() = std::move(newFactory);
}

WindowMatching* WindowMatching::create(QObject* parent)
{
    if (factory())
        return factory()(parent);
    return new UnavailableWindowMatching(parent);
}

void UnavailableWindowMatching::requestMatching(AppState& appState, const Scope& scope)
{
    m_pending = scope;
    appState.setStatusMessage(unavailable);
    emit changed();
}

void UnavailableWindowMatching::confirmPendingMatching(AppState& appState)
{
    appState.setStatusMessage(unavailable);
}

void UnavailableWindowMatching::resolveForkedMirrorChoice(bool, AppState&)
{
}

void UnavailableWindowMatching::rematchSingleKeyword(const QUuid&, AppState& appState)
{
    appState.setStatusMessage(unavailable);
}
