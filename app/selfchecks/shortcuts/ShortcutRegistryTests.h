#pragma once
// "--run-shortcut-registry-test": the keyboard-shortcut registry's self-check (default table,
// key naming, display, live rebinding, export and import, the ⌥⌫ upgrade rule), followed by the
// key-dispatch self-check. Works on scratch files in the private temporary folder and removes
// them; the user's own bindings file is never touched.
class ShortcutRegistryTests {
public:
    static bool runAll();
};
