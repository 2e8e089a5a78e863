/*
 * Parses a JSON body in one recursive pass and answers questions about its values from the
 * resulting nodes. The parser appends nodes in document order, a container before its contents,
 * and each node refers to the body by offset. Value methods look up their node by index, check its
 * type and only then read or convert the text. Unescaping relies on the parser having checked
 * every escape, so nodes must come from a parse that succeeded.
 */
#include "Brindlewick/store/BWJsonDocument.h"

#include <array>
#include <limits>

namespace BWJson {

namespace {

// Bytes that end the quick scan of a string: the closing quote, a backslash,
// raw control characters and every byte outside ASCII.
constexpr std::array<bool, 256> makeStringStops()
{
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[c] = true;
    for (int c = 0x80; c < 0x100; ++c)
        stops[c] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}
// Computed at compile time, so scanning a string costs one lookup per byte.
constexpr std::array<bool, 256> stringStops = makeStringStops();

int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the four hex digits of a \u escape at p; -1 when they are not there.
int readHex4(const unsigned char* p, const unsigned char* end)
{
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0)
            return -1;
        // Most significant digit first: "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233.
        value = value * 16 + digit;
    }
    return value;
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Writes the shortest UTF-8 form of a code point. For example, 0xE9 takes the two-byte branch:
// 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. The code must not be a surrogate or lie above
// 0x10FFFF, which the parser's escape check ensures.
void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

// Recursive descent over the body with one cursor, m_p, that moves only forward. A method that
// returns false may leave the cursor and the nodes half-way, so a failure has to end the whole
// parse; Document::parse then drops the document.
class Document::Parser {
public:
    Parser(Document& document)
        : m_document(document)
        , m_begin(reinterpret_cast<const unsigned char*>(document.m_body.constData()))
        , m_p(m_begin)
        , m_end(m_begin + document.m_body.size())
    {
    }

    bool parseDocument()
    {
        skipWhiteSpace();
        if (!parseValue(0))
            return false;
        skipWhiteSpace();
        // Anything left after the value, such as the second number in "1 2", makes the body
        // invalid.
        return m_p == m_end;
    }

private:
    void skipWhiteSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // The narrowing loses nothing because parse refuses bodies whose size does not fit 32 bits.
    std::uint32_t offset(const unsigned char* p) const { return std::uint32_t(p - m_begin); }

    // Returns an index, not a reference, because a later push_back may move the nodes.
    std::uint32_t addNode(Type type, std::uint32_t offset, std::uint32_t length, std::uint8_t flags)
    {
        m_document.m_nodes.push_back(Node{offset, length, 0, type, flags});
        return std::uint32_t(m_document.m_nodes.size() - 1);
    }

    bool literal(std::string_view word)
    {
        if (std::size_t(m_end - m_p) < word.size()
            || std::string_view(reinterpret_cast<const char*>(m_p), word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    // Expects white space to be skipped already. The depth is the number of containers around the
    // value, 0 for the root.
    bool parseValue(int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"':
            return parseString();
        case 't':
            // The node goes in before the word is checked; a misspelt word fails the parse and the
            // node goes with it.
            addNode(Type::boolean, offset(m_p), 0, trueValue);
            return literal("true");
        case 'f':
            addNode(Type::boolean, offset(m_p), 0, 0);
            return literal("false");
        case 'n':
            addNode(Type::null, offset(m_p), 0, 0);
            return literal("null");
        default:
            return parseNumber();
        }
    }

    bool parseObject(int depth)
    {
        // The outermost container has depth 1, so 512 nested levels pass and the 513th is refused
        // before it can recurse further.
        if (depth > maxDepth)
            return false;
        // Added before the members so that the object precedes them in the array; its count and
        // length are known only at the end.
        const std::uint32_t index = addNode(Type::object, offset(m_p), 0, 0);
        ++m_p; // {
        std::uint32_t count = 0;
        skipWhiteSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
        } else {
            for (;;) {
                // The key becomes a string node directly before its value's node. Iterating over
                // members depends on this pairing.
                if (m_p == m_end || *m_p != '"' || !parseString())
                    return false;
                skipWhiteSpace();
                if (m_p == m_end || *m_p != ':')
                    return false;
                ++m_p;
                skipWhiteSpace();
                if (!parseValue(depth))
                    return false;
                ++count;
                skipWhiteSpace();
                if (m_p == m_end)
                    return false;
                if (*m_p == ',') {
                    ++m_p;
                    skipWhiteSpace();
                    // The loop now demands another key, so a trailing comma as in {"a":1,} is
                    // refused at the brace.
                    continue;
                }
                if (*m_p != '}')
                    return false;
                ++m_p;
                break;
            }
        }
        // Fetched by index only now, since adding the members may have reallocated the vector.
        Node& node = m_document.m_nodes[index];
        node.count = count;
        // Counts all nodes below, not just direct members. In {"a":[1,2]} the object is node 0 of
        // 5, so its length is 5 - 0 - 1 = 4 while its count is 1.
        node.length = std::uint32_t(m_document.m_nodes.size() - index - 1);
        return true;
    }

    bool parseArray(int depth)
    {
        if (depth > maxDepth)
            return false;
        const std::uint32_t index = addNode(Type::array, offset(m_p), 0, 0);
        ++m_p; // [
        std::uint32_t count = 0;
        skipWhiteSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
        } else {
            for (;;) {
                // After a comma this also refuses a closing bracket, which parseNumber rejects as
                // no digit.
                if (!parseValue(depth))
                    return false;
                ++count;
                skipWhiteSpace();
                if (m_p == m_end)
                    return false;
                if (*m_p == ',') {
                    ++m_p;
                    skipWhiteSpace();
                    continue;
                }
                if (*m_p != ']')
                    return false;
                ++m_p;
                break;
            }
        }
        Node& node = m_document.m_nodes[index];
        node.count = count;
        node.length = std::uint32_t(m_document.m_nodes.size() - index - 1);
        return true;
    }

    // One UTF-8 sequence starting with a byte >= 0x80: shortest form only,
    // no encoded surrogates, nothing above U+10FFFF.
    bool skipUtf8Sequence()
    {
        const unsigned char lead = *m_p;
        int length;
        // Narrowing the second byte is enough to enforce the rules: 0xE0 0x80 0x80 would be an
        // overlong zero, and 0xED 0xA0 0x80 would encode the surrogate U+D800.
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Stray continuation bytes, 0xC0 and 0xC1, which could only begin overlong forms, and
            // everything from 0xF5 up.
            return false;
        }
        // Must come before the following bytes are read, as the body may end inside the sequence.
        if (m_end - m_p < length)
            return false;
        if (m_p[1] < low || m_p[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return false;
        }
        m_p += length;
        return true;
    }

    bool skipEscape()
    {
        ++m_p; // backslash
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            ++m_p;
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        const int unit = readHex4(m_p + 1, m_end);
        if (unit < 0)
            return false;
        // Past the u and its four digits, to where a second escape would have to begin.
        m_p += 5;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false; // a low surrogate without its high half
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                return false;
            const int second = readHex4(m_p + 2, m_end);
            // A malformed escape yields -1, which the lower bound refuses along with units that
            // are no low surrogate.
            if (second < 0xDC00 || second > 0xDFFF)
                return false;
            m_p += 6;
        }
        return true;
    }

    // Expects the cursor on the opening quote. The node covers only the text between the quotes,
    // and its flags tell later readers whether they can skip unescaping and UTF-8 decoding.
    bool parseString()
    {
        ++m_p; // opening quote
        const unsigned char* start = m_p;
        std::uint8_t flags = 0;
        for (;;) {
            while (m_p < m_end && !stringStops[*m_p])
                ++m_p;
            if (m_p == m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == '"')
                break;
            if (c == '\\') {
                // The escape is consumed as a whole, so an escaped quote does not end the string.
                flags |= escaped;
                if (!skipEscape())
                    return false;
            } else if (c >= 0x80) {
                flags |= nonAscii;
                if (!skipUtf8Sequence())
                    return false;
            } else {
                return false; // raw control character
            }
        }
        addNode(Type::string, offset(start), std::uint32_t(m_p - start), flags);
        ++m_p; // closing quote
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool parseNumber()
    {
        const unsigned char* start = m_p;
        if (*m_p == '-')
            ++m_p;
        // Also the end for any byte that starts no JSON value, since parseValue sends everything
        // unrecognised here.
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        // A leading zero stands alone: in 01 the number ends after the 0, and the caller then
        // refuses the 1.
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        addNode(Type::number, offset(start), std::uint32_t(m_p - start), 0);
        return true;
    }

    Document& m_document;
    const unsigned char* m_begin;
    const unsigned char* m_p;
    const unsigned char* m_end;
};

std::optional<Document> Document::parse(const QByteArray& body)
{
    // Node offsets and lengths are 32 bits wide.
    if (quint64(body.size()) >= quint64(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    Document document;
    // Has to be set before the Parser is built, which takes its pointers from m_body.
    document.m_body = body;
    // One node per 16 bytes is only an estimate to save reallocations; 160 bytes reserve room for
    // 11, and the vector grows if that is too few.
    document.m_nodes.reserve(std::size_t(body.size() / 16) + 1);
    if (!Parser(document).parseDocument())
        return std::nullopt;
    return document;
}

bool Value::toBool() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    return node.type == Type::boolean && (node.flags & Document::trueValue);
}

// The view points into the body: it is not zero-terminated and ends with the document.
std::string_view Value::numberText() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    if (node.type != Type::number)
        return {};
    return std::string_view(m_document->text(node), node.length);
}

std::string_view Value::rawString() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    if (node.type != Type::string)
        return {};
    return std::string_view(m_document->text(node), node.length);
}

bool Value::hasEscapes() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    return node.type == Type::string && (node.flags & Document::escaped);
}

bool Value::hasNonAscii() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    return node.type == Type::string && (node.flags & Document::nonAscii);
}

QByteArray Value::toUtf8() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    if (node.type != Type::string)
        return {};
    const char* p = m_document->text(node);
    const char* end = p + node.length;
    // fromRawData does not copy, so this result must not be used after the document is gone.
    if (!(node.flags & Document::escaped))
        return QByteArray::fromRawData(p, node.length);

    // The parser has checked every escape, so this only translates.
    QByteArray out;
    out.reserve(node.length);
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\')
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        ++p; // backslash
        const char c = *p++;
        switch (c) {
        case 'b':
            out.append('\b');
            break;
        case 'f':
            out.append('\f');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case 'u': {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            char32_t code = char32_t(readHex4(u, u + 4));
            p += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                const auto* low = reinterpret_cast<const unsigned char*>(p + 2);
                code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(readHex4(low, low + 4)) - 0xDC00);
                // Skips the backslash, the u and the four digits of the low half.
                p += 6;
            }
            appendUtf8(out, code);
            break;
        }
        default: // " \ /
            out.append(c);
            break;
        }
    }
    return out;
}

QString Value::toString() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    if (node.type != Type::string)
        return QString();
    // No flags means plain ASCII without escapes, which reads the same as Latin-1 and needs no
    // UTF-8 decoding.
    if (node.flags == 0)
        return QString::fromLatin1(m_document->text(node), node.length);
    return QString::fromUtf8(toUtf8());
}

std::uint32_t Value::count() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    return (node.type == Type::array || node.type == Type::object) ? node.count : 0;
}

// The first element directly follows its array, and the iterator jumps over nested contents. In
// [[1],2] the range is 1 to 4: from the inner array at 1 it steps to 1 + 1 + 1 = 3, then to 4.
Range<Value> Value::elements() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    if (node.type != Type::array)
        return Range<Value>(m_document, 0, 0);
    return Range<Value>(m_document, m_index + 1, m_index + 1 + node.length);
}

// Each step passes a key and its whole value. Duplicate keys are all delivered, in body order.
Range<Member> Value::members() const
{
    const Document::Node& node = m_document->m_nodes[m_index];
    if (node.type != Type::object)
        return Range<Member>(m_document, 0, 0);
    return Range<Member>(m_document, m_index + 1, m_index + 1 + node.length);
}

} // namespace BWJson
