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
