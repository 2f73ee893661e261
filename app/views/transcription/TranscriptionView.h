#pragma once
// The transcription screen, which also takes the event (phases 0 and 1).
#include "views/window/PlaceholderPage.h"

class TranscriptionView : public PlaceholderPage {
    Q_OBJECT
public:
    explicit TranscriptionView(QWidget* parent = nullptr) : PlaceholderPage(QStringLiteral("Transcribe"), parent) {}
};
