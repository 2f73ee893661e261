#pragma once
// The FCPXML document model: a thin typed layer over a pugixml tree.
//
// FCPXMLDocument owns the tree; FCPXMLElement is a cheap handle on one element of it (valid
// as long as the document lives and the element is not removed). Everything that is read is
// read from the tree itself, so unknown elements and attributes, attribute order and element
// order survive a load / edit / save round trip untouched. Times are exact rational
// FCPXML times (ExactTime); an attribute that is absent or does not parse reads as nullopt.
//
// Loading: a ".fcpxml" file, or a ".fcpxmld" bundle (any letter case) whose document is
// "Info.fcpxml" inside the folder. The file is read once; those bytes pass the entity refusal
// (XMLSecurity) and are then parsed, so the screened bytes are exactly the parsed bytes.
// Errors are thrown: FCPXMLError for the model's own failures, XMLSecurity::FileReadError for
// unreadable files and XMLSecurity::EntityDeclarationRejected for a refusal. All three derive
// from std::runtime_error, whose what() is the readable English message.
#include "time/ExactTime.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Errors

class FCPXMLError : public std::runtime_error {
public:
    // Error domain "FCPXML"; InvalidUTF8 is code 1 ("Invalid UTF-8 string").
    enum class Code {
        InvalidUTF8 = 1,
        ParseFailed = 2,     // not well-formed XML: "XML parse error at offset N: <reason>"
        NotFCPXML = 3,       // well-formed but no <fcpxml> root element
        NotAFileURL = 4,     // load(QUrl) with a URL that is not a local file URL
        WriteFailed = 5,     // save() could not write the file
    };
    FCPXMLError(Code code, const QString& message);
    Code code() const { return m_code; }
    static QString domain() { return QStringLiteral("FCPXML"); }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Code m_code;
};

// ---------------------------------------------------------------------------------------------
// Element kinds (by element name; anything else is Unknown and is kept as it is)

enum class FCPXMLElementKind {
    Unknown,
    // document structure
    FCPXML, Resources, Library, Event, Project, Sequence, Spine, ImportOptions,
    // resources
    Format, Asset, MediaRep, Bookmark, Effect, Locator, Media, Multicam, MCAngle,
    // story elements
    Clip, AssetClip, SyncClip, MCClip, RefClip, Audio, Video, Gap, Title, Caption, Audition, LiveDrawing,
    // annotations
    Marker, ChapterMarker, AnalysisMarker, Keyword, Rating, Note,
    // clip parts
    ConformRate, TimeMap, TimePoint, MCSource, Metadata, MetadataItem, Text, TextStyle, TextStyleDef,
    // browser items
    CollectionFolder, KeywordCollection, SmartCollection,
};

FCPXMLElementKind fcpxmlKindForTag(const char* tag);
// The element name of a kind ("asset-clip" for AssetClip); empty for Unknown.
const char* fcpxmlTagForKind(FCPXMLElementKind kind);

class FCPXMLElement;

// The timecode format of a sequence or clip (tcFormat="DF" / "NDF").
enum class FCPXMLTimecodeFormat { DropFrame, NonDropFrame };
inline QString fcpxmlTcFormatString(FCPXMLTimecodeFormat format)
{
    return format == FCPXMLTimecodeFormat::DropFrame ? QStringLiteral("DF") : QStringLiteral("NDF");
}

// One <md> entry of a <metadata> element, with its typed value.
struct FCPXMLMetadataItem {
    enum class Type { String, Boolean, Integer, Float, Date, Timecode, Array, Unsupported };
    QString key;
    // From the "type" attribute; without one: Array when the item holds an <array>, String
    // when it has a value attribute, Unsupported otherwise (for instance a <dictionary>).
    Type type = Type::String;
    std::optional<QString> value;   // the "value" attribute as written
    QStringList array;              // the <string> entries of an <array>
    std::optional<QString> displayName;

    // The value when the item is a present string value, else nullopt.
    std::optional<QString> stringValue() const
    {
        return type == Type::String ? value : std::nullopt;
    }
};

// One <timept> of a <timeMap>.
struct FCPXMLTimePoint {
    std::optional<ExactTime> time;
    std::optional<ExactTime> value;
    std::optional<QString> interp;
};

// ---------------------------------------------------------------------------------------------
// FCPXMLElement: a handle on one element

class FCPXMLElement {
public:
    FCPXMLElement() = default;
    explicit FCPXMLElement(pugi::xml_node node) : m_node(node.type() == pugi::node_element ? node : pugi::xml_node()) {}

    bool isNull() const { return !m_node; }
    explicit operator bool() const { return bool(m_node); }
    pugi::xml_node node() const { return m_node; }
    friend bool operator==(const FCPXMLElement& a, const FCPXMLElement& b) { return a.m_node == b.m_node; }

    // The element name ("asset-clip") and its kind.
    QString tagName() const;
    const char* tag() const { return m_node.name(); }
    FCPXMLElementKind kind() const;
    bool is(FCPXMLElementKind kind) const { return this->kind() == kind; }
    bool hasTag(const char* tag) const;

    // ---- attributes, in document order ----
    bool hasAttribute(const char* name) const;
    std::optional<QString> attribute(const char* name) const;
    QString attributeOr(const char* name, const QString& fallback = QString()) const;
    // Changes the value in place (its position is kept), or appends the attribute at the end.
    void setAttribute(const char* name, const QString& value);
    void setAttribute(const char* name, const char* value);
    // Inserts a new attribute right after an existing one (appends when `after` is absent);
    // an attribute of that name that exists already is changed in place instead.
    void setAttributeAfter(const char* name, const QString& value, const char* after);
    bool removeAttribute(const char* name);
    // (name, value) pairs in document order.
    QList<std::pair<QString, QString>> attributes() const;
    QStringList attributeNames() const;

    // Typed attribute reads: nullopt when absent or unreadable.
    std::optional<ExactTime> timeAttribute(const char* name) const;
    void setTimeAttribute(const char* name, const ExactTime& time);
    std::optional<int64_t> intAttribute(const char* name) const;
    // "1"/"true" → true, "0"/"false" → false.
    std::optional<bool> boolAttribute(const char* name) const;

    // ---- common attributes ----
    std::optional<QString> name() const { return attribute("name"); }
    std::optional<QString> id() const { return attribute("id"); }
    std::optional<QString> ref() const { return attribute("ref"); }
    std::optional<QString> uid() const { return attribute("uid"); }
    std::optional<QString> value() const { return attribute("value"); }
    std::optional<ExactTime> offset() const { return timeAttribute("offset"); }
    std::optional<ExactTime> start() const { return timeAttribute("start"); }
    std::optional<ExactTime> duration() const { return timeAttribute("duration"); }
    std::optional<ExactTime> tcStart() const { return timeAttribute("tcStart"); }
    std::optional<ExactTime> frameDuration() const { return timeAttribute("frameDuration"); }
    // The lane attribute as an integer (nullopt when absent or not an integer).
    std::optional<int> lane() const;
    // srcCh="3, 4" → {3, 4}; empty when absent. Entries that are not integers are skipped.
    QList<int> srcCh() const;
    // Asset flags: hasVideo / hasAudio ("1"); false when absent.
    bool hasVideo() const { return boolAttribute("hasVideo").value_or(false); }
    bool hasAudio() const { return boolAttribute("hasAudio").value_or(false); }

    // Text content (the first character-data child), e.g. of <note>, <bookmark>, <text-style>.
    QString text() const;
    void setText(const QString& text);

    // ---- tree ----
    FCPXMLElement parent() const;
    FCPXMLElement nextSibling() const;
    FCPXMLElement previousSibling() const;
    std::vector<FCPXMLElement> children() const;
    std::vector<FCPXMLElement> children(const char* tag) const;
    std::vector<FCPXMLElement> children(FCPXMLElementKind kind) const;
    FCPXMLElement firstChild() const;
    FCPXMLElement firstChild(const char* tag) const;
    FCPXMLElement firstChild(FCPXMLElementKind kind) const;
    // Every element below this one with that name, depth first in document order.
    std::vector<FCPXMLElement> descendants(const char* tag) const;
    int childCount() const;

    // New empty children.
    FCPXMLElement appendChild(const char* tag);
    FCPXMLElement prependChild(const char* tag);
    FCPXMLElement insertChildBefore(const char* tag, const FCPXMLElement& before);
    FCPXMLElement insertChildAfter(const char* tag, const FCPXMLElement& after);
    // Deep copies of an element of any document (this one included).
    FCPXMLElement appendCopy(const FCPXMLElement& source);
    FCPXMLElement insertCopyBefore(const FCPXMLElement& source, const FCPXMLElement& before);
    FCPXMLElement insertCopyAfter(const FCPXMLElement& source, const FCPXMLElement& after);
    // Moves an element of the same document under this one (at the end / before `before`).
    FCPXMLElement appendMove(const FCPXMLElement& moved);
    FCPXMLElement insertMoveBefore(const FCPXMLElement& moved, const FCPXMLElement& before);
    // Removes a direct child (handles on it and below become invalid).
    bool removeChild(const FCPXMLElement& child);
    // Removes this element from its parent.
    bool remove();

    // ---- story elements ----
    // asset-clip, audio, audition, caption, clip, gap, live-drawing, mc-clip, ref-clip, spine,
    // sync-clip, title, video.
    bool isStoryElement() const;
    static bool isStoryTag(const char* tag);
    // Story children in document order (a spine's items, or the contents of a clip).
    std::vector<FCPXMLElement> storyItems() const;
    // The primary item of a clip, sync-clip, audition or mc-angle: the first story child
    // without a lane attribute. Null when there is none.
    FCPXMLElement primaryItem() const;
    // The anchored items: story children that carry a lane attribute, in document order.
    std::vector<FCPXMLElement> anchoredItems() const;
    // marker, chapter-marker and analysis-marker children, in document order.
    std::vector<FCPXMLElement> markers() const;
    std::vector<FCPXMLElement> keywords() const { return children(FCPXMLElementKind::Keyword); }
    std::vector<FCPXMLElement> ratings() const { return children(FCPXMLElementKind::Rating); }
    FCPXMLElement note() const { return firstChild(FCPXMLElementKind::Note); }
    FCPXMLElement conformRate() const { return firstChild(FCPXMLElementKind::ConformRate); }
    FCPXMLElement timeMapElement() const { return firstChild(FCPXMLElementKind::TimeMap); }
    // The <timept> entries of this <timeMap> (or of this clip's timeMap child).
    std::vector<FCPXMLTimePoint> timePoints() const;
    FCPXMLElement metadataElement() const { return firstChild(FCPXMLElementKind::Metadata); }
    // The <md> entries of this element's <metadata> (or of this <metadata> itself).
    std::vector<FCPXMLMetadataItem> metadata() const;

    // ---- structure ----
    // library: its <event> children; fcpxml root: its top-level events.
    std::vector<FCPXMLElement> events() const { return children(FCPXMLElementKind::Event); }
    // event: every element child in document order (clips, collections, projects...).
    std::vector<FCPXMLElement> items() const { return children(); }
    // event (or library / root): <project> children.
    std::vector<FCPXMLElement> projects() const { return children(FCPXMLElementKind::Project); }
    // project or media: its <sequence>.
    FCPXMLElement sequence() const { return firstChild(FCPXMLElementKind::Sequence); }
    // sequence (or clip-like): its <spine>.
    FCPXMLElement spine() const { return firstChild(FCPXMLElementKind::Spine); }
    // media: its <multicam>.
    FCPXMLElement multicam() const { return firstChild(FCPXMLElementKind::Multicam); }
    // multicam: its <mc-angle> children.
    std::vector<FCPXMLElement> angles() const { return children(FCPXMLElementKind::MCAngle); }
    // library: the location attribute as written.
    std::optional<QString> location() const { return attribute("location"); }

    // ---- resources ----
    // asset: the first <media-rep> of that kind ("original-media" / "proxy-media"). An asset
    // written in the old form (src on the asset itself) answers with the asset element.
    FCPXMLElement mediaRep(const QString& kind = QStringLiteral("original-media")) const;
    // media-rep (or old-form asset): the src attribute as a URL; nullopt when absent or empty.
    std::optional<QUrl> src() const;
    // media-rep: the decoded <bookmark> data; nullopt when there is none.
    std::optional<QByteArray> bookmark() const;

private:
    pugi::xml_node m_node;
};

// ---------------------------------------------------------------------------------------------
// FCPXMLDocument

class FCPXMLDocument {
public:
    // An empty document (no root element).
    FCPXMLDocument();
    ~FCPXMLDocument();
    FCPXMLDocument(FCPXMLDocument&&) noexcept;
    FCPXMLDocument& operator=(FCPXMLDocument&&) noexcept;
    FCPXMLDocument(const FCPXMLDocument&) = delete;
    FCPXMLDocument& operator=(const FCPXMLDocument&) = delete;
    FCPXMLDocument clone() const;

    // A new document: XML declaration, <!DOCTYPE fcpxml>, <fcpxml version> with an empty
    // <resources>.
    static FCPXMLDocument create(const QString& version = QStringLiteral("1.11"));

    // ---- loading ----
    // True when the path names a bundle (extension "fcpxmld", any case).
    static bool isBundlePath(const QString& path);
    // The document file of a path: "<bundle>/Info.fcpxml" for a bundle, else the path itself.
    static QString documentFilePath(const QString& path);
    // Whether a loaded document keeps the bytes it was parsed from (sourceData()). Dropping
    // them lets the parser work in the read buffer itself instead of a copy of it.
    enum class SourceText { Drop, Keep };
    // Loads a file or a bundle; `context` names the reader in an entity refusal.
    static FCPXMLDocument load(const QString& path, const QString& context = QStringLiteral("FCPXMLDocument"),
                               SourceText source = SourceText::Drop);
    // The same for a URL; a URL that is not a local file URL throws NotAFileURL.
    static FCPXMLDocument load(const QUrl& url, const QString& context = QStringLiteral("FCPXMLDocument"),
                               SourceText source = SourceText::Drop);
    // Screens and parses bytes (the document keeps a copy as sourceData()).
    static FCPXMLDocument fromData(const QByteArray& data, const QString& context = QStringLiteral("FCPXMLDocument"));
    // The document-from-string operation: UTF-8 conversion (InvalidUTF8 for lone surrogates),
    // entity refusal with the context "FCPXML(xmlString:)", parse, model.
    static FCPXMLDocument fromXmlString(const QString& xml);

    // The bytes the document was parsed from (empty for a created document, and for a loaded
    // one unless it was loaded with SourceText::Keep).
    const QByteArray& sourceData() const;
    // The file the document was loaded from ("Info.fcpxml" inside a bundle), else empty.
    const QString& sourcePath() const;

    bool isNull() const;
    FCPXMLElement root() const;
    QString version() const;
    void setVersion(const QString& version);

    // ---- resources ----
    FCPXMLElement resourcesElement() const;
    FCPXMLElement ensureResources();
    // asset, effect, format, locator and media elements (every element child of <resources>),
    // in document order; empty when there is no <resources>.
    std::vector<FCPXMLElement> resources() const;
    // Resources by id (a later duplicate replaces an earlier one). Build once, then look up.
    QHash<QString, FCPXMLElement> resourceIndex() const;
    // One resource by id (linear search; use resourceIndex() for many look-ups).
    FCPXMLElement resource(const QString& id) const;
    // "r<N>" with N one above the highest "r<number>" id in use (r1 for none).
    QString nextResourceID() const;

    // ---- library, events, projects ----
    FCPXMLElement library() const;
    // The library element, created (after <resources>) with the location when missing.
    FCPXMLElement ensureLibrary(const QString& location);
    // <event> elements directly under <fcpxml>.
    std::vector<FCPXMLElement> topLevelEvents() const;
    // The library's events followed by the top-level events, each in document order.
    std::vector<FCPXMLElement> events() const;
    // Every <project> of every event, then those directly in the library or at the top level.
    std::vector<FCPXMLElement> projects() const;

    // ---- writing ----
    // Whether the text carries the document type declaration.
    enum class DocumentType { Write, Omit };
    // Pretty-printed UTF-8 text (4-space indentation) with the XML declaration and
    // <!DOCTYPE fcpxml> (removed from the tree with Omit). A non-empty version is written into
    // the root first (setVersion).
    QByteArray toData(const QString& version = QString(), DocumentType documentType = DocumentType::Write);
    QString toXmlString(const QString& version = QString(), DocumentType documentType = DocumentType::Write);
    // Writes atomically to path; a bundle path gets its folder and "Info.fcpxml" inside.
    // Throws FCPXMLError(WriteFailed) on failure; the earlier file is then untouched.
    void save(const QString& path, const QString& version = QString());

    // The underlying pugixml tree (for the order repair and similar whole-tree passes).
    pugi::xml_document& xml();
    const pugi::xml_document& xml() const;

    // The parser options used for every load (declaration, doctype, comments and processing
    // instructions are kept; whitespace-only text is not).
    static unsigned int parseOptions();
    // The file path recorded in the editing application's bookmark data (its "book" format:
    // the path components of the target file). nullopt when the data is not such a bookmark or
    // holds no path. Nothing is checked on disk: callers test whether the file exists.
    static std::optional<QString> bookmarkPath(const QByteArray& bookmark);
    // The same as a file URL.
    static std::optional<QUrl> resolveBookmark(const QByteArray& bookmark);

    // The name of the XML component, for log lines.
    static QString componentName() { return QStringLiteral("pugixml"); }

private:
    struct Private;
    std::unique_ptr<Private> d;
    static FCPXMLDocument parseScreened(QByteArray data, const QString& path, SourceText source);
};
