#pragma once
// The keywords screen with the timeline editor.
#include "views/window/PlaceholderPage.h"

class KeywordsView : public PlaceholderPage {
    Q_OBJECT
public:
    explicit KeywordsView(QWidget* parent = nullptr) : PlaceholderPage(QStringLiteral("Keywords"), parent) {}
};
