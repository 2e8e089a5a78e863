#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A strict JSON reader made for decoding replies: it checks the whole body
// (UTF-8, escapes, number grammar, nesting) once and lays the values out in
// one flat array of nodes. Texts and numbers are not converted while parsing;
// they stay views into the body until a decoder asks for them, so values that
// no record reads cost only the syntax check, and numbers keep their exact
// written form (no detour through double).
namespace BWJson {

enum class Type : std::uint8_t { null, boolean, number, string, array, object };

class Document;
class Value;

struct Member;

// Iterates the elements of an array (as Value) or the members of an object
// (as Member).
template <class Item>
class Range {
public:
    class iterator {
    public:
        iterator(const Document* document, std::uint32_t index)
            : m_document(document)
            , m_index(index)
        {
        }
        bool operator!=(const iterator& other) const { return m_index != other.m_index; }
        iterator& operator++();
        Item operator*() const;

    private:
        const Document* m_document;
        std::uint32_t m_index;
    };

    Range(const Document* document, std::uint32_t first, std::uint32_t end)
        : m_document(document)
        , m_first(first)
        , m_end(end)
    {
    }
    iterator begin() const { return {m_document, m_first}; }
    iterator end() const { return {m_document, m_end}; }

private:
    const Document* m_document;
    std::uint32_t m_first;
    std::uint32_t m_end;
};

// One value of a Document; valid while the document lives.
class Value {
public:
    Type type() const;
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isNumber() const { return type() == Type::number; }
    bool isString() const { return type() == Type::string; }
    bool isArray() const { return type() == Type::array; }
    bool isObject() const { return type() == Type::object; }

    // JSON true; false for every other value.
    bool toBool() const;

    // A number's text exactly as written in the body; empty for other values.
    std::string_view numberText() const;

    // A string's content as written between the quotes, escapes not
    // resolved; empty for other values.
    std::string_view rawString() const;
    // The string holds escape sequences.
    bool hasEscapes() const;
    // The string holds bytes outside ASCII.
    bool hasNonAscii() const;
    // A string's text, escapes resolved; a null QString for other values.
    QString toString() const;
    // A string's text as UTF-8, escapes resolved (sharing the body when there
    // are none); empty for other values.
    QByteArray toUtf8() const;

    // Number of elements of an array or members of an object; 0 otherwise.
    std::uint32_t count() const;
    // Elements of an array, in order; empty for other values.
    Range<Value> elements() const;
    // Members of an object, in order; empty for other values.
    Range<Member> members() const;

    // The value's position in its document; 0 is the root.
    std::uint32_t index() const { return m_index; }

private:
    friend class Document;
    template <class>
    friend class Range;
    Value(const Document* document, std::uint32_t index)
        : m_document(document)
        , m_index(index)
    {
    }
    const Document* m_document;
    std::uint32_t m_index;
};

struct Member {
    Value key; // always a string
    Value value;
};

class Document {
public:
    // The document of a whole body, or nothing when the body is not exactly
    // one JSON value with optional white space around it. Refuses invalid
    // UTF-8, unpaired surrogate escapes, raw control characters in strings,
    // nesting deeper than maxDepth and bodies of 4 GiB or more.
    static std::optional<Document> parse(const QByteArray& body);

    // Deep enough for any reply; bounds the parser's recursion.
    static constexpr int maxDepth = 512;

    Value root() const { return Value(this, 0); }
    // The value at a position that Value::index() gave.
    Value at(std::uint32_t index) const { return Value(this, index); }

    // Values refer to the document: it must stay where it is.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;

private:
    friend class Value;
    template <class>
    friend class Range;
    class Parser;

    struct Node {
        std::uint32_t offset; // strings: first byte after the quote; numbers: first byte
        std::uint32_t length; // strings and numbers: bytes of text; containers: nodes below
        std::uint32_t count; // containers: elements or members
        Type type;
        std::uint8_t flags;
    };
    enum Flag : std::uint8_t { trueValue = 1, escaped = 2, nonAscii = 4 };

    Document() = default;
    // The position of the value after the one at index (skipping its contents).
    std::uint32_t after(std::uint32_t index) const
    {
        const Node& node = m_nodes[index];
        const bool container = node.type == Type::array || node.type == Type::object;
        return index + 1 + (container ? node.length : 0);
    }
    const char* text(const Node& node) const { return m_body.constData() + node.offset; }

    QByteArray m_body;
    std::vector<Node> m_nodes;
};

template <>
inline Range<Value>::iterator& Range<Value>::iterator::operator++()
{
    m_index = m_document->after(m_index);
    return *this;
}
template <>
inline Value Range<Value>::iterator::operator*() const
{
    return Value(m_document, m_index);
}
template <>
inline Range<Member>::iterator& Range<Member>::iterator::operator++()
{
    m_index = m_document->after(m_index + 1);
    return *this;
}
template <>
inline Member Range<Member>::iterator::operator*() const
{
    return Member{Value(m_document, m_index), Value(m_document, m_index + 1)};
}

inline Type Value::type() const
{
    return m_document->m_nodes[m_index].type;
}

} // namespace BWJson
