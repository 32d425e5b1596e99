// A small XML document model with its own reader and writer.
//
// The reader understands the subset that window description and property definition files use:
// elements, attributes in double quotes, comments and character data. The writer writes elements and
// attributes only. Text is handled as 8-bit bytes; no encoding is declared or honoured.
//
// An element (TXMLNode) is also the attribute bag from which windows and controls are created.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One attribute of an element: a name and its (decoded) value.
struct TXMLAttr {
    std::string Name;
    std::string Value;
    // The value's text exactly as it stood between the quotes, kept by the reader when it is not what
    // Escape(Value) gives (numeric character references, other entities, entity names in capitals, a
    // raw "<"). The writer writes it back unchanged while Value is still what it decodes to, so a read
    // and a write keep the file's text.
    std::string Source = {};
};

// An element. It owns its children; freeing an element frees its whole subtree (without recursion,
// so arbitrarily deep trees are safe to free).
class TXMLNode {
public:
    TXMLNode() = default;
    explicit TXMLNode(std::string name) : Name(std::move(name)) {}
    ~TXMLNode();
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    // The element name exactly as read or assigned.
    std::string Name;
    // The character data between the start tag and the first child tag (or the end tag), as read:
    // entities not decoded, comments removed. Never written.
    std::string Content;
    // Attributes in order of first appearance.
    std::vector<TXMLAttr> Attributes;

    // The element that contains this one, or nullptr for a root or a detached element.
    TXMLNode* Parent() const { return FParent; }
    const std::vector<std::unique_ptr<TXMLNode>>& Children() const { return FChildren; }
    std::size_t ChildCount() const { return FChildren.size(); }
    TXMLNode* Child(std::size_t index) const { return FChildren.at(index).get(); }

    // Appends the pair without looking for an existing attribute of that name.
    void AddAttribute(std::string_view name, std::string_view value);
    // Every attribute whose name equals `name` (ASCII case ignored) takes the value, keeping the
    // spelling of its name; when there is none, the pair is appended.
    void SetAttribute(std::string_view name, std::string_view value);
    // The value of the first attribute named `name` (ASCII case ignored); empty when absent.
    std::string GetAttribute(std::string_view name) const;

    // Takes ownership of `child`, sets its parent to this element and appends it. Returns the child.
    // Throws std::invalid_argument for a null child or for this element or one of its ancestors; the
    // caller then still owns it.
    TXMLNode* AddChild(std::unique_ptr<TXMLNode>&& child);
    // The first child whose name equals `elementName` and whose "id" attribute equals `id`, both
    // compared ignoring ASCII case; nullptr when there is none.
    TXMLNode* FindChild(std::string_view elementName, std::string_view id) const;
    // Takes `child` out of the children without freeing it and hands it back (detached: its parent
    // becomes nullptr). Returns nullptr and changes nothing when it is not a child of this element.
    std::unique_ptr<TXMLNode> RemoveChild(const TXMLNode* child);
    // Removes `child` and frees it with its subtree; nothing happens when it is not a child.
    void DeleteChild(const TXMLNode* child);
    // Frees every child.
    void ClearChildren();

private:
    friend class TXMLTree;
    TXMLNode* FParent = nullptr;
    std::vector<std::unique_ptr<TXMLNode>> FChildren;
};

// A document: one root element or none.
class TXMLTree {
public:
    TXMLTree() = default;
    TXMLTree(TXMLTree&&) noexcept = default;
    TXMLTree& operator=(TXMLTree&&) noexcept = default;

    TXMLNode* Root() const { return FRoot.get(); }
    // Replaces (and frees) the current root.
    void SetRoot(std::unique_ptr<TXMLNode> root);
    // Frees the root.
    void Clear() { FRoot.reset(); }

    // Nesting depth kept by the reader: an element nested deeper below the root is placed at this depth,
    // inside its nearest ancestor there, after the elements read before it (its attributes and its
    // place in document order are kept; only the nesting is cut). DeepElements tells how many.
    static constexpr std::size_t kMaxDepth = 64;

    // Reads the file and replaces the document with what it holds. Never raises: when the file cannot
    // be opened or read the tree keeps the document it had and false is returned.
    bool LoadFromFile(const std::string& path);
    // Replaces the document with the one read from `data`. Malformed input is read by the reader's
    // rules (text before the root ignored, unmatched end tags read as elements, the end of the data
    // closes every open element); no input makes it fail.
    void LoadFromString(std::string_view data);
    // How many elements of the last load stood deeper than kMaxDepth below the root.
    std::size_t DeepElements() const { return FDeepElements; }

    // The document as text: the declaration line, then the elements with one space of indent per
    // level (at most kMaxDepth spaces, so that the text stays proportional to the tree however deep it
    // was built), attribute values escaped (or as read, see TXMLAttr::Source), every line ended by
    // CR LF.
    std::string SaveToString() const;
    // Writes SaveToString() to the file, creating or replacing it. Throws std::ios_base::failure
    // (with the system's error code) when the file cannot be created or written.
    void SaveToFile(const std::string& path) const;

    // Replaces & < > " ' by their five entities (the ampersand first).
    static std::string Escape(std::string_view text);
    // Decodes the five entities (names matched ignoring case) in one pass from left to right; other
    // entities and numeric references stay as they are.
    static std::string Unescape(std::string_view text);

private:
    std::unique_ptr<TXMLNode> FRoot;
    std::size_t FDeepElements = 0;
};
