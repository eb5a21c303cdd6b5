/*
 * Loads XML text into a pugixml tree and hands out light views of it. Parsing keeps the tree
 * together with a copy of the text, which later turns byte offsets into lines and columns. An
 * element holds a bare node pointer, and its methods wrap that pointer in a pugixml handle for
 * each call, so nothing is cached and nothing is owned outside the document.
 */
#include "platform/xml/xml_document.h"

#include <pugixml.hpp>

namespace platform {
namespace {

// Keep every byte as written: no entity decoding (parse_escapes), no end-of-line folding
// (parse_eol), no attribute white-space conversion (parse_wconv_attribute); white-space-only
// text is kept too (parse_ws_pcdata), so "<EN> </EN>" reads as one space.
constexpr unsigned verbatim_options = pugi::parse_cdata | pugi::parse_ws_pcdata;

XmlDocument::Position position_in(std::string_view text, std::size_t offset) {
    XmlDocument::Position p;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

std::string describe(const pugi::xml_parse_result& result, std::string_view text) {
    const auto offset = static_cast<std::size_t>(result.offset);
    const auto p = position_in(text, offset);
    return std::string(result.description()) + " at offset " + std::to_string(offset) + " (line " +
           std::to_string(p.line) + ", column " + std::to_string(p.column) + ")";
}

pugi::xml_node node_of(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

}  // namespace

// Held through a pointer, so moving an XmlDocument leaves the tree where it is and elements taken
// earlier still point into it.
struct XmlDocument::Impl {
    pugi::xml_document document;
    std::string text;  // for positions
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it.
XmlDocument::~XmlDocument() = default;

XmlDocument XmlDocument::parse(std::string_view text) {
    XmlDocument doc;
    const auto result =
        doc.impl_->document.load_buffer(text.data(), text.size(), verbatim_options, pugi::encoding_utf8);
    // The message is built from the caller's text, since the document's own copy is filled only
    // after a successful parse.
    if (!result) throw XmlError(describe(result, text), static_cast<std::size_t>(result.offset));
    doc.impl_->text.assign(text);
    return doc;
}

std::vector<XmlElement> XmlDocument::elements() const {
    std::vector<XmlElement> out;
    for (auto child : impl_->document.children())
        if (child.type() == pugi::node_element) out.push_back(XmlElement(child.internal_object()));
    return out;
}

std::optional<XmlElement> XmlDocument::last_element(std::string_view name) const {
    std::optional<XmlElement> found;
    for (const auto& e : elements())
        if (e.name() == name) found = e;
    return found;
}

XmlDocument::Position XmlDocument::position(std::size_t offset) const {
    return position_in(impl_->text, offset);
}

std::string_view XmlElement::name() const { return node_of(node_).name(); }

std::vector<XmlAttribute> XmlElement::attributes() const {
    std::vector<XmlAttribute> out;
    for (auto a : node_of(node_).attributes()) out.push_back({a.name(), a.value()});
    return out;
}

std::optional<std::string_view> XmlElement::attribute(std::string_view name) const {
    // An attribute written with an empty value gives an empty view, which differs from nullopt for
    // an absent one.
    for (auto a : node_of(node_).attributes())
        if (std::string_view(a.name()) == name) return std::string_view(a.value());
    return std::nullopt;
}

std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> out;
    for (auto child : node_of(node_).children())
        if (child.type() == pugi::node_element) out.push_back(XmlElement(child.internal_object()));
    return out;
}

std::vector<XmlElement> XmlElement::children(std::string_view name) const {
    std::vector<XmlElement> out;
    for (auto child : node_of(node_).children())
        if (child.type() == pugi::node_element && std::string_view(child.name()) == name)
            out.push_back(XmlElement(child.internal_object()));
    return out;
}

std::optional<XmlElement> XmlElement::last_child(std::string_view name) const {
    // Walking backwards makes the first match the last child of that name, without building a
    // list.
    for (auto child = node_of(node_).last_child(); child; child = child.previous_sibling())
        if (child.type() == pugi::node_element && std::string_view(child.name()) == name)
            return XmlElement(child.internal_object());
    return std::nullopt;
}

std::string XmlElement::text() const {
    std::string out;
    // Child elements and CDATA split the text into several nodes, hence the joining:
    // <a>x<b>y</b>z</a> gives "xz".
    for (auto child : node_of(node_).children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
    return out;
}

std::size_t XmlElement::offset() const {
    // pugixml points at the name, one byte past the "<"
    const auto at = node_of(node_).offset_debug();
    return at > 0 ? static_cast<std::size_t>(at - 1) : 0;
}

}  // namespace platform
