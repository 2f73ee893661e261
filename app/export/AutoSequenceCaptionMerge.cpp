// Captions merged into an autosequence: each caption is connected to the storyline item that is
// on the timeline at its time.
#include "export/AutoSequenceGenerator.h"

#include "export/CaptionGenerator.h"
#include "fcpxml/FCPXMLDTDFixer.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace {

// One storyline item with timing. timelineOffset is where it sits on the timeline and start is its
// own source start; both are needed to map a timeline time into the item.
struct TimingEntry {
    int index = 0;   // position in the project's spine
    ExactTime timelineOffset;
    ExactTime start;
    ExactTime duration;
};

// Numbers text styles "ts<N>" past every id the document already uses.
class TextStyleNumbering {
public:
    explicit TextStyleNumbering(const FCPXMLDocument& document)
    {
        // Collects every existing text-style-def id, so new ids never collide with the document's
        // own.
        for (const FCPXMLElement& definition : document.root().descendants("text-style-def"))
            m_used.insert(definition.attributeOr("id"));
    }
    QString next()
    {
        QString id;
        // Example: with ts1 and ts3 already used, calls give ts2, then ts4 (ts3 is skipped), then
        // ts5.
        do
            id = QStringLiteral("ts%1").arg(++m_number);
        while (m_used.contains(id));
        m_used.insert(id);
        return id;
    }

private:
    QSet<QString> m_used;
    int m_number = 0;
};

QString renamedProject(const QString& name)
{
    static const QString memo = QStringLiteral("\U0001F4DD");
    // An already marked name stays as it is. Otherwise " ✅" is removed and the memo marker
    // appended, e.g. "X ✅" becomes "X 📝".
    if (name.contains(memo))
        return name;
    QString renamed = name;
    renamed.remove(QStringLiteral(" \u2705"));
    return renamed + QLatin1Char(' ') + memo;
}

}   // namespace

QString AutoSequenceGenerator::mergeCaptionsIntoAutosequence(const QString& autoSequenceXML, const QList<Caption>& captions,
                                                             int fps)
{
    log(QStringLiteral("mergeCaptions: Starting with %1 captions at %2fps").arg(captions.size()).arg(fps));
    // Input is checked before parsing: an empty document or a frame rate below 1 is rejected.
    if (autoSequenceXML.isEmpty())
        throw AutosequenceError::invalidInput();
    if (fps < 1)
        throw AutosequenceError::invalidFrameRate(fps);
    FCPXMLDocument document = FCPXMLDocument::fromXmlString(autoSequenceXML);

    FCPXMLElement project = findFirstProject(document);
    if (!project) {
        log(QStringLiteral("mergeCaptions: ERROR - Could not find project in FCPXML"));
        throw AutosequenceError::parsingFailed();
    }
    FCPXMLElement sequence = project.sequence();
    // Each caption element is given the sequence's tcStart, with this fallback when the sequence
    // has none.
    const ExactTime captionStart = sequence.tcStart().value_or(ExactTime(3600));
    const std::vector<FCPXMLElement> items = sequence.spine().storyItems();
    if (items.empty())
        throw AutosequenceError::parsingFailed();

    std::vector<TimingEntry> entries;
    for (size_t i = 0; i < items.size(); ++i) {
        if (const std::optional<ClipTimingInfo> timing = SpineClipInfo::getClipTimingInfo(items[i]))
            entries.push_back({int(i), timing->offset, timing->start, timing->duration});
    }
    log(QStringLiteral("mergeCaptions: Found %1 clips to distribute captions across").arg(entries.size()));

    QList<Caption> sorted = captions;
    // Sorting by start keeps equal starts in their input order, so the captions of one item are
    // appended in time order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
    // Caption times count from the first timed item, e.g. baseline 10 s and a caption at frame 48
    // at 24 fps gives 12 s.
    const ExactTime baseline = entries.empty() ? ExactTime() : entries.front().timelineOffset;
    log(QStringLiteral("mergeCaptions: First clip offset = %1, using as timeline baseline").arg(baseline.toString()));

    try {
        // Spine index → (timeline time, caption), in caption order; visited in spine order.
        std::map<int, std::vector<std::pair<ExactTime, Caption>>> byItem;
        for (const Caption& caption : sorted) {
            const ExactTime time = baseline + ExactTime(caption.startTime, fps);
            for (const TimingEntry& entry : entries) {
                // The range is half-open and the first item that matches wins. A caption at an
                // item's exact end goes to the next item; a caption in a gap or past the end goes
                // to none and is not placed.
                if (entry.timelineOffset <= time && time < entry.timelineOffset + entry.duration) {
                    byItem[entry.index].push_back({time, caption});
                    break;
                }
            }
        }
        log(QStringLiteral("mergeCaptions: Distributed captions across %1 clips").arg(byItem.size()));

        const QString role = QStringLiteral("iTT?captionFormat=ITT.en-US");
        TextStyleNumbering numbering(document);
        int made = 0;
        for (const auto& [index, placed] : byItem) {
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [index = index](const TimingEntry& e) { return e.index == index; });
            for (const auto& [time, caption] : placed) {
                // Maps timeline time into the item's source time, e.g. offset 10 s, start 100 s
                // and time 12 s give 102 s.
                const ExactTime offset = entry->start + (time - entry->timelineOffset);
                CaptionGenerator::appendCaptionElement(items[size_t(index)], caption.text, offset, captionStart,
                                                       ExactTime(caption.endTime - caption.startTime, fps), role,
                                                       numbering.next());
                ++made;
            }
        }
        log(QStringLiteral("mergeCaptions: Injected %1 captions across %2 clips").arg(made).arg(byItem.size()));
    } catch (const ExactTimeError& error) {
        // Time arithmetic errors leave as an export failure.
        throw AutosequenceError::exportFailed(QString::fromUtf8(error.what()));
    }

    if (const std::optional<QString> name = project.name())
        project.setAttribute("name", renamedProject(*name));
    rebuildFCPXMLWithProject(document, project);
    FCPXMLDTDFixer::fix(document);
    const QString text = document.toXmlString();
    log(QStringLiteral("mergeCaptions: Completed spine injection, output size: %1 bytes").arg(text.size()));
    return text;
}
