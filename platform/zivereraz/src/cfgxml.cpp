/*
 * Turns the XML text of a configuration file into a CfgTree and a tree back into text. parseTree
 * checks syntax, root element and nesting before Loader fills the tree, so a refused file leaves
 * the tree unchanged. Loader descends key by key and hands elements it cannot store to the tree as
 * raw XML, which appendKey later writes back in place. Strings that XML text cannot carry
 * unchanged are written as hex and decoded again on loading.
 */
#include "cfgxml.h"

#include "internal.h"
#include "zivereraz.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace ziv {
namespace {

// The writer spells closing tags, the root element and the hex attribute in its own literals, so a
// name changed here must be changed in appendKey and serialiseTree too.
constexpr const char *kRootElement = "kvconfig";
constexpr const char *kKeyElement = "key";
constexpr const char *kStringElement = "string";
constexpr const char *kDwordElement = "dword";
constexpr const char *kNameAttribute = "name";
constexpr const char *kEncodingAttribute = "encoding";
constexpr const char *kHexEncoding = "hex";

// --- Reading ----------------------------------------------------------------

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decodeHex(std::string_view hex, std::string &out)
{
    while (!hex.empty() && std::strchr(" \t\n\r", hex.front()))
        hex.remove_prefix(1);
    while (!hex.empty() && std::strchr(" \t\n\r", hex.back()))
        hex.remove_suffix(1);
    // Each byte takes two digits: 4a0D gives the bytes 4A and 0D. An odd count or white space
    // between digits fails, and empty text gives an empty string.
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// All character data of a value element, as XML means it: text and CDATA
// sections, across comments. False when the element holds elements.
bool characterData(const pugi::xml_node &element, std::string &text)
{
    text.clear();
    // A comment splits the text into separate nodes, so ab, a comment and cd are joined to abcd.
    for (const pugi::xml_node &part : element.children()) {
        if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata)
            text += part.value();
        else if (part.type() == pugi::node_element)
            return false;
    }
    return true;
}

// The deepest element nesting below node, without recursion: a hostile file
// may nest far deeper than any stack allows.
int elementDepth(const pugi::xml_node &top)
{
    int depth = 0;
    int deepest = 0;
    pugi::xml_node node = top.first_child();
    // depth goes up on the way into a first child and down for each parent climbed to. With the
    // document as top, a root element holding a key that holds a string gives 3.
    while (node && node != top) {
        if (node.type() == pugi::node_element)
            deepest = std::max(deepest, depth + 1);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node != top && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node != top)
            node = node.next_sibling();
    }
    return deepest;
}

struct StringWriter : pugi::xml_writer {
    std::string data;
    void write(const void *bytes, size_t size) override
    {
        data.append(static_cast<const char *>(bytes), size);
    }
};

class Loader {
public:
    Loader(const std::string *file, CfgTree &tree) : m_file(file), m_tree(tree) {}

    // Loads the children of node into key, which lies depth keys down.
    void loadKey(const pugi::xml_node &node, CfgKey &key, const std::string &path, int depth);

    std::size_t duplicates = 0;
    std::string firstDuplicate;

private:
    void loadValue(const pugi::xml_node &element, CfgKey &key, const std::string &path);
    void keep(CfgKey &key, const pugi::xml_node &element, const std::string &path, const char *why);

    void noteDuplicate(const CfgKey &key, const char *name, const std::string &path);

    const std::string *m_file; // null: nothing is logged
    CfgTree &m_tree;
    std::string m_text; // reused for every value
};

void Loader::keep(CfgKey &key, const pugi::xml_node &element, const std::string &path, const char *why)
{
    const char *name = element.attribute(kNameAttribute).value();
    if (m_file)
        logf("Configuration file %s: %s \"%s\" under \"%s\" cannot be read (%s); it is kept as it is",
             m_file->c_str(), element.name(), name, path.c_str(), why);
    StringWriter writer;
    // Raw format adds no indentation or line breaks, since appendKey puts its own around the text.
    // The name goes along so that a later good value or key of that name can replace the kept
    // text.
    element.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    m_tree.keep(key, kKeptEntry, name, std::move(writer.data));
}

// Recurses once per key level, with depth 0 and an empty path for the root. path keeps the
// spelling of the file, as makeChild folds it.
void Loader::loadKey(const pugi::xml_node &node, CfgKey &key, const std::string &path, int depth)
{
    for (const pugi::xml_node &child : node.children()) {
        if (child.type() == pugi::node_comment) {
            m_tree.keep(key, kKeptComment, {}, std::string("<!--") + child.value() + "-->");
            continue;
        }
        // Text between elements, which the parser keeps for the sake of white-space values, is
        // dropped here.
        if (child.type() != pugi::node_element)
            continue;
        const char *element = child.name();
        if (std::strcmp(element, kKeyElement) == 0) {
            // key already lies depth keys down, so a child would be one level beyond the limit;
            // its whole sub-tree is kept as text.
            if (depth == KVCFG_MAX_KEY_DEPTH) {
                keep(key, child, path, "keys nest deeper than the store allows");
                continue;
            }
            const char *name = child.attribute(kNameAttribute).value();
            // A key that appears twice, or is one of the roots made by the constructor, is found
            // rather than made, so the contents merge.
            CfgKey *sub = m_tree.makeChild(key, path, name);
            if (!sub) {
                keep(key, child, path, "bad name or a value of that name");
                continue;
            }
            loadKey(child, *sub, path.empty() ? std::string(name) : path + '\\' + name, depth + 1);
        } else if (path.empty()) {
            keep(key, child, path, "only keys may stand at the top");
        } else if (std::strcmp(element, kStringElement) == 0 ||
                   std::strcmp(element, kDwordElement) == 0) {
            loadValue(child, key, path);
        } else {
            keep(key, child, path, "unknown element");
        }
    }
}

// A hand-edited file may hold a value twice; the later one is used, and
// the next save writes it alone.
void Loader::noteDuplicate(const CfgKey &key, const char *name, const std::string &path)
{
    // Must run before setValue, after which the name would be found even on its first appearance.
    // A key of that name is no duplicate: setValue then fails and the element is kept.
    const auto found = key.byName.find(fold(name));
    if (found == key.byName.end() || found->second->type == KVCFG_TYPE_KEY)
        return;
    if (duplicates++ == 0)
        firstDuplicate = std::string("\"") + name + "\" under \"" + path + "\"";
    if (m_file)
        logf("Configuration file %s: value \"%s\" under \"%s\" appears more than once; the later one "
             "is used and the earlier is dropped at the next save",
             m_file->c_str(), name, path.c_str());
}

void Loader::loadValue(const pugi::xml_node &element, CfgKey &key, const std::string &path)
{
    const char *name = element.attribute(kNameAttribute).value();
    if (!characterData(element, m_text)) {
        keep(key, element, path, "elements inside a value");
        return;
    }
    int type = KVCFG_TYPE_STRING;
    uint32_t value = 0;
    std::string decoded;
    if (std::strcmp(element.name(), kDwordElement) == 0) {
        if (!parseNumber(m_text, value)) {
            keep(key, element, path, "not a 32-bit number");
            return;
        }
        type = KVCFG_TYPE_DWORD;
        // setValue stores both text and number, so the digits are cleared to leave a dword without
        // text.
        m_text.clear();
    } else if (std::strcmp(element.attribute(kEncodingAttribute).value(), kHexEncoding) == 0) {
        // decodeHex clears its output first, so it cannot decode into the m_text it reads from;
        // the swap puts the result in place. Other encoding values are read as plain text.
        if (!decodeHex(m_text, decoded)) {
            keep(key, element, path, "bad hex text");
            return;
        }
        m_text.swap(decoded);
    }
    noteDuplicate(key, name, path);
    const bool stored = m_tree.setValue(key, name, type, m_text, value);
    if (!stored)
        keep(key, element, path, "bad name or a key of that name");
}

// --- Writing ----------------------------------------------------------------

bool needsHex(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Tab and line feed can stand in XML text as they are. A carriage return would be read
        // back as a line feed, so it forces hex like the other control characters.
        if (c < 0x20 && c != '\t' && c != '\n')
            return true;
        // U+FFFE and U+FFFF are not XML characters.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return true;
    }
    // Bytes that are no UTF-8, such as a lone FF, also need hex. Empty text passes, so it is never
    // written in the hex form.
    return !validUtf8(text);
}

void appendHex(std::string &out, std::string_view text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::size_t at = out.size();
    out.resize(at + text.size() * 2);
    for (unsigned char c : text) {
        out[at++] = kDigits[c >> 4];
        out[at++] = kDigits[c & 0x0F];
    }
}

void appendEscaped(std::string &out, std::string_view text)
{
    // Works byte by byte, as the bytes of a multi-byte UTF-8 character never equal an ASCII one.
    // Quotes matter for the name attribute, which shares this function with string values.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// Opens an element with its name attribute: `<element name="name"`.
void openElement(std::string &out, int depth, const char *element, std::string_view name)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += '<';
    out += element;
    out += " name=\"";
    appendEscaped(out, name);
    out += '"';
}

void appendKey(std::string &out, const CfgKey &key, int depth)
{
    for (const CfgEntry &entry : key.entries) {
        switch (entry.type) {
        case KVCFG_TYPE_KEY:
            openElement(out, depth, kKeyElement, entry.name);
            if (entry.key->entries.empty()) {
                out += "/>\n";
            } else {
                out += ">\n";
                appendKey(out, *entry.key, depth + 1);
                out.append(static_cast<std::size_t>(depth) * 2, ' ');
                out += "</key>\n";
            }
            break;
        case KVCFG_TYPE_DWORD:
            openElement(out, depth, kDwordElement, entry.name);
            out += '>';
            out += std::to_string(entry.dword);
            out += "</dword>\n";
            break;
        case KVCFG_TYPE_STRING:
            openElement(out, depth, kStringElement, entry.name);
            if (needsHex(entry.text)) {
                out += " encoding=\"hex\">";
                appendHex(out, entry.text);
            } else if (entry.text.empty()) {
                // Reads back as the same empty string. The break leaves the switch early because
                // the element is already closed.
                out += "/>\n";
                break;
            } else {
                // No line break or indentation may go inside the element: the loader would read it
                // as part of the value.
                out += '>';
                appendEscaped(out, entry.text);
            }
            out += "</string>\n";
            break;
        default: // kept entries and comments, as they were read
            // The text is XML already and must not be escaped again.
            out.append(static_cast<std::size_t>(depth) * 2, ' ');
            out += entry.text;
            out += '\n';
        }
    }
}

} // namespace

bool parseTree(std::string &data, CfgTree &tree, const std::string *file, std::string &reason,
               std::size_t &duplicates, std::string &firstDuplicate)
{
    pugi::xml_document document;
    // The parser works inside data and overwrites it, so data must outlive document and is of no
    // use as XML afterwards. parse_ws_pcdata keeps a value of nothing but spaces, and
    // parse_comments lets the loader keep comments.
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(
        data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments,
        pugi::encoding_utf8);
    if (!parsed) {
        reason = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), kRootElement) != 0) {
        reason = "not a configuration file";
        return false;
    }
    // Counted from the document, so the root element is level 1.
    if (elementDepth(document) > kMaxXmlDepth) {
        reason = "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels";
        return false;
    }
    Loader loader(file, tree);
    loader.loadKey(root, tree.root(), {}, 0);
    duplicates = loader.duplicates;
    firstDuplicate = std::move(loader.firstDuplicate);
    return true;
}

void serialiseTree(const CfgTree &tree, std::string &out)
{
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvconfig version=\"1\">\n";
    appendKey(out, tree.root(), 1);
    out += "</kvconfig>\n";
}

// Gives the size of the text alone, without tags or the encoding attribute, and must follow the
// choices made in appendKey and appendEscaped.
std::size_t writtenTextBytes(std::string_view text)
{
    if (needsHex(text))
        return text.size() * 2;
    std::size_t bytes = text.size();
    // Adds what each replacement has beyond the byte it stands for: an ampersand grows to 5 bytes,
    // 4 more, so a&b takes 3 + 4 = 7.
    for (char c : text)
        bytes += c == '&' ? 4 : c == '"' ? 5 : c == '<' || c == '>' ? 3 : 0;
    return bytes;
}

} // namespace ziv
