/*
 * Reorders the children of selected FCPXML elements into the sequence that elementOrders() fixes
 * for each parent name. rankTable() turns those lists, once, into name-to-rank maps. fix() starts
 * a depth-first walk at the root element. fixElementOrdering() ranks each listed parent's element
 * children, stable-sorts them, and rebuilds the child list only when the sorted order differs.
 * Elements whose names are not in the table are still descended into, and the returned count is
 * the number of parents rebuilt.
 */
#include "fcpxml/FCPXMLDTDFixer.h"

#include "fcpxml/FCPXMLDocument.h"

#include <algorithm>
#include <string_view>

namespace {

// The order table with a rank per child name, for quick look-ups during the walk.
struct OrderEntry {
    // A child's rank is the index of its name in the parent's order list.
    std::unordered_map<std::string_view, int> ranks;
    // Names missing from the list share this rank, one past the last listed name, so they sort
    // after every listed child.
    int unlistedRank = 0;
};

const std::unordered_map<std::string_view, OrderEntry>& rankTable()
{
    // Built once on first use. The string_view keys point into the strings of the static
    // elementOrders() map, which lives for the rest of the program and is never modified.
    static const std::unordered_map<std::string_view, OrderEntry> table = [] {
        std::unordered_map<std::string_view, OrderEntry> result;
        for (const auto& [name, order] : FCPXMLDTDFixer::elementOrders()) {
            OrderEntry entry;
            // If a name appeared twice in a list, emplace would keep its first index.
            for (size_t i = 0; i < order.size(); ++i)
                entry.ranks.emplace(order[i], int(i));
            entry.unlistedRank = int(order.size());
            result.emplace(name, std::move(entry));
        }
        return result;
    }();
    return table;
}

}

const std::unordered_map<std::string, std::vector<std::string>>& FCPXMLDTDFixer::elementOrders()
{
    static const std::unordered_map<std::string, std::vector<std::string>> orders = {
        { "sync-clip",
          { "note", "conform-rate", "timeMap", "object-tracker", "adjust-crop", "adjust-corners",
            "adjust-conform", "adjust-transform", "adjust-blend", "adjust-stabilization",
            "adjust-rollingShutter", "adjust-360-transform", "adjust-reorient", "adjust-orientation",
            "adjust-cinematic", "adjust-colorConform", "adjust-volume", "adjust-panner", "spine", "audio",
            "video", "clip", "title", "mc-clip", "ref-clip", "sync-clip", "asset-clip", "audition", "gap",
            "caption", "live-drawing", "marker", "chapter-marker", "rating", "keyword", "analysis-marker",
            "hidden-clip-marker", "sync-source", "filter-video", "filter-video-mask", "filter-audio",
            "metadata" } },
        { "asset-clip",
          { "note", "conform-rate", "timeMap", "object-tracker", "adjust-crop", "adjust-corners",
            "adjust-conform", "adjust-transform", "adjust-blend", "adjust-stabilization",
            "adjust-rollingShutter", "adjust-360-transform", "adjust-reorient", "adjust-orientation",
            "adjust-cinematic", "adjust-colorConform", "adjust-volume", "adjust-panner", "audio", "video",
            "clip", "title", "caption", "mc-clip", "ref-clip", "sync-clip", "asset-clip", "audition", "spine",
            "live-drawing", "marker", "chapter-marker", "rating", "keyword", "analysis-marker",
            "hidden-clip-marker", "audio-channel-source", "filter-video", "filter-video-mask",
            "filter-audio", "metadata" } },
        { "clip",
          { "note", "conform-rate", "timeMap", "object-tracker", "adjust-crop", "adjust-corners",
            "adjust-conform", "adjust-transform", "adjust-blend", "adjust-stabilization",
            "adjust-rollingShutter", "adjust-360-transform", "adjust-reorient", "adjust-orientation",
            "adjust-cinematic", "adjust-colorConform", "adjust-volume", "adjust-panner", "spine", "audio",
            "video", "clip", "title", "mc-clip", "ref-clip", "sync-clip", "asset-clip", "audition", "gap",
            "caption", "live-drawing", "marker", "chapter-marker", "rating", "keyword", "analysis-marker",
            "hidden-clip-marker", "audio-channel-source", "filter-video", "filter-video-mask",
            "filter-audio", "metadata" } },
        { "mc-clip",
          { "note", "conform-rate", "timeMap", "adjust-volume", "adjust-panner", "mc-source", "audio",
            "video", "clip", "title", "caption", "mc-clip", "ref-clip", "sync-clip", "asset-clip",
            "audition", "spine", "live-drawing", "marker", "chapter-marker", "rating", "keyword",
            "analysis-marker", "filter-audio", "metadata" } },
        { "gap",
          { "note", "audio", "video", "clip", "title", "mc-clip", "ref-clip", "sync-clip", "asset-clip",
            "audition", "gap", "caption", "live-drawing", "marker", "chapter-marker", "rating", "keyword",
            "analysis-marker", "metadata" } },
        { "audio",
          { "note", "conform-rate", "timeMap", "adjust-volume", "adjust-panner", "audio", "video", "clip",
            "title", "mc-clip", "ref-clip", "sync-clip", "asset-clip", "audition", "gap", "live-drawing",
            "marker", "chapter-marker", "rating", "keyword", "analysis-marker", "filter-audio",
            "metadata" } },
        { "video",
          { "note", "conform-rate", "timeMap", "object-tracker", "adjust-crop", "adjust-corners",
            "adjust-conform", "adjust-transform", "adjust-blend", "adjust-stabilization",
            "adjust-rollingShutter", "adjust-360-transform", "adjust-reorient", "adjust-orientation",
            "adjust-cinematic", "adjust-colorConform", "audio", "video", "clip", "title", "mc-clip",
            "ref-clip", "sync-clip", "asset-clip", "audition", "gap", "live-drawing", "marker",
            "chapter-marker", "rating", "keyword", "analysis-marker", "filter-video", "filter-video-mask",
            "metadata" } },
    };
    return orders;
}

int FCPXMLDTDFixer::fix(FCPXMLDocument& document)
{
    return fix(document.xml());
}

int FCPXMLDTDFixer::fix(pugi::xml_document& document)
{
    int fixCount = 0;
    // A document with no root element reports zero.
    const pugi::xml_node root = document.document_element();
    if (root)
        fixElementOrdering(root, fixCount);
    return fixCount;
}

void FCPXMLDTDFixer::fixElementOrdering(pugi::xml_node element, int& fixCount)
{
    const auto& table = rankTable();
    // Only the seven listed parent names are reordered; any other element is just walked through.
    const auto entry = table.find(std::string_view(element.name()));
    if (entry != table.end()) {
        std::vector<pugi::xml_node> current;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element)
                current.push_back(child);
        }
        // With fewer than two element children there is nothing to reorder.
        if (current.size() >= 2) {
            const OrderEntry& order = entry->second;
            std::vector<std::pair<int, pugi::xml_node>> ranked;
            ranked.reserve(current.size());
            for (const pugi::xml_node& child : current) {
                const auto rank = order.ranks.find(std::string_view(child.name()));
                // Example for an asset-clip holding [marker, note, foo]: the ranks are 30, 0 and
                // the unlisted rank 41.
                ranked.emplace_back(rank == order.ranks.end() ? order.unlistedRank : rank->second, child);
            }
            // stable_sort keeps document order among equal ranks, so several markers, or several
            // unlisted children, keep their relative order. The example sorts to [note, marker,
            // foo].
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Comparing handles position by position decides whether anything moved. An element
            // already in order is left untouched and is not counted.
            bool same = true;
            for (size_t i = 0; i < current.size(); ++i) {
                if (ranked[i].second != current[i]) {
                    same = false;
                    break;
                }
            }
            if (!same) {
                ++fixCount;
                // Non-element children do not survive a re-order; element children are moved
                // (not copied) into their new order.
                pugi::xml_node child = element.last_child();
                // Walks backwards and takes the previous sibling before removing, since a removed
                // node's handle can no longer be used.
                while (child) {
                    pugi::xml_node previous = child.previous_sibling();
                    if (child.type() != pugi::node_element)
                        element.remove_child(child);
                    child = previous;
                }
                // Moving each node to the end in turn leaves the children in exactly the sorted
                // order. Because these are moves, handles held elsewhere still refer to the same
                // nodes.
                for (const auto& [rank, node] : ranked)
                    element.append_move(node);
            }
        }
    }
    // Recursion runs after this element's own fix, over its now-ordered element children; its
    // depth equals the nesting depth of the document.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            fixElementOrdering(child, fixCount);
    }
}
