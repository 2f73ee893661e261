#pragma once
// What the "Check for Updates…" command needs of an updater: whether a check that the user
// asks for can start now, and starting one. Main thread only.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
};
