#pragma once
// The session list of the window's sidebar.
#include "views/window/PlaceholderPage.h"

class SessionSidebar : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SessionSidebar(QWidget* parent = nullptr) : PlaceholderPage(QStringLiteral("Sessions"), parent) {}
};
