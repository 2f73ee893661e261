#pragma once
// The script screen.
#include "views/window/PlaceholderPage.h"

class ScriptParsingView : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ScriptParsingView(QWidget* parent = nullptr) : PlaceholderPage(QStringLiteral("Script"), parent) {}
};
