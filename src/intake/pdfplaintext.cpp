#include "intake/pdfplaintext.h"

#include <QByteArrayView>
#include <QHash>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Bounds of what is read here; a file over them goes to the PDF library.
constexpr int kMaxDepth = 32;            // nested arrays and dictionaries, page tree levels
constexpr int kMaxPages = 2000;
constexpr int kMaxXrefSections = 16;     // the /Prev chain
constexpr qsizetype kMaxDecoded = 16 << 20;
constexpr int kMaxOperands = 64;
constexpr int kMaxSaved = 64;            // q without Q

// Added to the fonts' own heights to tell two lines apart, in em of the
// larger font: the library's substitute fonts reach a little further than
// the standard fonts' boxes.
constexpr double kLineMargin = 0.035;

// Items of one array or dictionary of a page's contents (a string array of
// a line has a few hundred): each costs memory until its operator.
constexpr qsizetype kMaxContentEntries = 1024;
// Dictionaries longer than this find their keys through a hash.
constexpr qsizetype kLinearKeys = 16;

// Thrown where the file leaves what is read here; caught once, at the top.
struct NotPlain
{
};
// Thrown where the document's budget is spent or the reading is cancelled.
struct OverBudget
{
};
struct Cancelled
{
};

[[noreturn]] void notPlain() { throw NotPlain{}; }

// What one document's reading has spent against its budget, and its cancel.
// Nothing is spent past the budget: the reading stops before.
struct Spending
{
    PdfPlainText::Budget budget;
    PdfPlainText::Stats stats;
    const std::atomic<bool> *cancel = nullptr;

    static void spend(qint64 &spent, qint64 more, qint64 limit)
    {
        if (more > limit - spent)
            throw OverBudget{};
        spent += more;
    }
    void unpacked(qint64 bytes) { spend(stats.unpackedBytes, bytes, budget.unpackedBytes); }
    void content(qint64 bytes) { spend(stats.contentBytes, bytes, budget.contentBytes); }
    void object()
    {
        spend(stats.objects, 1, budget.objects);
        // The cancel is looked at every few thousand objects: a cheap test
        // where the work is.
        if ((stats.objects & 0xFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            throw Cancelled{};
    }
    void entry() { spend(stats.entries, 1, budget.entries); }
};

struct Object
{
    enum Kind { Null, Boolean, Number, Name, String, Array, Dictionary, Reference, Keyword };
    Kind kind = Null;
    double number = 0;
    QByteArray bytes; // a name (without its slash), a string, a keyword
    std::vector<Object> items; // an array; a dictionary's keys and values in turn
    int reference = 0;
    // A long dictionary's keys, to the index of their value in items.
    std::shared_ptr<const QHash<QByteArray, qsizetype>> keys;

    const Object *value(QByteArrayView key) const
    {
        if (kind != Dictionary)
            return nullptr;
        if (keys) {
            const auto found = keys->constFind(QByteArray::fromRawData(key.data(), key.size()));
            return found == keys->cend() ? nullptr : &items[std::size_t(*found)];
        }
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            if (items[i].bytes == key)
                return &items[i + 1];
        }
        return nullptr;
    }
    bool isName(QByteArrayView name) const { return kind == Name && bytes == name; }
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}
bool isRegular(char c) { return !isSpace(c) && !isDelimiter(c); }
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Objects and keywords from a span of bytes. Everything out of bounds or
// malformed ends the reading (notPlain).
class Lexer
{
public:
    Lexer(QByteArrayView data, Spending &spending, qsizetype at = 0, qsizetype maxEntries = -1)
        : m_data(data), m_at(at), m_spending(spending), m_maxEntries(maxEntries)
    {
    }

    qsizetype at() const { return m_at; }
    void seek(qsizetype at) { m_at = at; }
    bool atEnd()
    {
        skipSpace();
        return m_at >= m_data.size();
    }

    void skipSpace()
    {
        while (m_at < m_data.size()) {
            const char c = m_data[m_at];
            if (isSpace(c)) {
                ++m_at;
            } else if (c == '%') {
                while (m_at < m_data.size() && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
            } else {
                break;
            }
        }
    }

    // An object; a word that is no object comes as a Keyword. Two numbers
    // followed by R are a reference when `references` is set.
    Object object(bool references, int depth = 0)
    {
        if (depth > kMaxDepth)
            notPlain();
        skipSpace();
        if (m_at >= m_data.size())
            notPlain();
        m_spending.object();
        const char c = m_data[m_at];
        Object o;
        if (c == '/') {
            ++m_at;
            o.kind = Object::Name;
            o.bytes = name();
        } else if (c == '(') {
            ++m_at;
            o.kind = Object::String;
            o.bytes = literalString();
        } else if (c == '<' && m_at + 1 < m_data.size() && m_data[m_at + 1] == '<') {
            m_at += 2;
            o.kind = Object::Dictionary;
            std::unique_ptr<QHash<QByteArray, qsizetype>> keys;
            for (;;) {
                skipSpace();
                if (m_at + 1 < m_data.size() && m_data[m_at] == '>' && m_data[m_at + 1] == '>') {
                    m_at += 2;
                    break;
                }
                Object key = object(references, depth + 1);
                // Which of two values of one key counts is the reader's choice.
                if (key.kind != Object::Name)
                    notPlain();
                entry(o);
                if (!keys && qsizetype(o.items.size()) >= 2 * kLinearKeys) {
                    keys = std::make_unique<QHash<QByteArray, qsizetype>>();
                    for (std::size_t i = 0; i < o.items.size(); i += 2)
                        keys->insert(o.items[i].bytes, qsizetype(i + 1));
                }
                m_spending.stats.keyProbes += keys ? 1 : qint64(o.items.size() / 2);
                if (keys ? keys->contains(key.bytes) : o.value(key.bytes) != nullptr)
                    notPlain();
                if (keys)
                    keys->insert(key.bytes, qsizetype(o.items.size() + 1));
                o.items.push_back(std::move(key));
                o.items.push_back(object(references, depth + 1));
            }
            if (keys)
                o.keys = std::move(keys);
        } else if (c == '<') {
            ++m_at;
            o.kind = Object::String;
            o.bytes = hexString();
        } else if (c == '[') {
            ++m_at;
            o.kind = Object::Array;
            for (;;) {
                skipSpace();
                if (m_at < m_data.size() && m_data[m_at] == ']') {
                    ++m_at;
                    break;
                }
                entry(o);
                o.items.push_back(object(references, depth + 1));
            }
        } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            // A number is a whole word: "09obj" is none.
            o.kind = Object::Number;
            o.number = number(regularWord());
            if (references && isWhole(o.number)) {
                const qsizetype back = m_at;
                skipSpace();
                if (m_at < m_data.size() && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
                    const double generation = number(regularWord());
                    skipSpace();
                    if (isWhole(generation) && m_at < m_data.size() && m_data[m_at] == 'R'
                        && (m_at + 1 == m_data.size() || !isRegular(m_data[m_at + 1]))) {
                        ++m_at;
                        o.kind = Object::Reference;
                        o.reference = int(o.number);
                        return o;
                    }
                }
                m_at = back;
            }
        } else if (isRegular(c)) {
            const QByteArray word = regularWord();
            if (word == "true" || word == "false") {
                o.kind = Object::Boolean;
                o.number = word == "true";
            } else if (word == "null") {
                o.kind = Object::Null;
            } else {
                o.kind = Object::Keyword;
                o.bytes = word;
            }
        } else {
            notPlain();
        }
        return o;
    }

    QByteArray regularWord()
    {
        const qsizetype start = m_at;
        while (m_at < m_data.size() && isRegular(m_data[m_at]))
            ++m_at;
        if (m_at == start)
            notPlain();
        return m_data.sliced(start, m_at - start).toByteArray();
    }

private:
    static bool isWhole(double n) { return n >= 0 && n < 1e8 && n == std::floor(n); }

    // One more item of an array or entry of a dictionary.
    void entry(const Object &container)
    {
        m_spending.entry();
        const qsizetype entries = qsizetype(container.items.size()) / (container.kind == Object::Dictionary ? 2 : 1);
        if (m_maxEntries >= 0 && entries >= m_maxEntries)
            throw OverBudget{};
    }

    static double number(const QByteArray &word)
    {
        for (const char c : word) {
            if (c != '+' && c != '-' && c != '.' && (c < '0' || c > '9'))
                notPlain();
        }
        bool read = false;
        const double n = word.toDouble(&read);
        if (!read || !std::isfinite(n))
            notPlain();
        return n;
    }

    QByteArray name()
    {
        QByteArray out;
        while (m_at < m_data.size() && isRegular(m_data[m_at])) {
            const char c = m_data[m_at++];
            if (c == '#') {
                if (m_at + 1 >= m_data.size() || hexValue(m_data[m_at]) < 0 || hexValue(m_data[m_at + 1]) < 0)
                    notPlain();
                out += char(hexValue(m_data[m_at]) * 16 + hexValue(m_data[m_at + 1]));
                m_at += 2;
            } else {
                out += c;
            }
        }
        return out;
    }

    QByteArray literalString()
    {
        QByteArray out;
        int open = 1;
        for (;;) {
            if (m_at >= m_data.size())
                notPlain();
            const char c = m_data[m_at++];
            if (c == '(') {
                ++open;
                out += c;
            } else if (c == ')') {
                if (--open == 0)
                    return out;
                out += c;
            } else if (c == '\\') {
                if (m_at >= m_data.size())
                    notPlain();
                const char e = m_data[m_at++];
                switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case '\r':
                    if (m_at < m_data.size() && m_data[m_at] == '\n')
                        ++m_at;
                    break;
                case '\n': break;
                default:
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        for (int digits = 1; digits < 3 && m_at < m_data.size() && m_data[m_at] >= '0'
                                             && m_data[m_at] <= '7';
                             ++digits)
                            value = value * 8 + (m_data[m_at++] - '0');
                        out += char(value & 0xFF);
                    } else {
                        out += e;
                    }
                }
            } else if (c == '\r') {
                // An end of line in a string is a line feed, whatever its bytes.
                if (m_at < m_data.size() && m_data[m_at] == '\n')
                    ++m_at;
                out += '\n';
            } else {
                out += c;
            }
        }
    }

    QByteArray hexString()
    {
        QByteArray out;
        int high = -1;
        for (;;) {
            if (m_at >= m_data.size())
                notPlain();
            const char c = m_data[m_at++];
            if (c == '>')
                break;
            if (isSpace(c))
                continue;
            const int v = hexValue(c);
            if (v < 0)
                notPlain();
            if (high < 0) {
                high = v;
            } else {
                out += char(high * 16 + v);
                high = -1;
            }
        }
        if (high >= 0)
            out += char(high * 16);
        return out;
    }

    QByteArrayView m_data;
    qsizetype m_at = 0;
    Spending &m_spending;
    qsizetype m_maxEntries = -1; // items of one array or dictionary, -1 for any
};

// The indirect objects of the file, through its classic cross-reference
// tables.
class Document
{
public:
    Document(QByteArrayView data, Spending &spending) : m_data(data), m_spending(spending)
    {
        if (!data.startsWith("%PDF-"))
            notPlain();
        readCrossReferences();
        if (!m_trailer.value("Root") || m_trailer.value("Encrypt"))
            notPlain();
    }

    const Object &trailer() const { return m_trailer; }

    // The object itself for a reference, else `o`.
    const Object &resolve(const Object &o)
    {
        if (o.kind != Object::Reference)
            return o;
        return indirect(o.reference).object;
    }

    // A stream's decoded bytes; the reference must name a stream.
    QByteArray stream(const Object &reference)
    {
        if (reference.kind != Object::Reference)
            notPlain();
        // Pages often share one content stream: the last one decoded is
        // kept, so such pages unpack it once.
        if (reference.reference == m_lastDecoded && m_lastDecoded >= 0)
            return m_decoded;
        Indirect &found = indirect(reference.reference);
        if (!found.isStream)
            notPlain();
        m_decoded = decode(found);
        m_lastDecoded = reference.reference;
        return m_decoded;
    }

    // A resolved stream's dictionary, or nullptr for another object.
    const Object *streamDictionary(const Object &reference)
    {
        if (reference.kind != Object::Reference)
            return nullptr;
        Indirect &found = indirect(reference.reference);
        return found.isStream ? &found.object : nullptr;
    }

private:
    struct Indirect
    {
        Object object;
        bool isStream = false;
        qsizetype streamAt = 0;
        qsizetype streamLength = 0;
    };

    void readCrossReferences()
    {
        const qsizetype tail = std::max<qsizetype>(0, m_data.size() - 1024);
        const qsizetype mark = QByteArrayView(m_data).sliced(tail).lastIndexOf("startxref");
        if (mark < 0)
            notPlain();
        Lexer lexer(m_data, m_spending, tail + mark + 9);
        Object offset = lexer.object(false);
        for (int section = 0;; ++section) {
            if (section >= kMaxXrefSections || offset.kind != Object::Number || offset.number < 0
                || offset.number >= double(m_data.size()))
                notPlain();
            lexer.seek(qsizetype(offset.number));
            lexer.skipSpace();
            // A cross-reference stream (or its hybrid form) is left to the library.
            if (lexer.regularWord() != "xref")
                notPlain();
            for (;;) {
                const Object first = lexer.object(false);
                if (first.kind == Object::Keyword && first.bytes == "trailer")
                    break;
                const Object count = lexer.object(false);
                if (first.kind != Object::Number || count.kind != Object::Number || first.number < 0
                    || count.number < 0 || first.number + count.number > 1e7)
                    notPlain();
                for (int i = 0; i < int(count.number); ++i) {
                    const Object at = lexer.object(false);
                    const Object generation = lexer.object(false);
                    const Object use = lexer.object(false);
                    if (at.kind != Object::Number || generation.kind != Object::Number
                        || use.kind != Object::Keyword)
                        notPlain();
                    const int number = int(first.number) + i;
                    // An offset past the file is no object's, whatever its size.
                    const bool inFile = at.number >= 0 && at.number < double(m_data.size());
                    // The newest table is read first and wins.
                    if (!m_offsets.contains(number))
                        m_offsets.insert(number, use.bytes == "n" && inFile ? qsizetype(at.number) : -1);
                }
            }
            const Object trailer = lexer.object(true);
            if (trailer.kind != Object::Dictionary || trailer.value("XRefStm"))
                notPlain();
            if (section == 0)
                m_trailer = trailer;
            const Object *previous = trailer.value("Prev");
            if (!previous)
                break;
            offset = *previous;
        }
    }

    Indirect &indirect(int number)
    {
        auto found = m_objects.find(number);
        if (found != m_objects.end()) {
            if (!found->second)
                notPlain(); // met again while being read: a loop
            return *found->second;
        }
        const qsizetype offset = m_offsets.value(number, -1);
        if (offset < 0 || offset >= m_data.size() || m_reading >= kMaxDepth)
            notPlain();
        // A stream's length may name another object, whose own length...
        const struct Reading
        {
            int &depth;
            explicit Reading(int &d) : depth(++d) {}
            ~Reading() { --depth; }
        } reading(m_reading);
        m_objects[number] = nullptr;
        auto read = std::make_unique<Indirect>();
        Lexer lexer(m_data, m_spending, offset);
        const Object n = lexer.object(false);
        const Object g = lexer.object(false);
        const Object obj = lexer.object(false);
        if (n.kind != Object::Number || n.number != double(number) || g.kind != Object::Number
            || obj.kind != Object::Keyword || obj.bytes != "obj")
            notPlain();
        read->object = lexer.object(true);
        lexer.skipSpace();
        if (read->object.kind == Object::Dictionary && m_data.sliced(lexer.at()).startsWith("stream")) {
            qsizetype at = lexer.at() + 6;
            if (at < m_data.size() && m_data[at] == '\r')
                ++at;
            if (at < m_data.size() && m_data[at] == '\n')
                ++at;
            const Object *length = read->object.value("Length");
            if (!length)
                notPlain();
            const Object &size = resolve(*length);
            if (size.kind != Object::Number || size.number < 0 || size.number > double(m_data.size() - at))
                notPlain();
            read->isStream = true;
            read->streamAt = at;
            read->streamLength = qsizetype(size.number);
            Lexer after(m_data, m_spending, at + read->streamLength);
            after.skipSpace();
            if (!m_data.sliced(after.at()).startsWith("endstream"))
                notPlain();
        }
        Indirect &kept = *read;
        m_objects[number] = std::move(read);
        return kept;
    }

    QByteArray decode(const Indirect &found)
    {
        const QByteArrayView raw = m_data.sliced(found.streamAt, found.streamLength);
        const Object *filter = found.object.value("Filter");
        const Object *parameters = found.object.value("DecodeParms");
        if (parameters && resolve(*parameters).kind != Object::Null)
            notPlain();
        if (!filter) {
            m_spending.unpacked(raw.size());
            return raw.toByteArray();
        }
        const Object &f = resolve(*filter);
        const bool flate = f.isName("FlateDecode")
                           || (f.kind == Object::Array && f.items.size() == 1 && f.items[0].isName("FlateDecode"));
        if (!flate)
            notPlain();
        return inflated(raw);
    }

    QByteArray inflated(QByteArrayView raw)
    {
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            notPlain();
        const struct Ending
        {
            z_stream &z;
            ~Ending() { inflateEnd(&z); }
        } ending{z};
        QByteArray out;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
        z.avail_in = uInt(raw.size());
        int result = Z_OK;
        while (result == Z_OK) {
            if (out.size() >= kMaxDecoded)
                break;
            const qsizetype had = out.size();
            const qsizetype more = std::min(std::max<qsizetype>(4 * raw.size(), 16 * 1024), kMaxDecoded + 1 - had);
            // Charged before it is taken: a bomb stops at the budget.
            m_spending.unpacked(more);
            out.resize(had + more);
            z.next_out = reinterpret_cast<Bytef *>(out.data() + had);
            z.avail_out = uInt(out.size() - had);
            result = inflate(&z, Z_NO_FLUSH);
            m_spending.stats.unpackedBytes -= z.avail_out;
            out.resize(out.size() - z.avail_out);
            if (result == Z_BUF_ERROR && z.avail_in == 0)
                break;
        }
        if (result != Z_STREAM_END)
            notPlain();
        return out;
    }

    QByteArrayView m_data;
    Spending &m_spending;
    QByteArray m_decoded;
    int m_lastDecoded = -1;
    Object m_trailer;
    QHash<int, qsizetype> m_offsets;
    std::unordered_map<int, std::unique_ptr<Indirect>> m_objects;
    int m_reading = 0;
};

// What a code of a string is, for the two encodings read here: 0 for a code
// left to the library.
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0x2022, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x2022, 0x017D, 0x2022, // 88
    0x2022, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x2022, 0x017E, 0x0178, // 98
};

char16_t winAnsi(unsigned char code)
{
    if (code < 0x20)
        return 0;
    if (code == 0x7F)
        return 0x2022;
    if (code >= 0x80 && code < 0xA0)
        return kWinAnsiHigh[code - 0x80];
    if (code == 0xA0)
        return u' ';
    if (code == 0xAD)
        return u'-';
    return code;
}

// The standard encoding from 0xA1; 0 where a code has no character.
constexpr char16_t kStandardHigh[95] = {
    0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7, 0x00A4, 0x0027, 0x201C, 0x00AB, 0x2039, 0x203A, 0, 0, // A1
    0,      0x2013, 0x2020, 0x2021, 0x00B7, 0,      0x00B6, 0x2022, 0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030,
    0,      0x00BF, // B0..BF
    0,      0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x00A8, 0,      0x02DA, 0x00B8, 0,      0x02DD,
    0x02DB, 0x02C7, // C0..CF
    0x2014, 0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0, // D0..DF
    0,      0x00C6, 0,      0x00AA, 0,      0,      0,      0,      0x0141, 0x00D8, 0x0152, 0x00BA, 0,      0,
    0,      0, // E0..EF
    0,      0x00E6, 0,      0,      0,      0x0131, 0,      0,      0x0142, 0x00F8, 0x0153, 0x00DF, 0,      0,
    0,      0, // F0..FF
};

char16_t standard(unsigned char code)
{
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0xA0))
        return 0;
    if (code == 0x27)
        return 0x2019;
    if (code == 0x60)
        return 0x2018;
    if (code < 0x7F)
        return code;
    return kStandardHigh[code - 0xA1];
}

// A letter or digit of the encodings read here: its glyph stands on the
// line and reaches the height of an x, as every other one does.
bool sitsOnTheLine(char16_t c)
{
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    if (c >= 0xC0 && c <= 0xFF)
        return c != 0xD7 && c != 0xF7;
    return c == 0x152 || c == 0x153 || c == 0x160 || c == 0x161 || c == 0x17D || c == 0x17E || c == 0x178;
}

struct Font
{
    // Characters drawn narrower than this (1/1000 em) may fall on one
    // another, and the library drops a character drawn over its double.
    static constexpr double kNarrowest = 150;

    bool winAnsi = false;
    std::vector<double> widths; // the font's own, from firstWidth on
    int firstWidth = 0;
    bool wideEnough(unsigned char code) const
    {
        if (widths.empty())
            return true; // the standard widths, none narrower than 0.18 em
        const int at = int(code) - firstWidth;
        return at >= 0 && at < int(widths.size()) && widths[std::size_t(at)] >= kNarrowest;
    }
    double below = 0; // how far its glyphs reach under the line and over it, in em
    double above = 0;
};

struct Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This matrix, then `m`.
    Matrix then(const Matrix &m) const
    {
        return {a * m.a + b * m.c,       a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d,       e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
};

// The standard fonts read here, with the bottom and top of their glyphs'
// box (1/1000 em).
struct StandardFont
{
    const char *name;
    int bottom;
    int top;
};
constexpr StandardFont kStandardFonts[] = {
    {"Helvetica", -225, 931},   {"Helvetica-Bold", -228, 962}, {"Helvetica-Oblique", -225, 931},
    {"Helvetica-BoldOblique", -228, 962}, {"Times-Roman", -218, 898}, {"Times-Bold", -218, 935},
    {"Times-Italic", -217, 883}, {"Times-BoldItalic", -218, 921}, {"Courier", -250, 805},
    {"Courier-Bold", -250, 801}, {"Courier-Oblique", -250, 805}, {"Courier-BoldOblique", -250, 801},
};

// One page's text, as the library lays it out.
class PageText
{
public:
    // The page's text is added to `text`, which holds the pages before.
    PageText(Document &document, const Object *resources, Spending &spending, QString &text)
        : m_document(document), m_resources(resources), m_spending(spending), m_text(text)
    {
    }

    void run(const QByteArray &content)
    {
        Lexer lexer(content, m_spending, 0, kMaxContentEntries);
        std::vector<Object> operands;
        qsizetype charged = 0;
        while (!lexer.atEnd()) {
            Object o = lexer.object(false);
            // A stream shared by many pages is read once a page: its bytes
            // are charged each time.
            m_spending.content(lexer.at() - charged);
            charged = lexer.at();
            if (o.kind != Object::Keyword) {
                if (int(operands.size()) >= kMaxOperands)
                    notPlain();
                operands.push_back(std::move(o));
                continue;
            }
            if (o.bytes == "BI")
                notPlain(); // an inline image: its bytes are no objects
            apply(o.bytes, operands);
            operands.clear();
        }
    }

private:
    static double number(const std::vector<Object> &operands, std::size_t i)
    {
        if (i >= operands.size() || operands[i].kind != Object::Number)
            notPlain();
        return operands[i].number;
    }
    static void count(const std::vector<Object> &operands, std::size_t n)
    {
        if (operands.size() != n)
            notPlain();
    }

    const Object *resource(QByteArrayView group, const Object &name)
    {
        if (!m_resources || name.kind != Object::Name)
            notPlain();
        const Object *groupEntry = m_resources->value(group);
        if (!groupEntry)
            notPlain();
        const Object *entry = m_document.resolve(*groupEntry).value(name.bytes);
        if (!entry)
            notPlain();
        return entry;
    }

    const Font &font(const Object &name)
    {
        const Object *entry = resource("Font", name);
        const auto known = m_fonts.find(name.bytes);
        if (known != m_fonts.end())
            return known->second;
        const Object &dict = m_document.resolve(*entry);
        const Object *subtype = dict.value("Subtype");
        const Object *base = dict.value("BaseFont");
        if (!subtype || !subtype->isName("Type1") || !base || base->kind != Object::Name || dict.value("ToUnicode"))
            notPlain();
        const auto standardFont = std::find_if(std::begin(kStandardFonts), std::end(kStandardFonts),
                                               [&](const StandardFont &f) { return base->bytes == f.name; });
        if (standardFont == std::end(kStandardFonts))
            notPlain();
        // A descriptor may embed the font or give its own measures, which
        // the library then uses for the glyphs' boxes.
        if (dict.value("FontDescriptor"))
            notPlain();
        Font f;
        if (const Object *widths = dict.value("Widths")) {
            const Object &list = m_document.resolve(*widths);
            const Object *first = dict.value("FirstChar");
            if (list.kind != Object::Array || !first || m_document.resolve(*first).kind != Object::Number)
                notPlain();
            // Codes are bytes: a first code outside them is left to the library.
            const double firstCode = m_document.resolve(*first).number;
            if (!(firstCode >= 0 && firstCode <= 255 && firstCode == std::floor(firstCode)))
                notPlain();
            f.firstWidth = int(firstCode);
            for (const Object &w : list.items) {
                const Object &width = m_document.resolve(w);
                if (width.kind != Object::Number)
                    notPlain();
                f.widths.push_back(width.number);
            }
        }
        f.below = -standardFont->bottom / 1000.0;
        f.above = standardFont->top / 1000.0;
        if (const Object *encoding = dict.value("Encoding")) {
            const Object &e = m_document.resolve(*encoding);
            if (e.isName("WinAnsiEncoding"))
                f.winAnsi = true;
            else if (!e.isName("StandardEncoding"))
                notPlain();
        }
        return m_fonts.emplace(name.bytes, f).first->second;
    }

    void moveLine(double tx, double ty)
    {
        m_lineMatrix = Matrix{1, 0, 0, 1, tx, ty}.then(m_lineMatrix);
        m_textMatrix = m_lineMatrix;
        m_moved = true;
    }

    void apply(const QByteArray &op, const std::vector<Object> &operands)
    {
        const auto is = [&](const char *name) { return op == name; };
        if (is("BT")) {
            if (m_inText)
                notPlain();
            m_inText = true;
            m_textMatrix = m_lineMatrix = Matrix{};
            m_moved = true;
        } else if (is("ET")) {
            if (!m_inText)
                notPlain();
            m_inText = false;
        } else if (is("q")) {
            if (int(m_saved.size()) >= kMaxSaved)
                notPlain();
            m_saved.push_back(m_state);
        } else if (is("Q")) {
            if (m_saved.empty())
                notPlain();
            m_state = m_saved.back();
            m_saved.pop_back();
            m_moved = true;
        } else if (is("cm")) {
            count(operands, 6);
            m_state.ctm = Matrix{number(operands, 0), number(operands, 1), number(operands, 2),
                           number(operands, 3), number(operands, 4), number(operands, 5)}
                        .then(m_state.ctm);
            m_moved = true;
        } else if (is("Tf")) {
            count(operands, 2);
            m_state.font = &font(operands[0]);
            m_state.size = number(operands, 1);
        } else if (is("Tc")) {
            count(operands, 1);
            m_state.charSpacing = number(operands, 0);
        } else if (is("Tw")) {
            count(operands, 1);
            m_state.wordSpacing = number(operands, 0);
        } else if (is("Tz")) {
            count(operands, 1);
            m_state.scale = number(operands, 0);
        } else if (is("TL")) {
            count(operands, 1);
            m_state.leading = number(operands, 0);
        } else if (is("Ts")) {
            count(operands, 1);
            m_state.rise = number(operands, 0);
        } else if (is("Tr")) {
            count(operands, 1);
            m_state.render = number(operands, 0);
        } else if (is("Td") || is("TD")) {
            count(operands, 2);
            if (is("TD"))
                m_state.leading = -number(operands, 1);
            moveLine(number(operands, 0), number(operands, 1));
        } else if (is("Tm")) {
            count(operands, 6);
            m_lineMatrix = {number(operands, 0), number(operands, 1), number(operands, 2),
                            number(operands, 3), number(operands, 4), number(operands, 5)};
            m_textMatrix = m_lineMatrix;
            m_moved = true;
        } else if (is("T*")) {
            count(operands, 0);
            moveLine(0, -m_state.leading);
        } else if (is("Tj")) {
            count(operands, 1);
            show(operands[0]);
        } else if (is("'")) {
            count(operands, 1);
            moveLine(0, -m_state.leading);
            show(operands[0]);
        } else if (is("\"")) {
            count(operands, 3);
            m_state.wordSpacing = number(operands, 0);
            m_state.charSpacing = number(operands, 1);
            moveLine(0, -m_state.leading);
            show(operands[2]);
        } else if (is("TJ")) {
            count(operands, 1);
            if (operands[0].kind != Object::Array)
                notPlain();
            Object joined;
            joined.kind = Object::String;
            for (const Object &item : operands[0].items) {
                // A shift inside the line may be a space the library adds.
                if (item.kind == Object::Number && item.number == 0)
                    continue;
                if (item.kind != Object::String)
                    notPlain();
                joined.bytes += item.bytes;
            }
            show(joined);
        } else if (is("Do")) {
            count(operands, 1);
            const Object *dict = m_document.streamDictionary(*resource("XObject", operands[0]));
            const Object *subtype = dict ? dict->value("Subtype") : nullptr;
            if (!subtype || !subtype->isName("Image"))
                notPlain(); // a form may hold text of its own
        } else if (is("gs")) {
            count(operands, 1);
            if (m_document.resolve(*resource("ExtGState", operands[0])).value("Font"))
                notPlain();
        } else if (is("BMC") || is("EMC") || is("MP") || is("DP") || is("BX") || is("EX")) {
            // Marks without text of their own (BDC may carry a replacement text).
        } else if (!isDrawing(op)) {
            notPlain();
        }
    }

    // The operators that draw or paint without text.
    static bool isDrawing(const QByteArray &op)
    {
        static const char *const ops[] = {"w", "J",  "j", "M", "d", "ri", "i",  "m",  "l",  "c",  "v",  "y", "h",
                                          "re", "S", "s", "f", "F", "f*", "B",  "B*", "b",  "b*", "n",  "W", "W*",
                                          "g",  "G", "rg", "RG", "k", "K", "cs", "CS", "sc", "scn", "SC", "SCN", "sh"};
        return std::any_of(std::begin(ops), std::end(ops), [&](const char *o) { return op == o; });
    }

    void show(const Object &string)
    {
        if (string.kind != Object::String || !m_inText || !m_state.font)
            notPlain();
        if (string.bytes.isEmpty())
            return;
        // What would space the characters apart, lift or stretch them needs
        // the glyphs' widths: left to the library.
        if (m_state.charSpacing != 0 || m_state.wordSpacing < 0 || m_state.scale != 100 || m_state.rise != 0 || m_state.render < 0 || m_state.render > 3)
            notPlain();
        // Text drawn at its own size, upright. The library weighs a line's
        // move against the font size before scaling: a scaled one is left
        // to it.
        const Matrix m = m_textMatrix.then(m_state.ctm);
        if (std::abs(m.b) > 1e-9 || std::abs(m.c) > 1e-9 || std::abs(m.a - 1) > 1e-6 || std::abs(m.d - 1) > 1e-6
            || m_state.size <= 0)
            notPlain();
        QString chars;
        bool onlySpaces = true;
        bool body = false;
        for (const char byte : string.bytes) {
            const auto code = static_cast<unsigned char>(byte);
            if (!m_state.font->wideEnough(code))
                notPlain();
            if (!m_state.font->winAnsi && (code == 0xAE || code == 0xAF)) {
                chars += code == 0xAE ? u"fi" : u"fl";
                onlySpaces = false;
                continue;
            }
            const char16_t c = m_state.font->winAnsi ? winAnsi(code) : standard(code);
            if (c == 0)
                notPlain();
            onlySpaces = onlySpaces && c == u' ';
            body = body || sitsOnTheLine(c);
            chars += QChar(c);
        }
        // A string of one character takes the page's writing direction,
        // which the library guesses from the glyphs' boxes; one without a
        // letter or digit may sit wholly above or under its neighbour, which
        // the library takes for another line. Both are left to it.
        if (onlySpaces || chars.size() < 2 || !body)
            notPlain();
        const double size = m_state.size;
        if (m_shown) {
            if (m_moved) {
                // A new line must lie wholly under the one before, whatever
                // glyphs the two hold: lines that may touch are one line to
                // the library. Lines are read top down only: one drawn over
                // another may be dropped by the library as a double.
                const double apart = m_lastBelow * m_lastSize + m_state.font->above * size
                                     + kLineMargin * std::max(size, m_lastSize);
                if (m_lastY - m.f < apart)
                    notPlain();
                // A word cut at the end of its line is joined by the library.
                qsizetype last = m_text.size() - 1;
                while (last >= 0 && m_text.at(last) == u' ')
                    --last;
                if (last >= 0 && m_text.at(last) == u'-')
                    notPlain();
                m_text += u"\r\n";
            }
        }
        for (const QChar c : chars) {
            if (c == u' ' && m_text.endsWith(u' '))
                continue;
            m_text += c;
        }
        if (m_text.size() > m_spending.budget.textChars) {
            m_text.truncate(qsizetype(m_spending.budget.textChars));
            throw OverBudget{};
        }
        m_shown = true;
        m_moved = false;
        m_lastY = m.f;
        m_lastSize = size;
        m_lastBelow = m_state.font->below;
    }

    Document &m_document;
    const Object *m_resources;
    Spending &m_spending;
    std::map<QByteArray, Font> m_fonts;
    QString &m_text;

    // What q saves and Q brings back.
    struct State
    {
        Matrix ctm;
        const Font *font = nullptr;
        double size = 0;
        double charSpacing = 0;
        double wordSpacing = 0;
        double scale = 100;
        double leading = 0;
        double rise = 0;
        double render = 0;
    };
    State m_state;
    std::vector<State> m_saved;
    bool m_inText = false;
    Matrix m_textMatrix;
    Matrix m_lineMatrix;

    bool m_shown = false; // a string was shown on the page
    bool m_moved = false; // the pen moved since
    double m_lastY = 0;
    double m_lastSize = 0;
    double m_lastBelow = 0;
};

struct Page
{
    const Object *dict = nullptr;
    const Object *resources = nullptr;
};

void collectPages(Document &document, const Object &node, const Object *resources, int depth, std::vector<Page> &pages,
                  int &visited)
{
    // A tree naming the same node many times over would be walked for ever.
    if (depth > kMaxDepth || ++visited > 2 * kMaxPages || node.kind != Object::Dictionary)
        notPlain();
    if (const Object *own = node.value("Resources"))
        resources = &document.resolve(*own);
    // A node whose type and kids disagree is read as the library sees fit.
    const Object *type = node.value("Type");
    const Object *kids = node.value("Kids");
    if (!type || !(kids ? type->isName("Pages") : type->isName("Page")))
        notPlain();
    if (!kids) {
        if (int(pages.size()) >= kMaxPages)
            notPlain();
        pages.push_back({&node, resources});
        return;
    }
    const Object &list = document.resolve(*kids);
    if (list.kind != Object::Array)
        notPlain();
    const std::size_t before = pages.size();
    for (const Object &kid : list.items) {
        if (kid.kind != Object::Reference)
            notPlain();
        collectPages(document, document.resolve(kid), resources, depth + 1, pages, visited);
    }
    // The library counts the pages by the tree's own count.
    const Object *count = node.value("Count");
    if (!count || document.resolve(*count).kind != Object::Number
        || document.resolve(*count).number != double(pages.size() - before))
        notPlain();
}

void readPage(Document &document, const Page &page, Spending &spending, QString &text)
{
    if (const Object *rotate = page.dict->value("Rotate")) {
        const Object &r = document.resolve(*rotate);
        if (r.kind != Object::Number || r.number != 0)
            notPlain();
    }
    const Object *contents = page.dict->value("Contents");
    if (!contents)
        return;
    QByteArray content;
    const Object &resolved = contents->kind == Object::Reference && !document.streamDictionary(*contents)
                                 ? document.resolve(*contents)
                                 : *contents;
    if (resolved.kind == Object::Array) {
        for (const Object &part : resolved.items) {
            content += document.stream(part) + '\n';
            if (content.size() > kMaxDecoded)
                notPlain();
        }
    } else {
        content = document.stream(resolved);
    }
    const Object *resources = page.resources && page.resources->kind == Object::Dictionary ? page.resources : nullptr;
    PageText(document, resources, spending, text).run(content);
}

} // namespace

namespace PdfPlainText {

Budget Budget::of(qsizetype fileBytes)
{
    const qint64 size = std::max<qint64>(fileBytes, 0);
    Budget budget;
    budget.unpackedBytes = std::min<qint64>(qint64(64) << 20, (qint64(1) << 20) + 32 * size);
    budget.contentBytes = budget.unpackedBytes;
    budget.objects = (qint64(64) << 10) + (size + budget.contentBytes) / 2;
    budget.entries = (qint64(64) << 10) + size / 2 + budget.contentBytes / 4;
    budget.textChars = std::min<qint64>(qint64(8) << 20, (qint64(64) << 10) + 8 * size);
    return budget;
}

Reading read(const QByteArray &pdf, const std::atomic<bool> *cancel, std::optional<Budget> budget)
{
    Spending spending;
    spending.budget = budget.value_or(Budget::of(pdf.size()));
    spending.cancel = cancel;
    Reading reading;
    try {
        Document document(pdf, spending);
        const Object &root = document.resolve(*document.trailer().value("Root"));
        const Object *pagesEntry = root.value("Pages");
        if (!pagesEntry)
            notPlain();
        std::vector<Page> pages;
        int visited = 0;
        collectPages(document, document.resolve(*pagesEntry), nullptr, 0, pages, visited);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (cancel && cancel->load())
                throw Cancelled{};
            if (i > 0)
                reading.text += u'\n';
            readPage(document, pages[i], spending, reading.text);
        }
        reading.outcome = Reading::Plain;
    } catch (const NotPlain &) {
        reading.outcome = Reading::NotPlain;
        reading.text.clear();
    } catch (const OverBudget &) {
        reading.outcome = Reading::OverBudget;
    } catch (const Cancelled &) {
        reading.outcome = Reading::Cancelled;
        reading.text.clear();
    }
    reading.text.squeeze();
    spending.stats.textChars = reading.text.size();
    reading.stats = spending.stats;
    return reading;
}

std::optional<QString> text(const QByteArray &pdf, const std::atomic<bool> *cancel)
{
    Reading reading = read(pdf, cancel);
    if (reading.outcome != Reading::Plain && reading.outcome != Reading::OverBudget)
        return std::nullopt;
    return std::move(reading.text);
}

} // namespace PdfPlainText
