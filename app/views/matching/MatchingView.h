#pragma once
// The matching screen.
#include "views/window/PlaceholderPage.h"

class MatchingView : public PlaceholderPage {
    Q_OBJECT
public:
    explicit MatchingView(QWidget* parent = nullptr) : PlaceholderPage(QStringLiteral("Matching"), parent) {}
};
