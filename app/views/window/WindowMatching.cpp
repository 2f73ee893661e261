/*
 * Keeps the factory that windows use in a function-local static, and implements the stored
 * defaults the orchestration may leave alone. create falls back to MatchingEngineAdapter while no
 * factory is installed. Each setter writes its member and then emits changed(), so the matching
 * screen follows the run settings, the progress and the alert.
 */
#include "WindowMatching.h"

#include "views/window/MatchingEngineAdapter.h"

namespace {
WindowMatching::Factory& factory()
{
    static WindowMatching::Factory current;
    return current;
}
}

void WindowMatching::setFactory(Factory newFactory)
{
    factory() = std::move(newFactory);
}

WindowMatching* WindowMatching::create(QObject* parent)
{
    if (factory())
        return factory()(parent);
    return new MatchingEngineAdapter(parent);
}

void WindowMatching::setMatchingMode(MatchingMode mode)
{
    m_matchingMode = mode;
    emit changed();
}

void WindowMatching::setMatchAcrossScenes(bool value)
{
    m_matchAcrossScenes = value;
    emit changed();
}

void WindowMatching::setShowImportAlert(bool value)
{
    m_showImportAlert = value;
    emit changed();
}

void WindowMatching::loadTranscriptionAsCaptions(AppState&)
{
}

void WindowMatching::storeMatchingProgress(double value)
{
    m_matchingProgress = value;
    emit changed();
}

// Storing a message also raises the alert flag, so a fake publishes both with a single changed().
void WindowMatching::storeImportAlert(const QString& message)
{
    m_importAlertMessage = message;
    m_showImportAlert = true;
    emit changed();
}
