#pragma once
// The two chips that choose how the script lines are edited: "Block Editor" or "Classic List".
// The choice is the user setting "scriptParsing.useBlockEditor" (default true), one value for
// every session; clicking a chip writes it (also when it already holds that value) and the chips
// follow the setting however it changes.
#include <QWidget>

namespace corvel {
class CorvelChip;
}

class EditorModeToggle : public QWidget {
    Q_OBJECT
public:
    explicit EditorModeToggle(QWidget* parent = nullptr);

    static QString settingsKey() { return QStringLiteral("scriptParsing.useBlockEditor"); }
    // The stored mode: true is the Block Editor.
    static bool useBlockEditor();
    static void setUseBlockEditor(bool value);
    static QString tooltipText();

    corvel::CorvelChip* blockEditorChip() const { return m_block; }
    corvel::CorvelChip* classicListChip() const { return m_classic; }

private:
    void refresh();

    corvel::CorvelChip* m_block = nullptr;
    corvel::CorvelChip* m_classic = nullptr;
};
