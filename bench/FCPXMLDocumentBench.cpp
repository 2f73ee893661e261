// Loading and re-serialising a large event export through the document model, side by side
// with pugixml alone parsing and saving the same file. The model (entity screening, the parse
// with declaration and doctype, the FCPXML writer) may cost at most 1.15 times what pugixml
// needs; BM_FCPXMLDocumentVersusPugixml reports the ratio and fails above 1.15.
#include "fcpxml/FCPXMLDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace {

// Collects pugixml's serialised output in a string, so the pugixml side pays for producing the
// full text without a disk write, much as modelLoadAndSave only sizes the result of toData.
class StringWriter : public pugi::xml_writer {
public:
    // pugixml may call write several times during one save with successive chunks; appending them
    // in order leaves text holding the whole document.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// An event export of about 20 MB: assets, multicams and thousands of browser clips with
// keywords, markers, ratings and metadata.
QByteArray generateEventExport(int clips)
{
    QByteArray xml;
    // Reserves about 1700 bytes per clip plus 4096 for the header and footer so the appends below
    // rarely reallocate; for 17000 clips that is 28,904,096 bytes.
    xml.reserve(clips * 1700 + 4096);
    // The declaration and doctype are written into the file so both load paths have to get through
    // them.
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n\n<fcpxml version=\"1.11\">\n    <resources>\n";
    xml += "        <format id=\"r1\" name=\"FFVideoFormat1080p2398\" frameDuration=\"1001/24000s\" width=\"1920\" height=\"1080\" colorSpace=\"1-1-1 (Rec. 709)\"/>\n";
    for (int i = 0; i < clips; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Asset ids start at r2 because r1 is the format above: clip 0 gets r2 and clip 16999 gets
        // r17001. The second loop uses the same formula, so each asset-clip's ref names the asset
        // with the same index.
        const QByteArray id = "r" + QByteArray::number(i + 2);
        xml += "        <asset id=\"" + id + "\" name=\"A" + n + "_C001\" uid=\"UID" + n
            + "ABCDEF0123456789\" start=\"3600s\" duration=\"240240/24000s\" hasVideo=\"1\" format=\"r1\" hasAudio=\"1\" "
              "videoSources=\"1\" audioSources=\"1\" audioChannels=\"2\" audioRate=\"48000\">\n"
              "            <media-rep kind=\"original-media\" sig=\"SIG" + n + "\" src=\"file:///Volumes/Media/Day%201/A"
            + n + "_C001.mov\"/>\n"
              "            <metadata>\n                <md key=\"com.apple.proapps.mio.cameraName\" value=\"A Cam\"/>\n"
              "            </metadata>\n        </asset>\n";
    }
    xml += "    </resources>\n    <library location=\"file:///Volumes/Media/Day%201.fcpbundle/\">\n"
           "        <event name=\"Day 1\" uid=\"4C4D9F0A-8E7B-4C8E-9A41-11D3B0B1C2A0\">\n";
    for (int i = 0; i < clips; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray id = "r" + QByteArray::number(i + 2);
        // Every asset-clip carries a marker, a rating, two keywords and two metadata entries, so
        // the parse and the writer meet a mix of element kinds, not one repeated shape.
        xml += "            <asset-clip ref=\"" + id + "\" name=\"A" + n
            + "_C001\" duration=\"240240/24000s\" start=\"3600s\" format=\"r1\" tcFormat=\"NDF\" audioRole=\"dialogue\">\n"
              "                <marker start=\"3601s\" duration=\"1001/24000s\" value=\"Slate " + n + "\"/>\n"
              "                <rating start=\"3602s\" duration=\"1s\" value=\"reject\"/>\n"
              "                <keyword start=\"3600s\" duration=\"120120/24000s\" value=\"12/" + n + " Anna\" note=\"Line one of the scene\"/>\n"
              "                <keyword start=\"3605s\" duration=\"120120/24000s\" value=\"12/" + n + " Ben\"/>\n"
              "                <metadata>\n"
              "                    <md key=\"com.apple.proapps.studio.scene\" value=\"12\"/>\n"
              "                    <md key=\"com.apple.proapps.studio.take\" value=\"" + n + "\"/>\n"
              "                </metadata>\n            </asset-clip>\n";
    }
    xml += "        </event>\n    </library>\n</fcpxml>\n";
    return xml;
}

// QTemporaryDir deletes the directory when it is destroyed; held in the function-local static
// below, the file lasts until the program exits and is shared by every benchmark here.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("LargeEvent.fcpxml"));
        QFile file(path);
        // If the open fails, nothing is written and nothing is reported here;
        // QFileInfo(path).size() then gives 0 to the byte counters.
        if (file.open(QIODevice::WriteOnly))
            file.write(generateEventExport(17000));
    }
};

const Fixture& fixture()
{
    // A function-local static is built on the first call only, and each benchmark calls fixture()
    // before its timed loop, so the 17000-clip generation and the write are never timed.
    static const Fixture instance;
    return instance;
}

size_t pugixmlLoadAndSave(const QString& path)
{
    pugi::xml_document doc;
    // pugixml takes a narrow char path, hence the conversion through the local 8-bit encoding.
    doc.load_file(path.toLocal8Bit().constData(), pugi::parse_default);
    StringWriter writer;
    doc.save(writer, "    ");
    // Returning the output size gives DoNotOptimize a value that depends on the whole save, so the
    // work cannot be dropped.
    return writer.text.size();
}

size_t modelLoadAndSave(const QString& path)
{
    FCPXMLDocument doc = FCPXMLDocument::load(path);
    return size_t(doc.toData().size());
}

void BM_PugixmlLoadAndSave(benchmark::State& state)
{
    const QString path = fixture().path;
    for (auto _ : state)
        benchmark::DoNotOptimize(pugixmlLoadAndSave(path));
    // Iterations times file size yields throughput in input bytes; 10 iterations over a 20 MB file
    // count 200 MB.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_PugixmlLoadAndSave)->Unit(benchmark::kMillisecond);

void BM_FCPXMLDocumentLoadAndSave(benchmark::State& state)
{
    const QString path = fixture().path;
    for (auto _ : state)
        benchmark::DoNotOptimize(modelLoadAndSave(path));
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_FCPXMLDocumentLoadAndSave)->Unit(benchmark::kMillisecond);

// Both, interleaved in one run, with the ratio as a counter.
void BM_FCPXMLDocumentVersusPugixml(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString path = fixture().path;
    double pugixmlSeconds = 0;
    double modelSeconds = 0;
    // Each iteration runs pugixml and then the model back to back, timed with steady_clock, so
    // both see nearly the same machine state and the ratio is not skewed by drift between two
    // separate benchmark runs.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(pugixmlLoadAndSave(path));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(modelLoadAndSave(path));
        const auto t2 = Clock::now();
        pugixmlSeconds += std::chrono::duration<double>(t1 - t0).count();
        modelSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Zero pugixml time gives a ratio of 0, which passes the check below. For example, 2.0 s of
    // pugixml and 2.2 s of the model give 1.1 and pass, while 2.4 s gives 1.2 and fails.
    const double ratio = pugixmlSeconds > 0 ? modelSeconds / pugixmlSeconds : 0;
    state.counters["megabytes"] = double(QFileInfo(path).size()) / 1e6;
    // Mean per iteration in milliseconds: 2.0 s over 10 iterations reports 200.
    state.counters["pugixml_ms"] = 1000.0 * pugixmlSeconds / double(state.iterations());
    state.counters["model_ms"] = 1000.0 * modelSeconds / double(state.iterations());
    state.counters["ratio"] = ratio;
    if (ratio > 1.15) {
        const std::string why = "the document model costs more than 1.15 times pugixml alone (ratio "
            + std::to_string(ratio) + ")";
        state.SkipWithError(why.c_str());
    }
}
// A fixed ten iterations means the ratio always averages exactly ten interleaved pairs.
BENCHMARK(BM_FCPXMLDocumentVersusPugixml)->Unit(benchmark::kMillisecond)->Iterations(10);

}
