#pragma once
// The parameters of one end-to-end evaluation run.
#include "llm/LLMVerifier.h"

#include <QString>

struct EndToEndOptions {
    QString testFolder;                 // below the training-data root
    bool useLLMVerification = false;
    bool useLLMGapFilling = false;      // accepted, no effect
    bool useCTCAlignment = false;       // the forced aligner replaces matching
    bool useHybridASR = false;          // accepted, no effect
    bool useLLMHolistic = false;
    bool useLLMSequence = false;
    bool useAudioSanity = false;        // log fingerprint similarities of the matched instances
    bool usePerClip = false;            // match per sync clip instead of over the whole scene
    bool keywordsFromTitles = false;    // script lines from the editor's titles
    bool useAsrBias = false;            // title texts as recogniser hints
    QString llmModelName = QStringLiteral("qwen3.5:9b");
    LLMVerifier::PromptStyle llmPromptStyle = LLMVerifier::PromptStyle::multiTakeFrame;
    QString llmBackendName = QStringLiteral("ollama");
};
