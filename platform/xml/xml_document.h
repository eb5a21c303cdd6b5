#pragma once
// An XML reader that keeps what the file says: element names, attributes in document order and
// text, all verbatim. Nothing is decoded or normalised: "&amp;" stays "&amp;", white space is
// neither trimmed nor folded, and "\r\n" stays "\r\n", in text and in attribute values alike.
// Attribute values may be in single or double quotes. Comments, processing instructions, the
// declaration and a document type are accepted and skipped; CDATA content counts as text.
// Several top-level elements are allowed (text between them is dropped); a document without any
// element is an error. Built on pugixml.
//
// Elements and attributes are views into their document: they stay valid while it lives.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace platform {

// A document that is not well-formed. The message gives the reason, the byte offset and the
// line and column (both from 1): "Start-end tags mismatch at offset 11 (line 1, column 12)".
class XmlError : public std::runtime_error {
public:
    XmlError(const std::string& message, std::size_t offset) : std::runtime_error(message), offset_(offset) {}
    std::size_t offset() const { return offset_; }  // bytes from the start of the text

private:
    std::size_t offset_;
};

struct XmlAttribute {
    std::string_view name;
    std::string_view value;  // verbatim, without the quotes
};

class XmlElement {
public:
    std::string_view name() const;
    // Every attribute in document order; a name given twice appears twice.
    std::vector<XmlAttribute> attributes() const;
    // The first attribute with this name; nothing when there is none.
    std::optional<std::string_view> attribute(std::string_view name) const;
    // Child elements in document order (text, comments and instructions are not elements).
    std::vector<XmlElement> children() const;
    std::vector<XmlElement> children(std::string_view name) const;
    // The last child element with this name; nothing when there is none.
    std::optional<XmlElement> last_child(std::string_view name) const;
    // The element's own text: its text and CDATA children joined in order, verbatim. Text inside
    // child elements is not included. Empty for <a/> and <a></a>.
    std::string text() const;
    // Byte offset of the element's "<" in the parsed text.
    std::size_t offset() const;

private:
    friend class XmlDocument;
    explicit XmlElement(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node_struct* node_;
};

class XmlDocument {
public:
    // Parses UTF-8 text (a leading byte-order mark is skipped); the text is copied.
    // XmlError when the text is not well-formed.
    static XmlDocument parse(std::string_view text);

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    // The top-level elements in document order.
    std::vector<XmlElement> elements() const;
    // The last top-level element with this name; nothing when there is none.
    std::optional<XmlElement> last_element(std::string_view name) const;

    // Line and column (both from 1, the column in bytes) of a byte offset in the parsed text.
    struct Position {
        std::size_t line = 1;
        std::size_t column = 1;
    };
    Position position(std::size_t offset) const;

private:
    struct Impl;
    XmlDocument();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
