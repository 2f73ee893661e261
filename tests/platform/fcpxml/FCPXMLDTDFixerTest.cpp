/*
 * Tests FCPXMLDTDFixer. elementOrders maps element names to their list of allowed child names, and
 * fix walks a pugixml document, reordering each listed element's children to match and returning
 * how many elements it changed. Children not in the list go last in their original order.
 * Whitespace and comments survive only in elements that are left as they were.
 */
#include "fcpxml/FCPXMLDTDFixer.h"
#include "fcpxml/FCPXMLDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Element names of the element children, joined by blanks.
std::string childNames(pugi::xml_node node)
{
    std::string names;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (!names.empty())
            names += ' ';
        // A whitespace-only text node also shows as "#text", since the parser below keeps such
        // nodes.
        names += child.type() == pugi::node_element ? child.name()
            : child.type() == pugi::node_comment ? "#comment"
                                                 : "#text";
    }
    return names;
}

struct Parsed {
    pugi::xml_document doc;
    explicit Parsed(const char* xml)
    {
        // parse_comments and parse_ws_pcdata keep comments and whitespace text, so the tests can
        // see whether fix preserves or drops them.
        doc.load_string(xml, pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata);
    }
    // This returns the first node matching the XPath, or a null node if none does.
    pugi::xml_node at(const char* xpath) const { return doc.select_node(xpath).node(); }
};

TEST(FCPXMLDTDFixerTest, TableHasSevenEntriesWithTheirDistinguishingDetails)
{
    const auto& orders = FCPXMLDTDFixer::elementOrders();
    EXPECT_EQ(orders.size(), 7u);
    const auto position = [&](const char* element, const char* child) {
        const auto& list = orders.at(element);
        const auto it = std::find(list.begin(), list.end(), child);
        // -1 means the child is not in that element's list at all.
        return it == list.end() ? -1 : int(it - list.begin());
    };
    EXPECT_EQ(orders.at("sync-clip").size(), 42u);
    EXPECT_EQ(orders.at("asset-clip").size(), 41u);
    EXPECT_EQ(orders.at("clip").size(), 42u);
    EXPECT_EQ(orders.at("mc-clip").size(), 25u);
    EXPECT_EQ(orders.at("gap").size(), 19u);
    EXPECT_EQ(orders.at("audio").size(), 23u);
    EXPECT_EQ(orders.at("video").size(), 35u);
    EXPECT_GE(position("sync-clip", "sync-source"), 0);
    EXPECT_EQ(position("sync-clip", "audio-channel-source"), -1);
    EXPECT_LT(position("clip", "spine"), position("clip", "audio"));
    EXPECT_GT(position("clip", "caption"), position("clip", "gap"));
    EXPECT_EQ(position("asset-clip", "caption"), position("asset-clip", "title") + 1);
    EXPECT_EQ(position("asset-clip", "spine"), position("asset-clip", "audition") + 1);
    EXPECT_EQ(position("asset-clip", "gap"), -1);
    EXPECT_EQ(position("mc-clip", "adjust-transform"), -1);
    EXPECT_GE(position("mc-clip", "mc-source"), 0);
}

TEST(FCPXMLDTDFixerTest, RepairsOrderAsTheTableSays)
{
    struct Case {
        const char* label;
        const char* xml;
        const char* xpath;      // the element whose children are checked
        const char* expected;   // its children afterwards
        // count is the number of elements fix reorders, not the number of children moved.
        int count;
    };
    // The case with a single child shows that such an element is never reordered, yet its own
    // children still are. The Clip case shows that names are matched case-sensitively.
    const Case cases[] = {
        { "keyword before note", "<fcpxml><clip><keyword/><note/></clip></fcpxml>", "/fcpxml/clip", "note keyword", 1 },
        { "already in order keeps whitespace",
          "<fcpxml><clip>\n  <marker/>\n  <rating/>\n  <keyword/>\n</clip></fcpxml>", "/fcpxml/clip",
          "#text marker #text rating #text keyword #text", 0 },
        { "unlisted child goes last in its own order",
          "<fcpxml><clip><keyword/><zzz a=\"1\"/><note/><yyy/><marker/></clip></fcpxml>", "/fcpxml/clip",
          "note marker keyword zzz yyy", 1 },
        { "re-sorted element loses its comment",
          "<fcpxml><clip><keyword/><!-- c --><note/></clip></fcpxml>", "/fcpxml/clip", "note keyword", 1 },
        { "element in order keeps its comment",
          "<fcpxml><clip><note/><!-- c --><keyword/></clip></fcpxml>", "/fcpxml/clip", "note #comment keyword", 0 },
        { "gap deep in a sequence is repaired",
          "<fcpxml><library><event><project><sequence><spine><gap><keyword/><title/></gap></spine></sequence>"
          "</project></event></library></fcpxml>",
          "//gap", "title keyword", 1 },
        { "single child never re-ordered but its children are",
          "<fcpxml><sync-clip><asset-clip><metadata/><audio/></asset-clip></sync-clip></fcpxml>",
          "//asset-clip", "audio metadata", 1 },
        { "sync-clip keeps spine before audio and caption after gap",
          "<fcpxml><sync-clip><caption/><gap/><audio/><spine/><sync-source/><keyword/></sync-clip></fcpxml>",
          "/fcpxml/sync-clip", "spine audio gap caption keyword sync-source", 1 },
        { "asset-clip puts caption after title and spine after audition",
          "<fcpxml><asset-clip><spine/><audition/><caption/><title/><adjust-volume/></asset-clip></fcpxml>",
          "/fcpxml/asset-clip", "adjust-volume title caption audition spine", 1 },
        { "mc-clip orders mc-source after panner",
          "<fcpxml><mc-clip><mc-source/><adjust-panner/><rating/><marker/></mc-clip></fcpxml>",
          "/fcpxml/mc-clip", "adjust-panner mc-source marker rating", 1 },
        { "names are matched exactly", "<fcpxml><Clip><keyword/><note/></Clip></fcpxml>", "/fcpxml/Clip",
          "keyword note", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Parsed parsed(c.xml);
        EXPECT_EQ(FCPXMLDTDFixer::fix(parsed.doc), c.count);
        EXPECT_EQ(childNames(parsed.at(c.xpath)), c.expected);
    }
}

TEST(FCPXMLDTDFixerTest, KeepsRelativeOrderAttributesAndCountsOncePerElement)
{
    Parsed parsed("<fcpxml><clip name=\"c\" offset=\"0s\"><keyword value=\"1\"/><marker/><keyword value=\"2\"/>"
                  "<note/><rating/></clip><asset-clip><keyword/><note/></asset-clip></fcpxml>");
    // Both clip and asset-clip are out of order, so the count is 2, even though several of clip's
    // children move.
    EXPECT_EQ(FCPXMLDTDFixer::fix(parsed.doc), 2);
    const pugi::xml_node clip = parsed.at("/fcpxml/clip");
    EXPECT_EQ(childNames(clip), "note marker rating keyword keyword");
    // The two keywords keep their relative order, and the clip's attributes keep theirs.
    EXPECT_STREQ(clip.select_node("keyword[1]").node().attribute("value").value(), "1");
    EXPECT_STREQ(clip.select_node("keyword[2]").node().attribute("value").value(), "2");
    EXPECT_STREQ(clip.first_attribute().name(), "name");
    EXPECT_STREQ(clip.last_attribute().name(), "offset");
    // A second pass finds nothing to do.
    EXPECT_EQ(FCPXMLDTDFixer::fix(parsed.doc), 0);
}

TEST(FCPXMLDTDFixerTest, DocumentWithoutRootGivesZero)
{
    pugi::xml_document empty;
    EXPECT_EQ(FCPXMLDTDFixer::fix(empty), 0);
    // A default FCPXMLDocument has no root, gives 0 and is still null afterwards.
    FCPXMLDocument document;
    EXPECT_EQ(FCPXMLDTDFixer::fix(document), 0);
    EXPECT_TRUE(document.isNull());
}

}
