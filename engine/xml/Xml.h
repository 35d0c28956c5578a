#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

// A thin read-mostly XML DOM over pugixml.
//
// Safety rules for outside input:
// - No DTD processing and no entity expansion: a DOCTYPE (with its internal subset and entity
//   declarations) is skipped and dropped from the tree; references to entities it declares stay
//   as literal text ("&name;"). Only the five predefined entities and numeric character
//   references are decoded. Nothing is ever loaded from a file or the network. With
//   `XmlParseOptions::allowDoctype` false, a DOCTYPE fails the parse instead.
// - Input size and element nesting depth are bounded (`XmlParseOptions`).
//
// The tree is pugixml's, parsed once; nodes are handles (two pointers) and every name and value
// is a std::string_view into the document's buffer, valid as long as the document lives and is
// not changed. Child nodes come in document order; comments are nodes named "#comment", text
// nodes "#text", CDATA sections "#cdata-section"; white space between elements gives no nodes.
//
// Names:
// - `Child(name)`, `ChildElements(name)` match the element name exactly (case-sensitive) and only
//   elements in no XML namespace: an unprefixed element under a default xmlns="..." declaration
//   is in that namespace and is not found (xmlns="" undeclares it again).
// - `ChildByLocalName`, `ChildElementsByLocalName` match the local name (the part after the
//   prefix) in any namespace.
namespace Engine
{

struct XmlParseOptions
{
    /// Longest accepted input in bytes.
    std::size_t maxBytes = std::size_t{256} * 1024 * 1024;
    /// Deepest accepted element nesting; the root element is at depth 1.
    std::size_t maxDepth = 256;
    /// Most attributes one element may carry.
    std::size_t maxAttributes = 4096;
    /// Whether a DOCTYPE is skipped (true) or fails the parse (false).
    bool allowDoctype = true;
};

/// A parse, XPath or writer failure. `what()` is the full message; for parse failures it holds
/// the parser's description and the position ("... at line 3, column 7 (offset 41)").
class XmlException : public std::runtime_error
{
public:
    explicit XmlException(const std::string& message, std::string description = {}, std::ptrdiff_t offset = -1,
                          int line = 0, int column = 0);

    /// The parser's own description of the failure ("Error parsing start element tag").
    const std::string& Description() const { return _description; }
    /// Byte offset into the input where parsing failed; -1 when not a parse failure.
    std::ptrdiff_t Offset() const { return _offset; }
    /// 1-based line and column of `Offset` (0 when unknown).
    int Line() const { return _line; }
    int Column() const { return _column; }

private:
    std::string _description;
    std::ptrdiff_t _offset;
    int _line;
    int _column;
};

enum class XmlNodeType
{
    None,
    Document,
    Element,
    Text,
    CData,
    Comment,
    ProcessingInstruction,
    Declaration,
};

enum class XmlNumberStatus
{
    Ok,
    Format,    // not an integer (also the empty text)
    Overflow,  // an integer outside the signed 32-bit range
};

/// Parses a decimal 32-bit integer: optional white space, an optional sign, ASCII digits, optional
/// white space.
XmlNumberStatus ParseXmlInt32(std::string_view text, int32_t& value);

namespace detail
{
struct XmlDocumentInfo
{
    // Whether the text holds "xmlns" at all, and a default declaration (xmlns=) in particular.
    // Both stay true when unknown (nodes wrapped without a document).
    bool mayHaveNamespaces = true;
    bool mayHaveDefaultNamespace = true;
    // The text of a document parsed in place (empty otherwise): names and values point into it,
    // each ended by a NUL the parser wrote, for as long as the document lives.
    std::string_view inPlaceText;
    // Where the text may declare a namespace: the elements whose default namespace (the value
    // of the nearest "xmlns" attribute on them or above them) is not empty, worked out once
    // after the parse, so that asking an element costs one probe however many attributes its
    // ancestors carry. Known only for parsed documents.
    std::unordered_map<const void*, std::string_view> defaultNamespaces;
    bool defaultNamespacesKnown = false;
};
bool XmlNameEquals(const char* name, std::string_view expected);
}  // namespace detail

class XmlAttribute
{
public:
    XmlAttribute() = default;
    explicit XmlAttribute(pugi::xml_attribute attribute) : _attribute(attribute) {}

    explicit operator bool() const { return static_cast<bool>(_attribute); }
    std::string_view Name() const { return _attribute.name(); }
    std::string_view Value() const { return _attribute.value(); }
    std::string_view LocalName() const;
    std::string_view Prefix() const;
    XmlAttribute NextAttribute() const { return XmlAttribute(_attribute.next_attribute()); }
    pugi::xml_attribute Native() const { return _attribute; }

    friend bool operator==(const XmlAttribute& a, const XmlAttribute& b) { return a._attribute == b._attribute; }

private:
    pugi::xml_attribute _attribute;
};

/// The attributes of one element, in document order (a view; copy with `ToVector` to keep them
/// beyond the document's life).
class XmlAttributeCollection
{
public:
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlAttribute;
        using difference_type = std::ptrdiff_t;
        using pointer = const XmlAttribute*;
        using reference = XmlAttribute;

        iterator() = default;
        explicit iterator(pugi::xml_attribute a) : _a(a) {}
        XmlAttribute operator*() const { return XmlAttribute(_a); }
        iterator& operator++()
        {
            _a = _a.next_attribute();
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a._a == b._a; }

    private:
        pugi::xml_attribute _a;
    };

    XmlAttributeCollection() = default;
    explicit XmlAttributeCollection(pugi::xml_node element) : _element(element) {}

    iterator begin() const { return iterator(_element.first_attribute()); }
    iterator end() const { return iterator(); }
    bool Empty() const { return !_element.first_attribute(); }
    std::size_t Count() const;
    /// The first attribute with exactly this name; an empty attribute when none.
    XmlAttribute operator[](std::string_view name) const { return Find(name); }
    XmlAttribute Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return static_cast<bool>(Find(name)); }
    /// (name, value) pairs in document order.
    std::vector<std::pair<std::string, std::string>> ToVector() const;

private:
    pugi::xml_node _element;
};

class XmlNode;

/// Forward range over sibling nodes, optionally only elements with a given name.
class XmlNodeRange
{
public:
    enum class Filter
    {
        All,
        Elements,
        ExactName,  // elements with the exact name in no namespace
        LocalName,  // elements with the local name in any namespace
    };

    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlNode;
        using difference_type = std::ptrdiff_t;
        using pointer = const XmlNode*;
        using reference = XmlNode;

        iterator() = default;
        XmlNode operator*() const;
        iterator& operator++();
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a._node == b._node; }

    private:
        friend class XmlNodeRange;
        iterator(pugi::xml_node node, const XmlNodeRange& range)
            : _node(node), _info(range._info), _filter(range._filter), _name(range._name)
        {
        }

        // The iterator carries its own copy of the filter, so it outlives its range.
        pugi::xml_node _node;
        const detail::XmlDocumentInfo* _info = nullptr;
        Filter _filter = Filter::All;
        std::string_view _name;
    };

    XmlNodeRange(pugi::xml_node parent, const detail::XmlDocumentInfo* info, Filter filter,
                 std::string_view name = {})
        : _parent(parent), _info(info), _filter(filter), _name(name)
    {
    }

    iterator begin() const;
    iterator end() const { return iterator(); }
    bool Empty() const { return begin() == end(); }
    std::size_t Count() const;
    /// The nodes as a list.
    std::vector<XmlNode> ToVector() const;

private:
    static bool Accepts(pugi::xml_node node, const detail::XmlDocumentInfo* info, Filter filter,
                        std::string_view name);
    static pugi::xml_node NextFrom(pugi::xml_node node, const detail::XmlDocumentInfo* info, Filter filter,
                                   std::string_view name);

    pugi::xml_node _parent;
    const detail::XmlDocumentInfo* _info = nullptr;
    Filter _filter;
    std::string_view _name;
};

/// A handle to one node of a document (or the empty node). Cheap to copy.
class XmlNode
{
public:
    XmlNode() = default;
    XmlNode(pugi::xml_node node, const detail::XmlDocumentInfo* info) : _node(node), _info(info) {}

    explicit operator bool() const { return static_cast<bool>(_node); }
    bool IsNull() const { return !_node; }

    XmlNodeType NodeType() const;
    /// Element name as written (with its prefix), "#comment", "#text", "#cdata-section",
    /// "#document", a processing instruction's target, "xml" for the declaration.
    std::string_view Name() const;
    /// The name without its prefix.
    std::string_view LocalName() const;
    /// The prefix of an element name ("" when none).
    std::string_view Prefix() const;
    /// The namespace an element is in: its prefix's (or, unprefixed, the default) in-scope xmlns
    /// declaration; "" when none. Other nodes give "".
    std::string_view NamespaceURI() const;
    /// Text of a text, CDATA, comment or processing-instruction node; "" for other nodes.
    std::string_view Value() const;

    XmlNode ParentNode() const { return Wrap(_node.parent()); }
    XmlNode FirstChild() const { return Wrap(_node.first_child()); }
    XmlNode LastChild() const { return Wrap(_node.last_child()); }
    XmlNode NextSibling() const { return Wrap(_node.next_sibling()); }
    XmlNode PreviousSibling() const { return Wrap(_node.previous_sibling()); }
    bool HasChildNodes() const { return static_cast<bool>(_node.first_child()); }

    /// Every child node in document order.
    XmlNodeRange ChildNodes() const { return {_node, _info, XmlNodeRange::Filter::All}; }
    /// Child elements in document order.
    XmlNodeRange ChildElements() const { return {_node, _info, XmlNodeRange::Filter::Elements}; }
    /// Child elements with exactly this name, in no namespace. The name must outlive the range.
    XmlNodeRange ChildElements(std::string_view name) const
    {
        return {_node, _info, XmlNodeRange::Filter::ExactName, name};
    }
    /// Child elements with this local name, in any namespace. The name must outlive the range.
    XmlNodeRange ChildElementsByLocalName(std::string_view localName) const
    {
        return {_node, _info, XmlNodeRange::Filter::LocalName, localName};
    }
    /// The first child element with exactly this name, in no namespace; the empty node when none.
    XmlNode Child(std::string_view name) const;
    /// The first child element with this local name, in any namespace.
    XmlNode ChildByLocalName(std::string_view localName) const;
    /// The first child element; the empty node when none.
    XmlNode FirstChildElement() const;

    /// Whether this element is in no namespace.
    bool IsInNoNamespace() const
    {
        // Answered here for a document that declares no namespace (the usual case: readers ask
        // this of every child they match).
        if (_info && !_info->mayHaveNamespaces)
            return true;
        return IsInNoNamespaceDeclared();
    }

    XmlAttributeCollection Attributes() const { return XmlAttributeCollection(_node); }
    /// The attribute with exactly this name; an empty attribute when none.
    XmlAttribute Attribute(std::string_view name) const { return Attributes().Find(name); }
    bool HasAttribute(std::string_view name) const { return static_cast<bool>(Attribute(name)); }
    bool HasAttributes() const { return static_cast<bool>(_node.first_attribute()); }

    /// The text of all descendant text and CDATA nodes, concatenated in document order (comments
    /// and processing instructions excluded). For a text node its own text.
    std::string InnerText() const;
    /// `InnerText` as a 32-bit integer (white space around it allowed); none when it is not one.
    std::optional<int32_t> InnerInt() const;

    /// The first node the XPath 1.0 expression selects, evaluated from this node; the empty node
    /// when it selects nothing or an attribute. pugixml's XPath compares qualified names and
    /// ignores namespace declarations (use local-name() for namespaced documents). Throws
    /// XmlException for a malformed expression (one holding a NUL byte among them).
    XmlNode SelectSingleNode(std::string_view xpath) const;
    /// The first element reached by a path of local names separated by "/" ("VEXOPrimitive/Collision"),
    /// each step a child element with that local name in any namespace, in document order (like
    /// the XPath child path, namespaces aside); the empty node when none.
    XmlNode SelectByLocalNames(std::string_view path) const;
    /// The inner text of the first node (or the value of the first attribute) the expression
    /// selects; none when it selects nothing.
    std::optional<std::string> SelectSingleValue(std::string_view xpath) const;

    pugi::xml_node Native() const { return _node; }

    /// Takes this node and everything under it out of its document and frees their memory, for a
    /// caller done with a part of a large parsed document. Handles to any of them are invalid
    /// afterwards; names and values read from them before stay valid while the document lives
    /// (a parse leaves them in the document's text). Nothing for the empty node or the document
    /// node.
    void Remove() const;

    /// The whole text of the node's document when it was parsed in place (see
    /// XmlDocument::ParseInPlace), else empty. Every name and attribute value of the document
    /// is a NUL-terminated piece of it, unchanged while the document lives.
    std::string_view DocumentText() const { return _info ? _info->inPlaceText : std::string_view(); }

    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a._node == b._node; }

private:
    XmlNode Wrap(pugi::xml_node node) const { return {node, _info}; }
    bool IsInNoNamespaceDeclared() const;

    pugi::xml_node _node;
    const detail::XmlDocumentInfo* _info = nullptr;
};

/// A parsed document. Owns the tree; nodes and views from it are valid while it lives (moving the
/// document keeps them valid). The document moved from reads as an empty document.
class XmlDocument
{
public:
    /// An empty document.
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    /// Parses UTF-8 text (a byte-order mark is skipped). Throws XmlException with the parser's
    /// message and position for malformed input, and for input beyond the bounds of `options`.
    static XmlDocument Parse(std::string_view text, const XmlParseOptions& options = {});
    /// The same over a buffer the document takes: the parser decodes names and values inside
    /// it, so the text is not copied. Error positions (line, column, offset) are those of the
    /// text as given.
    static XmlDocument ParseInPlace(std::string&& text, const XmlParseOptions& options = {});

    /// The document node ("#document"): its children are the declaration, comments, processing
    /// instructions and the root element, in document order.
    XmlNode AsNode() const;
    /// The root element; the empty node for an empty document.
    XmlNode DocumentElement() const;
    XmlNode FirstChild() const { return AsNode().FirstChild(); }
    XmlNode LastChild() const { return AsNode().LastChild(); }
    XmlNodeRange ChildNodes() const { return AsNode().ChildNodes(); }
    XmlNode SelectSingleNode(std::string_view xpath) const { return AsNode().SelectSingleNode(xpath); }

    pugi::xml_document& Native();
    const pugi::xml_document& Native() const;

private:
    struct State;
    static XmlDocument ParseImpl(std::string_view text, std::string* inPlace, const XmlParseOptions& options);
    std::unique_ptr<State> _state;
};

struct XmlWriterSettings
{
    bool indent = true;
    std::string indentChars = "\t";
    std::string newLineChars = "\n";
    /// Writes the XML declaration `<?xml version="1.0" encoding="utf-8" standalone="no"?>`.
    bool writeDeclaration = true;
};

/// Streaming XML writer into UTF-8 text (no byte-order mark). New-line characters in text and
/// attribute values are written as character references (and tabs in attribute values, and a text
/// of spaces and tabs alone), so they survive a parse unchanged. Document conformance: exactly one root
/// element; text only inside it; names must be valid XML names; a processing instruction named "xml" only as
/// the first markup (the declaration, when the writer writes none). Violations throw XmlException.
class XmlWriter
{
public:
    explicit XmlWriter(XmlWriterSettings settings = {});

    void WriteStartElement(std::string_view name);
    void WriteAttributeString(std::string_view name, std::string_view value);
    void WriteString(std::string_view text);
    void WriteCData(std::string_view text);
    void WriteComment(std::string_view text);
    void WriteProcessingInstruction(std::string_view target, std::string_view text);
    void WriteElementString(std::string_view name, std::string_view text);
    void WriteEndElement();
    /// Closes every open element and checks that the document has its root element.
    void WriteEndDocument();
    /// Writes a copy of a node and its subtree (a document node writes its children).
    void WriteNode(const XmlNode& node);

    /// The text written so far.
    const std::string& Text() const { return _out; }
    /// Hands the text written so far over; the writer goes on after it as before.
    std::string TakeText() { return std::exchange(_out, {}); }

private:
    enum class State
    {
        Prolog,
        InStartTag,
        Content,
        Epilog,
    };
    struct Open
    {
        std::string name;
        std::vector<std::string> attributes;
        bool hasChildren = false;
        bool mixed = false;
    };
    void CloseStartTag();
    void NewLineAndIndent(std::size_t depth);
    void BeginMarkup();
    void WriteEscaped(std::string_view text, bool attribute);

    XmlWriterSettings _settings;
    std::string _out;
    State _state = State::Prolog;
    std::vector<Open> _open;
    bool _wroteRoot = false;
    // Whether any markup was written (the text may have been taken since).
    bool _wroteMarkup = false;
};

/// The document as text with `XmlWriter` and the given settings.
std::string ToXmlString(const XmlDocument& document, const XmlWriterSettings& settings = {});

}  // namespace Engine
