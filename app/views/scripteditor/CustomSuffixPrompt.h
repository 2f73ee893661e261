#pragma once
// The prompt for a suffix of the user's own: "Custom Suffix" with a "Suffix" field, "Cancel" and
// "Add". It checks the entry against the suffix rules and hands a valid one to its apply action,
// which may refuse it with a message; any refusal re-opens the prompt with an empty field.
#include "views/scripteditor/PromptDialog.h"

#include <functional>
#include <optional>

class CustomSuffixPrompt : public ReopeningPrompt {
    Q_OBJECT
public:
    // apply: takes the valid suffix; returns nothing when applied, else the reason to refuse it.
    CustomSuffixPrompt(std::function<std::optional<QString>(const QString&)> apply, QWidget* host);

    // The "Add" button's work.
    void commit();

private:
    std::function<std::optional<QString>(const QString&)> m_apply;
};
