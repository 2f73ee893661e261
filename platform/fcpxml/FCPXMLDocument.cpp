/*
 * Wraps a pugixml tree holding FCPXML in three layers. FCPXMLElement is a thin handle over a
 * pugi::xml_node, with QString attribute access, typed parsers and navigation that skips text and
 * comment nodes; on an empty handle its readers report absence. FCPXMLDocument owns the tree
 * through a private struct. load(), fromData() and fromXmlString() screen the input and funnel
 * into parseScreened(), which either keeps the source bytes or parses in place into a buffer the
 * document then owns. toData() normalises the declaration and doctype and hands the tree to the
 * local Serializer, save() writes that text atomically, and bookmarkPath() separately decodes a
 * file path out of bookmark bytes.
 */
#include "fcpxml/FCPXMLDocument.h"

#include "core/JsonEncoding.h"
#include "fcpxml/XMLSecurity.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Errors and kinds

FCPXMLError::FCPXMLError(Code code, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{
}

namespace {

// Maps an element name to its kind; both look-up directions use the one table.
struct KindEntry {
    const char* tag;
    FCPXMLElementKind kind;
};

// Each kind appears once, so fcpxmlTagForKind() finds a single tag per kind. The tags are unique
// too, so the order inside a bucket does not matter.
constexpr KindEntry kKindTable[] = {
    { "fcpxml", FCPXMLElementKind::FCPXML },
    { "resources", FCPXMLElementKind::Resources },
    { "library", FCPXMLElementKind::Library },
    { "event", FCPXMLElementKind::Event },
    { "project", FCPXMLElementKind::Project },
    { "sequence", FCPXMLElementKind::Sequence },
    { "spine", FCPXMLElementKind::Spine },
    { "import-options", FCPXMLElementKind::ImportOptions },
    { "format", FCPXMLElementKind::Format },
    { "asset", FCPXMLElementKind::Asset },
    { "media-rep", FCPXMLElementKind::MediaRep },
    { "bookmark", FCPXMLElementKind::Bookmark },
    { "effect", FCPXMLElementKind::Effect },
    { "locator", FCPXMLElementKind::Locator },
    { "media", FCPXMLElementKind::Media },
    { "multicam", FCPXMLElementKind::Multicam },
    { "mc-angle", FCPXMLElementKind::MCAngle },
    { "clip", FCPXMLElementKind::Clip },
    { "asset-clip", FCPXMLElementKind::AssetClip },
    { "sync-clip", FCPXMLElementKind::SyncClip },
    { "mc-clip", FCPXMLElementKind::MCClip },
    { "ref-clip", FCPXMLElementKind::RefClip },
    { "audio", FCPXMLElementKind::Audio },
    { "video", FCPXMLElementKind::Video },
    { "gap", FCPXMLElementKind::Gap },
    { "title", FCPXMLElementKind::Title },
    { "caption", FCPXMLElementKind::Caption },
    { "audition", FCPXMLElementKind::Audition },
    { "live-drawing", FCPXMLElementKind::LiveDrawing },
    { "marker", FCPXMLElementKind::Marker },
    { "chapter-marker", FCPXMLElementKind::ChapterMarker },
    { "analysis-marker", FCPXMLElementKind::AnalysisMarker },
    { "keyword", FCPXMLElementKind::Keyword },
    { "rating", FCPXMLElementKind::Rating },
    { "note", FCPXMLElementKind::Note },
    { "conform-rate", FCPXMLElementKind::ConformRate },
    { "timeMap", FCPXMLElementKind::TimeMap },
    { "timept", FCPXMLElementKind::TimePoint },
    { "mc-source", FCPXMLElementKind::MCSource },
    { "metadata", FCPXMLElementKind::Metadata },
    { "md", FCPXMLElementKind::MetadataItem },
    { "text", FCPXMLElementKind::Text },
    { "text-style", FCPXMLElementKind::TextStyle },
    { "text-style-def", FCPXMLElementKind::TextStyleDef },
    { "collection-folder", FCPXMLElementKind::CollectionFolder },
    { "keyword-collection", FCPXMLElementKind::KeywordCollection },
    { "smart-collection", FCPXMLElementKind::SmartCollection },
};

// The kind table bucketed by the tag's first byte: a look-up compares a handful of names
// instead of hashing the tag (kinds are asked for on every element an import walks).
struct KindBuckets {
    // Pointers into kKindTable, which has static storage, so they stay valid. The 'm' bucket, for
    // instance, holds nine tags, from marker to multicam.
    std::vector<const KindEntry*> byFirstByte[256];
    KindBuckets()
    {
        for (const KindEntry& entry : kKindTable)
            byFirstByte[static_cast<unsigned char>(entry.tag[0])].push_back(&entry);
    }
};

const KindBuckets& kindBuckets()
{
    // Built once on first use.
    static const KindBuckets buckets;
    return buckets;
}

// The element names that isStoryTag(), storyItems(), primaryItem() and anchoredItems() count as
// story items.
constexpr const char* kStoryTags[] = {
    "asset-clip", "audio", "audition", "caption", "clip", "gap", "live-drawing",
    "mc-clip", "ref-clip", "spine", "sync-clip", "title", "video",
};

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// A text as UTF-8 for pugixml; kept alive for the duration of the call.
struct Utf8 {
    // Owns the encoded bytes, so c_str() stays valid while the Utf8 lives. A temporary such as
    // Utf8(value).c_str() passed as an argument lasts until the call returns.
    explicit Utf8(const QString& text) : bytes(text.toUtf8()) {}
    const char* c_str() const { return bytes.constData(); }
    QByteArray bytes;
};

// What a byte needs in text content and in attribute values.
enum Escape : unsigned char { TextSpecial = 1, AttributeSpecial = 2 };
// One byte of flags per byte value. A byte with no flag for the current mode is copied as it is,
// and that includes every byte of a multi-byte UTF-8 sequence.
struct EscapeTable {
    unsigned char entries[256] = {};
    constexpr EscapeTable()
    {
        // The NUL terminator is flagged in both modes, which is what stops escaped()'s scan at the
        // end of the string.
        for (int c = 0; c < 0x20; ++c)
            entries[c] = TextSpecial | AttributeSpecial;   // control characters, and the end
        // Line feed and tab are special only in attributes, so in text they are written raw.
        // Carriage return keeps both flags from the loop, so it becomes &#13; in text as well.
        entries[int('\n')] = AttributeSpecial;
        entries[int('\t')] = AttributeSpecial;
        // A double quote needs escaping only inside the double-quoted attribute values.
        entries[int('"')] = AttributeSpecial;
        entries[int('&')] = TextSpecial | AttributeSpecial;
        entries[int('<')] = TextSpecial | AttributeSpecial;
        entries[int('>')] = TextSpecial | AttributeSpecial;
    }
};
// Filled at compile time by the constexpr constructor.
constexpr EscapeTable kEscapes {};

// Writes a tree the way the editing application writes FCPXML: 4-space indentation, empty
// elements as "<name/>", attribute values in double quotes. Attribute values escape line breaks
// and tabs as character references so that they survive a re-read; control characters that
// XML 1.0 cannot carry are left out.
//
// The text goes straight into the output's storage through a cursor (the output grows by
// doubling), and text is copied in runs between the characters that need escaping, found
// through a lookup table: a large document is written at memory speed.
class Serializer {
public:
    // The output buffer is sized to its full capacity up front and written through a raw cursor.
    // Its size is trimmed to the bytes actually written only at the end of document().
    explicit Serializer(QByteArray& out, qsizetype expectedSize)
        : m_out(out)
    {
        // At least 4096 bytes, so even a tiny tree needs no early growth.
        m_out.resize(std::max<qsizetype>(expectedSize, 4096));
        m_cursor = m_out.data();
        m_end = m_cursor + m_out.size();
    }

    void document(const pugi::xml_node& doc)
    {
        // Top-level nodes (declaration, doctype, comments and the root element) start at depth 0,
        // each followed by a line break.
        for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling())
            node(child, 0, true);
        // Drops the unused tail of the capacity.
        m_out.resize(m_cursor - m_out.data());
    }

private:
    void reserve(size_t length)
    {
        // Growth keeps the written bytes and re-derives both pointers from their offset, because
        // resize() may reallocate. Example: a size of 4096 with 4000 used and 200 wanted grows to
        // max(8192, 4000 + 200 + 4096) = 8296.
        if (size_t(m_end - m_cursor) >= length)
            return;
        const qsizetype used = m_cursor - m_out.data();
        m_out.resize(std::max<qsizetype>(m_out.size() * 2, used + qsizetype(length) + 4096));
        m_cursor = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    void put(const char* text, size_t length)
    {
        // Every write reserves first, so the memcpy never passes m_end.
        reserve(length);
        std::memcpy(m_cursor, text, length);
        m_cursor += length;
    }

    // N counts the literal's terminator, so "&amp;" (N = 6) writes 5 bytes.
    template<size_t N>
    void literal(const char (&text)[N]) { put(text, N - 1); }

    void put(char c)
    {
        reserve(1);
        *m_cursor++ = c;
    }

    // Written without escaping: element and attribute names, and the bodies of processing
    // instructions, doctypes and comments.
    void raw(const char* text) { put(text, std::strlen(text)); }

    void indent(int depth)
    {
        // Four spaces per level.
        const size_t length = size_t(depth) * 4;
        reserve(length);
        std::memset(m_cursor, ' ', length);
        m_cursor += length;
    }

    // Copies the longest run of bytes that need nothing in one put(), then handles the byte that
    // stopped the scan. Example in attribute mode: a"b<c gives a&quot;b&lt;c.
    void escaped(const char* text, bool attribute)
    {
        const unsigned char mask = attribute ? AttributeSpecial : TextSpecial;
        const char* p = text;
        for (;;) {
            const char* run = p;
            // This loop always ends, since the NUL byte is flagged for both masks.
            while (!(kEscapes.entries[static_cast<unsigned char>(*p)] & mask))
                ++p;
            put(run, size_t(p - run));
            switch (*p) {
            case '\0': return;
            case '&': literal("&amp;"); break;
            case '<': literal("&lt;"); break;
            case '>': literal("&gt;"); break;
            case '"': literal("&quot;"); break;
            case '\n': literal("&#10;"); break;
            case '\r': literal("&#13;"); break;
            case '\t': literal("&#9;"); break;
            // Only reached for control bytes without a case here; they produce no output.
            default: break;   // other control characters are left out
            }
            // Steps past the byte just handled; the NUL case has already returned.
            ++p;
        }
    }

    // pretty decides whether the node gets indentation before it and a line break after it. It is
    // false inside elements that hold text.
    void node(const pugi::xml_node& n, int depth, bool pretty)
    {
        switch (n.type()) {
        case pugi::node_declaration:
        case pugi::node_pi:
            if (pretty)
                indent(depth);
            literal("<?");
            raw(n.name());
            // A declaration carries its fields as attributes (version, encoding), written with the
            // same escaping as element attributes. A processing instruction's value is written raw
            // after one space, or not at all when it is empty.
            if (n.type() == pugi::node_declaration) {
                attributes(n);
            } else if (*n.value()) {
                put(' ');
                raw(n.value());
            }
            literal("?>");
            break;
        case pugi::node_doctype:
            if (pretty)
                indent(depth);
            literal("<!DOCTYPE ");
            // The value is the doctype body, so a value of fcpxml gives <!DOCTYPE fcpxml>.
            raw(n.value());
            put('>');
            // The editing application leaves one empty line after the doctype.
            if (pretty)
                put('\n');
            break;
        case pugi::node_comment:
            if (pretty)
                indent(depth);
            literal("<!--");
            raw(n.value());
            literal("-->");
            break;
        case pugi::node_pcdata:
            // Text gets no indentation, and the text escaping leaves line feeds and tabs literal.
            escaped(n.value(), false);
            break;
        case pugi::node_cdata: {
            // "]]>" cannot stand inside one section; it is split across two.
            literal("<![CDATA[");
            const char* value = n.value();
            // Example: a]]>b becomes <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as a]]>b.
            for (const char* split; (split = std::strstr(value, "]]>")); value = split + 3) {
                put(value, size_t(split - value));
                literal("]]]]><![CDATA[>");
            }
            raw(value);
            literal("]]>");
            break;
        }
        case pugi::node_element:
            // element() writes its own trailing line break, hence the early return.
            element(n, depth, pretty);
            return;
        // Other node types produce nothing, not even a line break.
        default:
            return;
        }
        if (pretty)
            put('\n');
    }

    void attributes(const pugi::xml_node& n)
    {
        // Attributes keep their stored order.
        for (pugi::xml_attribute attr = n.first_attribute(); attr; attr = attr.next_attribute()) {
            put(' ');
            raw(attr.name());
            literal("=\"");
            escaped(attr.value(), true);
            put('"');
        }
    }

    void element(const pugi::xml_node& n, int depth, bool pretty)
    {
        if (pretty)
            indent(depth);
        put('<');
        raw(n.name());
        attributes(n);
        pugi::xml_node first = n.first_child();
        // An element without any child node, text included, is written self-closed.
        if (!first) {
            literal("/>");
        } else {
            // Text content is written exactly as it is: an element that holds text (alone or
            // mixed with elements) gets no added line breaks or indentation inside it.
            bool hasText = false;
            for (pugi::xml_node child = first; child; child = child.next_sibling()) {
                if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                    hasText = true;
                    break;
                }
            }
            put('>');
            // Once an element holds text, its whole subtree is written compact, because the flag
            // is passed down as false.
            const bool prettyChildren = pretty && !hasText;
            if (prettyChildren)
                put('\n');
            for (pugi::xml_node child = first; child; child = child.next_sibling())
                node(child, depth + 1, prettyChildren);
            // The closing tag is indented only when the children were on lines of their own.
            if (prettyChildren)
                indent(depth);
            literal("</");
            raw(n.name());
            put('>');
        }
        if (pretty)
            put('\n');
    }

    // The caller's buffer. m_cursor and m_end point into it, so its size may change only through
    // reserve().
    QByteArray& m_out;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
};

// Scans UTF-16 code units for a high surrogate not followed by a low one, or a low surrogate not
// preceded by a high one. A valid pair is skipped as one character, while a lone U+D800 returns
// true.
bool hasLoneSurrogate(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            return true;
        }
        if (c.isLowSurrogate())
            return true;
    }
    return false;
}

}

FCPXMLElementKind fcpxmlKindForTag(const char* tag)
{
    // Null and empty tags are Unknown without a look-up.
    if (!tag || !*tag)
        return FCPXMLElementKind::Unknown;
    for (const KindEntry* entry : kindBuckets().byFirstByte[static_cast<unsigned char>(tag[0])]) {
        // Skips the first byte, which every entry in this bucket shares with the tag.
        if (std::strcmp(entry->tag + 1, tag + 1) == 0)
            return entry->kind;
    }
    return FCPXMLElementKind::Unknown;
}

const char* fcpxmlTagForKind(FCPXMLElementKind kind)
{
    for (const KindEntry& entry : kKindTable) {
        if (entry.kind == kind)
            return entry.tag;
    }
    // A kind missing from the table, such as Unknown, gives an empty tag.
    return "";
}

// ---------------------------------------------------------------------------------------------
// FCPXMLElement

QString FCPXMLElement::tagName() const
{
    return fromUtf8(m_node.name());
}

FCPXMLElementKind FCPXMLElement::kind() const
{
    // An empty handle is Unknown.
    return m_node ? fcpxmlKindForTag(m_node.name()) : FCPXMLElementKind::Unknown;
}

bool FCPXMLElement::hasTag(const char* tag) const
{
    // An exact, case-sensitive name match.
    return m_node && std::strcmp(m_node.name(), tag) == 0;
}

bool FCPXMLElement::hasAttribute(const char* name) const
{
    // On an empty handle pugixml yields a null attribute, so this is false. The other attribute
    // readers below rely on the same behaviour.
    return bool(m_node.attribute(name));
}

std::optional<QString> FCPXMLElement::attribute(const char* name) const
{
    const pugi::xml_attribute attr = m_node.attribute(name);
    // Absent gives nullopt while an empty value gives an empty string, so callers can tell the two
    // apart.
    if (!attr)
        return std::nullopt;
    return fromUtf8(attr.value());
}

QString FCPXMLElement::attributeOr(const char* name, const QString& fallback) const
{
    const pugi::xml_attribute attr = m_node.attribute(name);
    return attr ? fromUtf8(attr.value()) : fallback;
}

void FCPXMLElement::setAttribute(const char* name, const char* value)
{
    // Setters on an empty handle do nothing.
    if (!m_node)
        return;
    pugi::xml_attribute attr = m_node.attribute(name);
    // An existing attribute keeps its position; a new one goes last.
    if (!attr)
        attr = m_node.append_attribute(name);
    attr.set_value(value);
}

void FCPXMLElement::setAttribute(const char* name, const QString& value)
{
    setAttribute(name, Utf8(value).c_str());
}

void FCPXMLElement::setAttributeAfter(const char* name, const QString& value, const char* after)
{
    if (!m_node)
        return;
    pugi::xml_attribute attr = m_node.attribute(name);
    if (!attr) {
        // A new attribute goes directly after the anchor when the anchor exists, else last.
        // Example: on <clip offset="0s" name="x">, setAttributeAfter("duration", v, "offset")
        // gives the order offset, duration, name.
        const pugi::xml_attribute anchor = after ? m_node.attribute(after) : pugi::xml_attribute();
        attr = anchor ? m_node.insert_attribute_after(name, anchor) : m_node.append_attribute(name);
    }
    attr.set_value(Utf8(value).c_str());
}

bool FCPXMLElement::removeAttribute(const char* name)
{
    // Removes the first attribute of that name. Returns false when there is none or the handle is
    // empty.
    return m_node && m_node.remove_attribute(name);
}

QList<std::pair<QString, QString>> FCPXMLElement::attributes() const
{
    QList<std::pair<QString, QString>> list;
    // Pairs keep document order, duplicates included.
    for (const pugi::xml_attribute& attr : m_node.attributes())
        list.append({ fromUtf8(attr.name()), fromUtf8(attr.value()) });
    return list;
}

QStringList FCPXMLElement::attributeNames() const
{
    QStringList names;
    for (const pugi::xml_attribute& attr : m_node.attributes())
        names.append(fromUtf8(attr.name()));
    return names;
}

std::optional<ExactTime> FCPXMLElement::timeAttribute(const char* name) const
{
    const pugi::xml_attribute attr = m_node.attribute(name);
    if (!attr)
        return std::nullopt;
    // A present attribute is handed to ExactTime::parse as raw UTF-8 bytes.
    return ExactTime::parse(std::string_view(attr.value()));
}

void FCPXMLElement::setTimeAttribute(const char* name, const ExactTime& time)
{
    char buffer[64];
    // One byte is held back for the terminator; a length of zero or less leaves an empty string.
    const int length = time.toChars(buffer, int(sizeof buffer) - 1);
    buffer[length > 0 ? length : 0] = '\0';
    setAttribute(name, buffer);
}

std::optional<int64_t> FCPXMLElement::intAttribute(const char* name) const
{
    const pugi::xml_attribute attr = m_node.attribute(name);
    if (!attr)
        return std::nullopt;
    bool ok = false;
    // Surrounding whitespace is trimmed, and the rest must be a whole base-10 number. " 42 " gives
    // 42, while "12a", "4.0" and values beyond 64 bits give nullopt.
    const qlonglong value = QByteArray(attr.value()).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}

std::optional<bool> FCPXMLElement::boolAttribute(const char* name) const
{
    const pugi::xml_attribute attr = m_node.attribute(name);
    if (!attr)
        return std::nullopt;
    const std::string_view value(attr.value());
    // Only these four exact spellings count; "TRUE" or "yes" give nullopt.
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    return std::nullopt;
}

std::optional<int> FCPXMLElement::lane() const
{
    const std::optional<int64_t> value = intAttribute("lane");
    // A value outside the int range is treated like an absent lane.
    if (!value || *value < INT_MIN || *value > INT_MAX)
        return std::nullopt;
    return int(*value);
}

QList<int> FCPXMLElement::srcCh() const
{
    QList<int> channels;
    const pugi::xml_attribute attr = m_node.attribute("srcCh");
    if (!attr)
        return channels;
    // Comma-separated. Entries that do not parse are skipped, so "1, 2,x" gives [1, 2].
    const QList<QByteArray> parts = QByteArray(attr.value()).split(',');
    for (const QByteArray& part : parts) {
        bool ok = false;
        const int channel = part.trimmed().toInt(&ok);
        if (ok)
            channels.append(channel);
    }
    return channels;
}

QString FCPXMLElement::text() const
{
    // pugixml's text() reads the first text or CDATA child.
    return fromUtf8(m_node.text().get());
}

void FCPXMLElement::setText(const QString& text)
{
    if (m_node)
        m_node.text().set(Utf8(text).c_str());
}

FCPXMLElement FCPXMLElement::parent() const
{
    // For the root element this wraps the document node rather than an empty handle.
    return FCPXMLElement(m_node.parent());
}

FCPXMLElement FCPXMLElement::nextSibling() const
{
    // Skips text, comment and other non-element siblings; the end of the list gives an empty
    // handle.
    pugi::xml_node n = m_node.next_sibling();
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return FCPXMLElement(n);
}

FCPXMLElement FCPXMLElement::previousSibling() const
{
    pugi::xml_node n = m_node.previous_sibling();
    while (n && n.type() != pugi::node_element)
        n = n.previous_sibling();
    return FCPXMLElement(n);
}

std::vector<FCPXMLElement> FCPXMLElement::children() const
{
    std::vector<FCPXMLElement> list;
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            list.emplace_back(child);
    }
    return list;
}

std::vector<FCPXMLElement> FCPXMLElement::children(const char* tag) const
{
    std::vector<FCPXMLElement> list;
    // Matches elements by exact name, in document order.
    for (pugi::xml_node child = m_node.child(tag); child; child = child.next_sibling(tag))
        list.emplace_back(child);
    return list;
}

std::vector<FCPXMLElement> FCPXMLElement::children(FCPXMLElementKind kind) const
{
    // Goes through the kind table's tag.
    return children(fcpxmlTagForKind(kind));
}

FCPXMLElement FCPXMLElement::firstChild() const
{
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            return FCPXMLElement(child);
    }
    // An empty handle when there are no element children.
    return {};
}

FCPXMLElement FCPXMLElement::firstChild(const char* tag) const
{
    // Unlike firstChild(), this matches only the given name.
    return FCPXMLElement(m_node.child(tag));
}

FCPXMLElement FCPXMLElement::firstChild(FCPXMLElementKind kind) const
{
    return firstChild(fcpxmlTagForKind(kind));
}

std::vector<FCPXMLElement> FCPXMLElement::descendants(const char* tag) const
{
    // Returns every matching element below this one in document order, excluding this element
    // itself.
    std::vector<FCPXMLElement> list;
    if (!m_node)
        return list;
    // Iterative depth-first walk in document order.
    pugi::xml_node current = m_node.first_child();
    while (current) {
        // All node types are visited, but only elements can match.
        if (current.type() == pugi::node_element && std::strcmp(current.name(), tag) == 0)
            list.emplace_back(current);
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling, stopping at this element so the
        // walk never leaves its subtree.
        while (current && current != m_node && !current.next_sibling())
            current = current.parent();
        if (!current || current == m_node)
            break;
        current = current.next_sibling();
    }
    return list;
}

int FCPXMLElement::childCount() const
{
    int count = 0;
    // Counts element children only, matching children().size().
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            ++count;
    }
    return count;
}

FCPXMLElement FCPXMLElement::appendChild(const char* tag)
{
    // On an empty handle pugixml returns an empty node, so the result is an empty element.
    return FCPXMLElement(m_node.append_child(tag));
}

FCPXMLElement FCPXMLElement::prependChild(const char* tag)
{
    return FCPXMLElement(m_node.prepend_child(tag));
}

FCPXMLElement FCPXMLElement::insertChildBefore(const char* tag, const FCPXMLElement& before)
{
    // before must be a child of this element; otherwise pugixml inserts nothing and the result is
    // empty.
    return FCPXMLElement(m_node.insert_child_before(tag, before.m_node));
}

FCPXMLElement FCPXMLElement::insertChildAfter(const char* tag, const FCPXMLElement& after)
{
    return FCPXMLElement(m_node.insert_child_after(tag, after.m_node));
}

FCPXMLElement FCPXMLElement::appendCopy(const FCPXMLElement& source)
{
    // Copies the whole subtree; the source stays where it is.
    return FCPXMLElement(m_node.append_copy(source.m_node));
}

FCPXMLElement FCPXMLElement::insertCopyBefore(const FCPXMLElement& source, const FCPXMLElement& before)
{
    return FCPXMLElement(m_node.insert_copy_before(source.m_node, before.m_node));
}

FCPXMLElement FCPXMLElement::insertCopyAfter(const FCPXMLElement& source, const FCPXMLElement& after)
{
    return FCPXMLElement(m_node.insert_copy_after(source.m_node, after.m_node));
}

FCPXMLElement FCPXMLElement::appendMove(const FCPXMLElement& moved)
{
    // Relinks the node rather than copying it, so handles to it stay valid at the new place.
    return FCPXMLElement(m_node.append_move(moved.m_node));
}

FCPXMLElement FCPXMLElement::insertMoveBefore(const FCPXMLElement& moved, const FCPXMLElement& before)
{
    return FCPXMLElement(m_node.insert_move_before(moved.m_node, before.m_node));
}

bool FCPXMLElement::removeChild(const FCPXMLElement& child)
{
    // The child's subtree is freed, and other handles to it must not be used afterwards.
    return m_node && child.m_node && m_node.remove_child(child.m_node);
}

bool FCPXMLElement::remove()
{
    if (!m_node)
        return false;
    pugi::xml_node parentNode = m_node.parent();
    const bool removed = parentNode && parentNode.remove_child(m_node);
    // This handle is cleared so it no longer refers to the freed node.
    if (removed)
        m_node = pugi::xml_node();
    return removed;
}

bool FCPXMLElement::isStoryTag(const char* tag)
{
    // A linear scan over the thirteen story tags.
    if (!tag)
        return false;
    for (const char* storyTag : kStoryTags) {
        if (std::strcmp(storyTag, tag) == 0)
            return true;
    }
    return false;
}

bool FCPXMLElement::isStoryElement() const
{
    return m_node && isStoryTag(m_node.name());
}

std::vector<FCPXMLElement> FCPXMLElement::storyItems() const
{
    std::vector<FCPXMLElement> list;
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && isStoryTag(child.name()))
            list.emplace_back(child);
    }
    return list;
}

FCPXMLElement FCPXMLElement::primaryItem() const
{
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        // The presence of lane decides, not its value. A child with lane="0" counts as anchored,
        // and the first story child without lane is the primary one.
        if (child.type() == pugi::node_element && isStoryTag(child.name()) && !child.attribute("lane"))
            return FCPXMLElement(child);
    }
    return {};
}

std::vector<FCPXMLElement> FCPXMLElement::anchoredItems() const
{
    std::vector<FCPXMLElement> list;
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        // Every story child with a lane attribute, in document order.
        if (child.type() == pugi::node_element && isStoryTag(child.name()) && child.attribute("lane"))
            list.emplace_back(child);
    }
    return list;
}

std::vector<FCPXMLElement> FCPXMLElement::markers() const
{
    std::vector<FCPXMLElement> list;
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name(child.name());
        // The three marker kinds, kept in document order.
        if (name == "marker" || name == "chapter-marker" || name == "analysis-marker")
            list.emplace_back(child);
    }
    return list;
}

std::vector<FCPXMLTimePoint> FCPXMLElement::timePoints() const
{
    std::vector<FCPXMLTimePoint> points;
    // Works on a timeMap itself or on an element that holds one.
    const FCPXMLElement map = hasTag("timeMap") ? *this : timeMapElement();
    for (const FCPXMLElement& point : map.children("timept"))
        points.push_back({ point.timeAttribute("time"), point.timeAttribute("value"), point.attribute("interp") });
    return points;
}

std::vector<FCPXMLMetadataItem> FCPXMLElement::metadata() const
{
    std::vector<FCPXMLMetadataItem> items;
    // The same dual use as timePoints(): a metadata element itself, or the element that owns one.
    const FCPXMLElement container = hasTag("metadata") ? *this : metadataElement();
    for (const FCPXMLElement& md : container.children("md")) {
        FCPXMLMetadataItem item;
        item.key = md.attributeOr("key");
        item.value = md.attribute("value");
        item.displayName = md.attribute("displayName");
        const FCPXMLElement array = md.firstChild("array");
        if (array) {
            for (const FCPXMLElement& entry : array.children("string"))
                item.array.append(entry.text());
        }
        // An explicit type wins. Otherwise an array child makes the item Array, a value makes it
        // String, and neither makes it Unsupported. Example: <md key="k" value="v"/> is String,
        // while type="bool" is Unsupported.
        const std::optional<QString> type = md.attribute("type");
        if (type) {
            // Built once on first use.
            static const QHash<QString, FCPXMLMetadataItem::Type> types = {
                { QStringLiteral("string"), FCPXMLMetadataItem::Type::String },
                { QStringLiteral("boolean"), FCPXMLMetadataItem::Type::Boolean },
                { QStringLiteral("integer"), FCPXMLMetadataItem::Type::Integer },
                { QStringLiteral("float"), FCPXMLMetadataItem::Type::Float },
                { QStringLiteral("date"), FCPXMLMetadataItem::Type::Date },
                { QStringLiteral("timecode"), FCPXMLMetadataItem::Type::Timecode },
            };
            item.type = types.value(*type, FCPXMLMetadataItem::Type::Unsupported);
        } else if (array) {
            item.type = FCPXMLMetadataItem::Type::Array;
        } else if (item.value) {
            item.type = FCPXMLMetadataItem::Type::String;
        } else {
            item.type = FCPXMLMetadataItem::Type::Unsupported;
        }
        items.push_back(std::move(item));
    }
    return items;
}

FCPXMLElement FCPXMLElement::mediaRep(const QString& kind) const
{
    const QByteArray wanted = kind.toUtf8();
    for (pugi::xml_node rep = m_node.child("media-rep"); rep; rep = rep.next_sibling("media-rep")) {
        const pugi::xml_attribute kindAttr = rep.attribute("kind");
        // The kind defaults to "original-media" when not written.
        const char* repKind = kindAttr ? kindAttr.value() : "original-media";
        if (wanted == repKind)
            return FCPXMLElement(rep);
    }
    // An asset with src on itself serves as its own original-media representation when no
    // media-rep matches.
    if (hasTag("asset") && m_node.attribute("src") && kind == QStringLiteral("original-media"))
        return *this;
    return {};
}

std::optional<QUrl> FCPXMLElement::src() const
{
    const std::optional<QString> text = attribute("src");
    // Empty or unparsable values give nullopt.
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QByteArray> FCPXMLElement::bookmark() const
{
    const FCPXMLElement element = firstChild("bookmark");
    if (!element)
        return std::nullopt;
    // The element text is trimmed and base64-decoded. An absent bookmark child gives nullopt; an
    // empty one gives an empty array.
    return QByteArray::fromBase64(element.text().trimmed().toLatin1());
}

// ---------------------------------------------------------------------------------------------
// FCPXMLDocument

struct FCPXMLDocument::Private {
    // The tree; every FCPXMLElement handle points into it.
    pugi::xml_document doc;
    // The bytes the document was parsed from, when kept; they also size the serializer's first
    // buffer.
    QByteArray source;
    QByteArray parseBuffer; // the bytes an in-place parse points into; lives as long as doc
    // The file actually read; empty for documents built from data.
    QString path;
};

// Every document starts with its own empty tree.
FCPXMLDocument::FCPXMLDocument()
    : d(std::make_unique<Private>())
{
}

FCPXMLDocument::~FCPXMLDocument() = default;
FCPXMLDocument::FCPXMLDocument(FCPXMLDocument&&) noexcept = default;
// A moved-from document has no Private, which isNull() accounts for.
FCPXMLDocument& FCPXMLDocument::operator=(FCPXMLDocument&&) noexcept = default;

FCPXMLDocument FCPXMLDocument::clone() const
{
    FCPXMLDocument copy;
    // Deep-copies every top-level node, declaration and doctype included; the copy gets no parse
    // buffer.
    for (pugi::xml_node child = d->doc.first_child(); child; child = child.next_sibling())
        copy.d->doc.append_copy(child);
    copy.d->source = d->source;
    copy.d->path = d->path;
    return copy;
}

FCPXMLDocument FCPXMLDocument::create(const QString& version)
{
    FCPXMLDocument document;
    // Writes the declaration, the fcpxml doctype, and a root carrying the given version and an
    // empty resources element.
    pugi::xml_node declaration = document.d->doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    document.d->doc.append_child(pugi::node_doctype).set_value("fcpxml");
    pugi::xml_node root = document.d->doc.append_child("fcpxml");
    root.append_attribute("version").set_value(Utf8(version).c_str());
    root.append_child("resources");
    return document;
}

unsigned int FCPXMLDocument::parseOptions()
{
    // Keeps declarations, doctypes, comments and processing instructions so they can be written
    // back. Whitespace-only text is also kept when it is an element's only child, as in <text>
    // </text>.
    return pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_comments
        | pugi::parse_pi | pugi::parse_ws_pcdata_single;
}

bool FCPXMLDocument::isBundlePath(const QString& path)
{
    QString cleaned = path;
    // Trailing slashes are stripped (a lone / is kept), so "clip.fcpxmld/" still has the suffix.
    // The suffix comparison ignores case.
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    return QFileInfo(cleaned).suffix().compare(QStringLiteral("fcpxmld"), Qt::CaseInsensitive) == 0;
}

QString FCPXMLDocument::documentFilePath(const QString& path)
{
    // A bundle path maps to its Info.fcpxml; anything else is the file itself.
    if (isBundlePath(path))
        return QDir(path).filePath(QStringLiteral("Info.fcpxml"));
    return path;
}

FCPXMLDocument FCPXMLDocument::parseScreened(QByteArray data, const QString& path, SourceText source)
{
    FCPXMLDocument document;
    pugi::xml_parse_result result;
    if (source == SourceText::Keep) {
        // load_buffer parses from a copy, so data is still intact afterwards and can be kept as
        // the source.
        result = document.d->doc.load_buffer(data.constData(), size_t(data.size()), parseOptions(), pugi::encoding_auto);
    } else {
        // The parser writes into the buffer (terminators, decoded references), so it must be ours alone.
        QByteArray& buffer = document.d->parseBuffer;
        buffer = std::move(data);
        // detach() gives the buffer its own bytes in case data was shared with another QByteArray.
        buffer.detach();
        // Node names and values point into parseBuffer, which Private keeps for as long as the
        // document lives.
        result = document.d->doc.load_buffer_inplace(buffer.data(), size_t(buffer.size()), parseOptions(),
                                                     pugi::encoding_auto);
    }
    if (!result) {
        // The offset is the byte position that pugixml reports.
        throw FCPXMLError(FCPXMLError::Code::ParseFailed,
                          QStringLiteral("XML parse error at offset %1: %2")
                              .arg(qlonglong(result.offset))
                              .arg(QString::fromUtf8(result.description())));
    }
    const pugi::xml_node root = document.d->doc.document_element();
    // A document without any element also lands here, with an empty name in the message.
    if (!root || std::strcmp(root.name(), "fcpxml") != 0) {
        throw FCPXMLError(FCPXMLError::Code::NotFCPXML,
                          QStringLiteral("The document is not FCPXML: its root element is <%1>, not <fcpxml>.")
                              .arg(QString::fromUtf8(root.name())));
    }
    // Otherwise sourceData() stays empty.
    if (source == SourceText::Keep)
        document.d->source = std::move(data);
    document.d->path = path;
    return document;
}

FCPXMLDocument FCPXMLDocument::load(const QString& path, const QString& context, SourceText source)
{
    const QString file = documentFilePath(path);
    // Reading and screening are done by XMLSecurity. The stored path is the file read, not the
    // bundle folder.
    QByteArray data = XMLSecurity::readScreenedFile(file, context);
    return parseScreened(std::move(data), file, source);
}

FCPXMLDocument FCPXMLDocument::load(const QUrl& url, const QString& context, SourceText source)
{
    // Only file URLs are accepted.
    if (!url.isLocalFile())
        throw FCPXMLError(FCPXMLError::Code::NotAFileURL,
                          QStringLiteral("Not a file URL: %1").arg(url.toDisplayString()));
    return load(url.toLocalFile(), context, source);
}

FCPXMLDocument FCPXMLDocument::fromData(const QByteArray& data, const QString& context)
{
    // Entity declarations are rejected before parsing. The data is kept as the source, and no path
    // is set.
    XMLSecurity::rejectXMLEntityDeclarations(data, context);
    return parseScreened(data, QString(), SourceText::Keep);
}

FCPXMLDocument FCPXMLDocument::fromXmlString(const QString& xml)
{
    // Text with lone surrogates has no exact UTF-8 form, so it is refused instead of being
    // encoded.
    if (hasLoneSurrogate(xml))
        throw FCPXMLError(FCPXMLError::Code::InvalidUTF8, QStringLiteral("Invalid UTF-8 string"));
    return fromData(xml.toUtf8(), QStringLiteral("FCPXML(xmlString:)"));
}

const QByteArray& FCPXMLDocument::sourceData() const
{
    return d->source;
}

const QString& FCPXMLDocument::sourcePath() const
{
    return d->path;
}

bool FCPXMLDocument::isNull() const
{
    // True for a moved-from document and for one without a root element.
    return !d || !d->doc.document_element();
}

FCPXMLElement FCPXMLDocument::root() const
{
    return FCPXMLElement(d->doc.document_element());
}

QString FCPXMLDocument::version() const
{
    // Empty when the root has no version.
    return root().attributeOr("version");
}

void FCPXMLDocument::setVersion(const QString& version)
{
    FCPXMLElement r = root();
    if (!r)
        return;
    // A new version attribute goes first, as the editing application writes it.
    if (!r.hasAttribute("version"))
        r.node().prepend_attribute("version");
    // The empty attribute is added first so that setAttribute() fills it in place: <fcpxml
    // foo="x"> becomes <fcpxml version="v" foo="x">.
    r.setAttribute("version", version);
}

FCPXMLElement FCPXMLDocument::resourcesElement() const
{
    return root().firstChild("resources");
}

FCPXMLElement FCPXMLDocument::ensureResources()
{
    FCPXMLElement existing = resourcesElement();
    if (existing)
        return existing;
    FCPXMLElement r = root();
    if (!r)
        return {};
    // <resources> comes after <import-options>, before everything else.
    FCPXMLElement options = r.firstChild("import-options");
    return options ? r.insertChildAfter("resources", options) : r.prependChild("resources");
}

std::vector<FCPXMLElement> FCPXMLDocument::resources() const
{
    // All element children of resources; empty when there is no resources element.
    return resourcesElement().children();
}

QHash<QString, FCPXMLElement> FCPXMLDocument::resourceIndex() const
{
    QHash<QString, FCPXMLElement> index;
    for (const FCPXMLElement& resource : resources()) {
        // Resources whose id() gives nothing are skipped. On duplicate ids the later resource
        // wins, because insert replaces.
        const std::optional<QString> id = resource.id();
        if (id)
            index.insert(*id, resource);
    }
    return index;
}

FCPXMLElement FCPXMLDocument::resource(const QString& id) const
{
    const QByteArray wanted = id.toUtf8();
    FCPXMLElement found;
    for (const FCPXMLElement& resource : resources()) {
        // Ids are compared as raw UTF-8. The hasAttribute check keeps an empty id from matching a
        // resource without an id, whose value() reads as empty. The loop runs on, so the last
        // match wins, as in resourceIndex().
        if (wanted == resource.node().attribute("id").value() && resource.hasAttribute("id"))
            found = resource;
    }
    return found;
}

QString FCPXMLDocument::nextResourceID() const
{
    static const QRegularExpression pattern(QStringLiteral("^r(\\d+)$"));
    qlonglong highest = 0;
    for (const FCPXMLElement& resource : resources()) {
        // Only ids of the form r<digits> count. Example: r1, r5 and r12x give r6; with no such ids
        // the result is r1.
        const QRegularExpressionMatch match = pattern.match(resource.attributeOr("id"));
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toLongLong());
    }
    return QStringLiteral("r%1").arg(highest + 1);
}

FCPXMLElement FCPXMLDocument::library() const
{
    return root().firstChild("library");
}

FCPXMLElement FCPXMLDocument::ensureLibrary(const QString& location)
{
    FCPXMLElement existing = library();
    if (existing)
        return existing;
    FCPXMLElement r = root();
    if (!r)
        return {};
    FCPXMLElement resourcesNode = resourcesElement();
    // Placed right after resources, or appended when there are none. The location attribute is set
    // only when one is given.
    FCPXMLElement lib = resourcesNode ? r.insertChildAfter("library", resourcesNode) : r.appendChild("library");
    if (!location.isEmpty())
        lib.setAttribute("location", location);
    return lib;
}

std::vector<FCPXMLElement> FCPXMLDocument::topLevelEvents() const
{
    return root().events();
}

std::vector<FCPXMLElement> FCPXMLDocument::events() const
{
    // Events inside the library come first, then events directly under the root.
    std::vector<FCPXMLElement> list = library().events();
    const std::vector<FCPXMLElement> top = topLevelEvents();
    list.insert(list.end(), top.begin(), top.end());
    return list;
}

std::vector<FCPXMLElement> FCPXMLDocument::projects() const
{
    std::vector<FCPXMLElement> list;
    for (const FCPXMLElement& event : events()) {
        const std::vector<FCPXMLElement> inEvent = event.projects();
        list.insert(list.end(), inEvent.begin(), inEvent.end());
    }
    // Then come projects held directly by the library and by the root.
    for (const FCPXMLElement& holder : { library(), root() }) {
        const std::vector<FCPXMLElement> direct = holder.projects();
        list.insert(list.end(), direct.begin(), direct.end());
    }
    return list;
}

// Modifies the document itself: the version, the declaration and the doctype stay changed after
// the call.
QByteArray FCPXMLDocument::toData(const QString& version, DocumentType documentType)
{
    if (!version.isEmpty())
        setVersion(version);
    pugi::xml_document& doc = d->doc;
    // The output is always UTF-8 with a declaration saying so and the FCPXML doctype.
    pugi::xml_node declaration;
    pugi::xml_node doctype;
    // Only the first declaration and the first doctype are considered.
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_declaration && !declaration)
            declaration = child;
        else if (child.type() == pugi::node_doctype && !doctype)
            doctype = child;
    }
    if (!declaration) {
        // A missing declaration is added at the front, with version 1.0.
        declaration = doc.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
    }
    // The encoding always says UTF-8, matching the bytes the serializer writes; a new encoding
    // attribute goes right after version.
    if (declaration.attribute("encoding"))
        declaration.attribute("encoding").set_value("UTF-8");
    else
        declaration.insert_attribute_after("encoding", declaration.attribute("version")).set_value("UTF-8");
    if (documentType == DocumentType::Omit) {
        // Omit removes every doctype, searching again after each removal.
        while (doctype) {
            doc.remove_child(doctype);
            doctype = pugi::xml_node();
            for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_doctype) {
                    doctype = child;
                    break;
                }
            }
        }
    } else if (!doctype && doc.document_element()) {
        // Otherwise a doctype is added before the root only when none exists; an existing one
        // keeps its value.
        doctype = doc.insert_child_before(pugi::node_doctype, doc.document_element());
        doctype.set_value("fcpxml");
    }

    QByteArray out;
    // The buffer starts at the source size plus an eighth (an 80000-byte source gives 90000), or
    // at 4096 when no source was kept.
    Serializer(out, d->source.size() > 0 ? d->source.size() + d->source.size() / 8 : 4096).document(doc);
    return out;
}

QString FCPXMLDocument::toXmlString(const QString& version, DocumentType documentType)
{
    return QString::fromUtf8(toData(version, documentType));
}

void FCPXMLDocument::save(const QString& path, const QString& version)
{
    // Serialising first also applies toData()'s changes to this document.
    const QByteArray data = toData(version);
    // A bundle folder is created when needed, before its Info.fcpxml is written.
    if (isBundlePath(path) && !QDir().mkpath(path))
        throw FCPXMLError(FCPXMLError::Code::WriteFailed,
                          QStringLiteral("Could not create the bundle folder %1").arg(path));
    const QString file = documentFilePath(path);
    QString error;
    // The write goes through JsonEncoding's atomic file write; a failure throws WriteFailed with
    // its message.
    if (!JsonEncoding::writeFileAtomically(file, data, &error))
        throw FCPXMLError(FCPXMLError::Code::WriteFailed,
                          QStringLiteral("Could not write %1: %2").arg(file, error));
}

namespace {

std::optional<quint32> readU32(const QByteArray& data, qint64 offset)
{
    // nullopt when any of the four bytes lies outside the data.
    if (offset < 0 || offset + 4 > data.size())
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + offset);
    // Little-endian: the bytes 01 00 00 00 give 1.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

}

std::optional<QString> FCPXMLDocument::bookmarkPath(const QByteArray& bookmark)
{
    constexpr quint32 kPathComponentsKey = 0x1004;
    constexpr quint32 kStringType = 0x0101;
    constexpr quint32 kArrayType = 0x0601;
    // Data that does not start with the four bytes book is rejected.
    if (!bookmark.startsWith("book"))
        return std::nullopt;
    // The value at byte 12 is the base, and every later offset is relative to it.
    const std::optional<quint32> headerSize = readU32(bookmark, 12);
    if (!headerSize)
        return std::nullopt;
    const qint64 base = *headerSize;
    const std::optional<quint32> firstToc = readU32(bookmark, base);
    if (!firstToc)
        return std::nullopt;
    // Walk the tables of contents (bounded, so a corrupt chain cannot loop).
    qint64 toc = base + *firstToc;
    // At most 64 tables are visited, and each must lie past the base, so a chain that points back
    // or loops comes to an end.
    for (int tables = 0; tables < 64 && toc > base; ++tables) {
        // A table holds its next-table offset at +12, its entry count at +16, and 12-byte entries
        // from +20.
        const std::optional<quint32> count = readU32(bookmark, toc + 16);
        const std::optional<quint32> next = readU32(bookmark, toc + 12);
        // More than 4096 entries is treated as corrupt.
        if (!count || *count > 4096)
            return std::nullopt;
        for (quint32 i = 0; i < *count; ++i) {
            const qint64 entry = toc + 20 + qint64(i) * 12;
            const std::optional<quint32> key = readU32(bookmark, entry);
            const std::optional<quint32> offset = readU32(bookmark, entry + 4);
            if (!key || !offset)
                return std::nullopt;
            // The key is compared with its top bit cleared; all other keys are skipped.
            if ((*key & 0x7FFFFFFF) != kPathComponentsKey)
                continue;
            const qint64 item = base + *offset;
            const std::optional<quint32> length = readU32(bookmark, item);
            const std::optional<quint32> type = readU32(bookmark, item + 4);
            // An item holds its length at +0, its type at +4 and its payload from +8. The path
            // item must be an array that fits inside the data.
            if (!length || !type || *type != kArrayType || item + 8 + *length > bookmark.size())
                return std::nullopt;
            QStringList components;
            // The array payload is a list of 4-byte offsets, each pointing to a string item.
            for (quint32 k = 0; k + 4 <= *length; k += 4) {
                const qint64 stringItem = base + *readU32(bookmark, item + 8 + k);
                const std::optional<quint32> stringLength = readU32(bookmark, stringItem);
                const std::optional<quint32> stringType = readU32(bookmark, stringItem + 4);
                if (!stringLength || !stringType || *stringType != kStringType
                    || stringItem + 8 + *stringLength > bookmark.size())
                    return std::nullopt;
                // The string bytes are read as UTF-8 using the stored length, so no terminator is
                // needed.
                components.append(QString::fromUtf8(bookmark.constData() + stringItem + 8, qsizetype(*stringLength)));
            }
            if (components.isEmpty())
                return std::nullopt;
            // The components a, b and c.mov give /a/b/c.mov.
            return QLatin1Char('/') + components.join(QLatin1Char('/'));
        }
        // A zero or unreadable next offset ends the chain.
        if (!next || *next == 0)
            break;
        toc = base + *next;
    }
    return std::nullopt;
}

std::optional<QUrl> FCPXMLDocument::resolveBookmark(const QByteArray& bookmark)
{
    const std::optional<QString> path = bookmarkPath(bookmark);
    if (!path)
        return std::nullopt;
    // A local-file URL, or nullopt when no path could be decoded.
    return QUrl::fromLocalFile(*path);
}

pugi::xml_document& FCPXMLDocument::xml()
{
    // Direct access to the tree, as used by FCPXMLDTDFixer::fix(FCPXMLDocument&).
    return d->doc;
}

const pugi::xml_document& FCPXMLDocument::xml() const
{
    return d->doc;
}
