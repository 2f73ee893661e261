/*
 * Wires ReopeningPrompt's hooks. Cancel clears the prompt. Commit checks the entry with
 * KeywordSuffix, reopens with the check's message when it fails, and otherwise hands the checked
 * text to apply. A returned reason reopens the prompt; success clears it.
 */
#include "views/scripteditor/CustomSuffixPrompt.h"

#include "model/keywords/KeywordSuffix.h"

CustomSuffixPrompt::CustomSuffixPrompt(std::function<std::optional<QString>(const QString&)> apply, QWidget* host)
    : ReopeningPrompt({QStringLiteral("Custom Suffix"), QStringLiteral("Suffix"), QStringLiteral("Add"),
                       []() { return KeywordSuffix::rulesHint(); }},
                      host)
    , m_apply(std::move(apply))
{
    onCancel = [this]() { reset(); };
    onCommit = [this]() { commit(); };
}

void CustomSuffixPrompt::commit()
{
    const KeywordSuffix::Validation validation = KeywordSuffix::validate(text);
    if (!validation.isValid()) {
        reopen(validation.text);
        return;
    }
    // With no apply action set, every valid suffix counts as accepted.
    const std::optional<QString> refusal = m_apply ? m_apply(validation.text) : std::nullopt;
    if (refusal)
        reopen(*refusal);
    else
        reset();
}
