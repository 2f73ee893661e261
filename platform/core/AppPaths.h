#pragma once
// The one place that knows where per-user files live.
//   KESTRUNE_HOME unset: data = GenericDataLocation/"Kestrune Pro",
//                        settings = GenericConfigLocation/"Kestrune/Kestrune Pro.json",
//                        temporary = $XDG_RUNTIME_DIR/kestrune, else TempLocation/kestrune-<uid>,
//                        large scratch files = GenericCacheLocation/"Kestrune Pro/Scratch".
//   KESTRUNE_HOME set:   data = $KESTRUNE_HOME/data/Kestrune Pro,
//                        settings = $KESTRUNE_HOME/config/Kestrune Pro.json,
//                        temporary and large scratch files = $KESTRUNE_HOME/tmp.
#include <QString>

class AppPaths {
public:
    // The user's application-support folder (the parent of the data folder:
    // GenericDataLocation, or $KESTRUNE_HOME/data); not created here.
    static QString applicationSupportFolder();
    // The data folder ("application support"/"Kestrune Pro"); created on demand.
    static QString dataFolder();
    // The settings file of UserDefaults.
    static QString settingsFile();
    // The private temporary folder (mode 0700), created on demand. Files that must keep a fixed
    // name go here, never into a shared temporary folder. Refuses a folder that is a symlink or
    // belongs to another user by falling back to a fresh unique folder.
    static QString privateTempFolder();
    // privateTempFolder() joined with a file name.
    static QString privateTempPath(const QString& name);
    // The private folder (mode 0700) for large scratch files, created on demand. It lies on disk,
    // never in the RAM-backed runtime folder: $KESTRUNE_HOME/tmp when set, else
    // GenericCacheLocation/"Kestrune Pro/Scratch".
    static QString scratchFolder();
    // "<data folder>/Logs", created on demand: debug logs go here.
    static QString logsFolder();
    // "<data folder>/Sessions".
    static QString sessionsFolder();
    // The folder path as the platform reports the temporary folder, ending with a separator
    // (the private temporary folder here).
    static QString temporaryDirectoryWithSlash();
};
