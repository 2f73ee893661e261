#pragma once
// The key-dispatch self-check (groups A to H): how one key press resolves against the registry.
// Run from ShortcutRegistryTests; scratch registries are removed afterwards.
class MiniTimelineKeyDispatchTests {
public:
    static bool runAll();
};
