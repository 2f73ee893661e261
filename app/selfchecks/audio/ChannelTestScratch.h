#pragma once
// The scratch folder of one channel self-check run: a folder on disk ("QXR_ChannelAnalyzerTests"
// in the private scratch folder) that also takes the run's monitoring mixes, so the run never
// touches the mixes of an instance that is running meanwhile. On destruction the mixes go back
// to the shared folder and the run's folder is removed with everything in it.
#include <QString>

class ChannelTestScratch {
public:
    ChannelTestScratch();
    ~ChannelTestScratch();
    ChannelTestScratch(const ChannelTestScratch&) = delete;
    ChannelTestScratch& operator=(const ChannelTestScratch&) = delete;

    // The run's folder.
    QString path() const { return m_path; }
    // Where the run's monitoring mixes go (inside path()).
    QString mixFolder() const;

private:
    QString m_path;
};
