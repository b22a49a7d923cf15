#include "intake/pdfplaintext.h"

#include <QByteArrayView>
#include <QHash>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Items of the operands of one operator of a page's contents, nested ones
// included (a string array of a line has a few hundred): each costs memory
// until its operator.
constexpr qsizetype kMaxContentEntries = 1024;
// Items of an array of the file whose items are read: page lists, widths,
// content parts. Arrays the reader has no use for are parsed, not kept.
constexpr qsizetype kMaxKeptItems = 4096;
// Dictionaries longer than this find their keys through a hash.
constexpr qsizetype kLinearKeys = 16;
// What a kept dictionary key costs in its hash, an object's offset and an
// object read, about.
constexpr qint64 kHashedKeyBytes = 48;
constexpr qint64 kOffsetBytes = 32;
constexpr qint64 kIndirectBytes = 256;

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
    qint64 held = 0; // memory held now; stats.heldBytes is the most

    static void spend(qint64 &spent, qint64 more, qint64 limit)
    {
        if (more > limit - spent)
            throw OverBudget{};
        spent += more;
    }
    void unpacked(qint64 bytes) { spend(stats.unpackedBytes, bytes, budget.unpackedBytes); }
    void content(qint64 bytes) { spend(stats.contentBytes, bytes, budget.contentBytes); }
    void scanned(qint64 bytes) { spend(stats.scannedBytes, bytes, budget.scannedBytes); }
    qint64 scanLeft() const { return budget.scannedBytes - stats.scannedBytes; }
    void object()
    {
        spend(stats.objects, 1, budget.objects);
        // The cancel is looked at every few thousand objects: a cheap test
        // where the work is.
        if ((stats.objects & 0xFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            throw Cancelled{};
    }
    void entry() { spend(stats.entries, 1, budget.entries); }
    // Memory taken before it is taken, and given back.
    void hold(qint64 bytes)
    {
        if (bytes > budget.heldBytes - held)
            throw OverBudget{};
        held += bytes;
        stats.heldBytes = std::max(stats.heldBytes, held);
    }
    void release(qint64 bytes) { held -= bytes; }
};

struct Object
{
    enum Kind : quint8 { Null, Boolean, Number, Name, String, Array, Dictionary, Reference, Keyword };
    Kind kind = Null;
    int reference = 0;
    double number = 0;
    QByteArray bytes; // a name (without its slash), a string, a keyword
    std::vector<Object> items; // an array; a dictionary's keys and values in turn
    // A long dictionary's keys, to the index of their value in items.
    std::unique_ptr<QHash<QByteArray, qsizetype>> keys;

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

constexpr bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
constexpr bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}
// What each byte is to the lexer, looked up once per byte.
enum ByteClass : quint8 { Regular, Space, Delimiter };
struct ByteClasses
{
    ByteClass of[256];
    constexpr ByteClasses() : of()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = isSpace(char(c)) ? Space : isDelimiter(char(c)) ? Delimiter : Regular;
    }
};
constexpr ByteClasses kClasses;
ByteClass classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
bool isRegular(char c) { return classOf(c) == Regular; }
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

// Whether `word` is `literal`, without measuring the literal at run time.
template <qsizetype N>
bool is(QByteArrayView word, const char (&literal)[N])
{
    return word.size() == N - 1 && std::memcmp(word.data(), literal, N - 1) == 0;
}

// The bytes [from, to) of `data` as a byte array that points into them.
QByteArray view(QByteArrayView data, qsizetype from, qsizetype to)
{
    return QByteArray::fromRawData(data.data() + from, to - from);
}

// Objects and keywords from a span of bytes. Everything out of bounds or
// malformed ends the reading (notPlain). Every byte looked at is charged
// before it is looked at: the lexer goes no further than the bytes left to
// scan, and a span cut short at the budget (`cut`) ends the reading over
// budget where it runs out.
class Lexer
{
public:
    Lexer(QByteArrayView data, Spending &spending, qsizetype at = 0, bool cut = false)
        : m_data(data), m_at(at), m_mark(at), m_spending(spending), m_cut(cut)
    {
        limit();
    }
    ~Lexer() { m_spending.stats.scannedBytes += m_at - m_mark; }
    Lexer(const Lexer &) = delete;
    Lexer &operator=(const Lexer &) = delete;

    qsizetype at() const { return m_at; }
    void seek(qsizetype at)
    {
        charge();
        m_at = m_mark = at;
        limit();
    }
    bool atEnd()
    {
        charge();
        skipSpace();
        return m_at >= m_data.size();
    }
    // Items the next objects may hold in all, -1 for any.
    void allowEntries(qsizetype entries) { m_entriesLeft = entries; }
    qsizetype entriesLeft() const { return m_entriesLeft; }

    void skipSpace()
    {
        while (m_at < m_end) {
            const char c = m_data[m_at];
            if (classOf(c) == Space) {
                ++m_at;
            } else if (c == '%') {
                while (m_at < m_end && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
            } else {
                return;
            }
        }
        stopped();
    }

    // An object; a word that is no object comes as a Keyword. Two numbers
    // followed by R are a reference when `references` is set. An object not
    // `kept` is read through and given back empty: an array without its
    // items, a dictionary without its entries.
    Object object(bool references, int depth = 0, bool kept = true)
    {
        if (depth > kMaxDepth)
            notPlain();
        charge();
        skipSpace();
        if (m_at >= m_end)
            ranOut();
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
        } else if (c == '<' && m_at + 1 < m_end && m_data[m_at + 1] == '<') {
            m_at += 2;
            o.kind = Object::Dictionary;
            dictionary(o, references, depth, kept);
        } else if (c == '<') {
            ++m_at;
            o.kind = Object::String;
            o.bytes = hexString();
        } else if (c == '[') {
            ++m_at;
            o.kind = Object::Array;
            array(o, references, depth, kept);
        } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            // A number is a whole word: "09obj" is none.
            o.kind = Object::Number;
            o.number = number(regularWord());
            if (references && isWhole(o.number)) {
                const qsizetype back = m_at;
                skipSpace();
                if (m_at < m_end && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
                    const double generation = number(regularWord());
                    skipSpace();
                    if (isWhole(generation) && m_at < m_end && m_data[m_at] == 'R') {
                        if (m_at + 1 < m_data.size() && m_at + 1 >= m_end)
                            throw OverBudget{};
                        if (m_at + 1 == m_data.size() || !isRegular(m_data[m_at + 1])) {
                            ++m_at;
                            o.kind = Object::Reference;
                            o.reference = int(o.number);
                            return o;
                        }
                    }
                }
                // What was looked at past the number is looked at again.
                charge();
                m_at = m_mark = back;
                limit();
            }
        } else if (isRegular(c)) {
            const QByteArrayView word = regularWord();
            if (is(word, "true") || is(word, "false")) {
                o.kind = Object::Boolean;
                o.number = is(word, "true");
            } else if (is(word, "null")) {
                o.kind = Object::Null;
            } else {
                o.kind = Object::Keyword;
                o.bytes = QByteArray::fromRawData(word.data(), word.size());
            }
        } else {
            notPlain();
        }
        if (kept && o.bytes.isDetached())
            m_spending.hold(o.bytes.capacity() + 32);
        return o;
    }

    QByteArrayView regularWord()
    {
        const qsizetype start = m_at;
        while (m_at < m_end && isRegular(m_data[m_at]))
            ++m_at;
        if (m_at >= m_end)
            stopped();
        if (m_at == start)
            notPlain();
        return m_data.sliced(start, m_at - start);
    }

private:
    static bool isWhole(double n) { return n >= 0 && n < 1e8 && n == std::floor(n); }

    // Charges the bytes looked at so far, and sets how far the next may go.
    void charge()
    {
        m_spending.scanned(m_at - m_mark);
        m_mark = m_at;
        limit();
    }
    void limit()
    {
        m_end = m_data.size();
        const qint64 left = m_spending.scanLeft();
        if (left < m_end - m_at)
            m_end = m_at + qsizetype(std::max<qint64>(left, 0));
    }
    // Where a word or a run of blanks stops at the end of what may be
    // looked at: over budget if there is more.
    void stopped() const
    {
        if (m_at >= m_end && (m_cut || m_end < m_data.size()))
            throw OverBudget{};
    }
    [[noreturn]] void ranOut() const
    {
        stopped();
        notPlain();
    }

    void dictionary(Object &o, bool references, int depth, bool kept)
    {
        std::unique_ptr<QHash<QByteArray, qsizetype>> keys;
        for (;;) {
            skipSpace();
            if (m_at < m_end && m_data[m_at] == '>') {
                if (m_at + 1 >= m_end)
                    ranOut();
                if (m_data[m_at + 1] == '>') {
                    m_at += 2;
                    break;
                }
            }
            Object key = object(references, depth + 1, kept);
            // Which of two values of one key counts is the reader's choice.
            if (key.kind != Object::Name)
                notPlain();
            entry();
            if (!kept) {
                object(references, depth + 1, false);
                continue;
            }
            if (!keys && qsizetype(o.items.size()) >= 2 * kLinearKeys) {
                keys = std::make_unique<QHash<QByteArray, qsizetype>>();
                for (std::size_t i = 0; i < o.items.size(); i += 2)
                    keys->insert(o.items[i].bytes, qsizetype(i + 1));
                m_spending.hold(kHashedKeyBytes * qint64(keys->size()));
            }
            m_spending.stats.keyProbes += keys ? 1 : qint64(o.items.size() / 2);
            if (keys ? keys->contains(key.bytes) : o.value(key.bytes) != nullptr)
                notPlain();
            if (keys) {
                m_spending.hold(kHashedKeyBytes);
                keys->insert(key.bytes, qsizetype(o.items.size() + 1));
            }
            // Arrays the reader does not read are not kept.
            const bool keepValue = is(key.bytes, "Kids") || is(key.bytes, "Widths") || is(key.bytes, "Contents")
                                   || is(key.bytes, "Filter");
            push(o, std::move(key));
            push(o, value(references, depth + 1, keepValue));
        }
        if (keys)
            o.keys = std::move(keys);
    }

    // A kept dictionary's value: an array only when it is read.
    Object value(bool references, int depth, bool keepArray)
    {
        skipSpace();
        return object(references, depth, keepArray || m_at >= m_end || m_data[m_at] != '[');
    }

    void array(Object &o, bool references, int depth, bool kept)
    {
        for (;;) {
            skipSpace();
            if (m_at < m_end && m_data[m_at] == ']') {
                ++m_at;
                break;
            }
            entry();
            if (!kept) {
                object(references, depth + 1, false);
                continue;
            }
            // Past the items an array of the file is read for, it is left
            // to the library; a page's contents are bound by their own count.
            if (m_entriesLeft < 0 && qsizetype(o.items.size()) >= kMaxKeptItems)
                notPlain();
            push(o, object(references, depth + 1, true));
        }
    }

    // One more item of an array or entry of a dictionary.
    void entry()
    {
        m_spending.entry();
        // Operands over the count are left to the library, which reads
        // the page (a long line of strings) as it is.
        if (m_entriesLeft == 0)
            notPlain();
        if (m_entriesLeft > 0)
            --m_entriesLeft;
    }

    // An item kept in a container, its room charged as the container grows.
    void push(Object &container, Object &&item)
    {
        std::vector<Object> &items = container.items;
        if (items.size() == items.capacity()) {
            const std::size_t more = std::max<std::size_t>(4, items.capacity());
            m_spending.hold(qint64(more * sizeof(Object)));
            items.reserve(items.capacity() + more);
        }
        items.push_back(std::move(item));
    }

    static double number(QByteArrayView word)
    {
        // Most numbers are a few digits with maybe a sign and a point:
        // exact integers over an exact power of ten, rounded once, as any
        // conversion rounds them.
        static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
        qsizetype i = 0;
        const bool negative = word.size() > 0 && word[0] == '-';
        if (word.size() > 0 && (word[0] == '-' || word[0] == '+'))
            ++i;
        const qsizetype digitsFrom = i;
        quint64 mantissa = 0;
        int fraction = -1;
        for (; i < word.size(); ++i) {
            const char c = word[i];
            if (c >= '0' && c <= '9') {
                mantissa = mantissa * 10 + quint64(c - '0');
                if (fraction >= 0)
                    ++fraction;
            } else if (c == '.' && fraction < 0) {
                fraction = 0;
            } else {
                break;
            }
        }
        if (i == word.size() && word.size() - digitsFrom <= 15 && fraction <= 8 && word.size() > digitsFrom
            && word[digitsFrom] != '.' && word[word.size() - 1] != '.') {
            const double n = double(mantissa) / kPowers[std::max(fraction, 0)];
            return negative ? -n : n;
        }
        for (const char c : word) {
            if (c != '+' && c != '-' && c != '.' && (c < '0' || c > '9'))
                notPlain();
        }
        bool read = false;
        const double n = QByteArray::fromRawData(word.data(), word.size()).toDouble(&read);
        if (!read || !std::isfinite(n))
            notPlain();
        return n;
    }

    QByteArray name()
    {
        const qsizetype start = m_at;
        while (m_at < m_end && isRegular(m_data[m_at]) && m_data[m_at] != '#')
            ++m_at;
        if (m_at >= m_end || m_data[m_at] != '#') {
            stopped();
            return view(m_data, start, m_at);
        }
        QByteArray out = m_data.sliced(start, m_at - start).toByteArray();
        while (m_at < m_end && isRegular(m_data[m_at])) {
            const char c = m_data[m_at++];
            if (c == '#') {
                if (m_at + 1 >= m_end || hexValue(m_data[m_at]) < 0 || hexValue(m_data[m_at + 1]) < 0)
                    ranOut();
                out += char(hexValue(m_data[m_at]) * 16 + hexValue(m_data[m_at + 1]));
                m_at += 2;
            } else {
                out += c;
            }
        }
        stopped();
        return out;
    }

    QByteArray literalString()
    {
        // Most strings hold no escape and no end of line: they are the
        // bytes between their brackets.
        const qsizetype start = m_at;
        int open = 1;
        for (qsizetype at = start; at < m_end; ++at) {
            const char c = m_data[at];
            if (c == '\\' || c == '\r')
                break;
            if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                m_at = at + 1;
                return view(m_data, start, at);
            }
        }
        QByteArray out;
        open = 1;
        for (;;) {
            if (m_at >= m_end)
                ranOut();
            const char c = m_data[m_at++];
            if (c == '(') {
                ++open;
                out += c;
            } else if (c == ')') {
                if (--open == 0)
                    return out;
                out += c;
            } else if (c == '\\') {
                if (m_at >= m_end)
                    ranOut();
                const char e = m_data[m_at++];
                switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case '\r':
                    if (m_at < m_end && m_data[m_at] == '\n')
                        ++m_at;
                    break;
                case '\n': break;
                default:
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        for (int digits = 1; digits < 3 && m_at < m_end && m_data[m_at] >= '0'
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
                if (m_at < m_end && m_data[m_at] == '\n')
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
            if (m_at >= m_end)
                ranOut();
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
    qsizetype m_mark = 0; // where the bytes not yet charged begin
    qsizetype m_end = 0;  // how far the bytes may be looked at
    Spending &m_spending;
    bool m_cut = false;
    qsizetype m_entriesLeft = -1;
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
        m_lastDecoded = -1;
        m_decoded = QByteArray();
        m_spending.release(m_decodedHeld);
        m_decodedHeld = 0;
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
        const Object first = lexer.object(false);
        if (first.kind != Object::Number)
            notPlain();
        double offset = first.number;
        for (int section = 0;; ++section) {
            if (section >= kMaxXrefSections || offset < 0 || offset >= double(m_data.size()))
                notPlain();
            lexer.seek(qsizetype(offset));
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
                    if (!m_offsets.contains(number)) {
                        m_spending.hold(kOffsetBytes);
                        m_offsets.insert(number, use.bytes == "n" && inFile ? qsizetype(at.number) : -1);
                    }
                }
            }
            Object trailer = lexer.object(true);
            if (trailer.kind != Object::Dictionary || trailer.value("XRefStm"))
                notPlain();
            const Object *previous = trailer.value("Prev");
            if (previous && previous->kind != Object::Number)
                notPlain();
            const double next = previous ? previous->number : -1;
            if (section == 0)
                m_trailer = std::move(trailer);
            if (!previous)
                break;
            offset = next;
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
        m_spending.hold(kIndirectBytes);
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
            // The file's own bytes, not copied.
            return view(raw, 0, raw.size());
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
            if (had + more > out.capacity()) {
                const qsizetype room = std::min(std::max(had + more, 2 * out.capacity()), kMaxDecoded + 1);
                m_spending.hold(room - out.capacity());
                m_decodedHeld += room - out.capacity();
                out.reserve(room);
            }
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
        const qint64 spare = out.capacity() - out.size();
        out.squeeze();
        m_spending.release(spare);
        m_decodedHeld -= spare;
        return out;
    }

    QByteArrayView m_data;
    Spending &m_spending;
    QByteArray m_decoded;
    qint64 m_decodedHeld = 0; // of the memory held, what m_decoded holds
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

// The operators of a page's contents, told apart by their bytes at once.
enum class Op {
    Other, InlineImage, BeginText, EndText, Save, Restore, Concat, Tf, Tc, Tw, Tz, TL, Ts, Tr, Td, TD, Tm, TStar,
    Tj, Quote, DoubleQuote, TJ, Do, Gs,
    Mark,    // marks without text of their own (BDC may carry a replacement text)
    Drawing, // what draws or paints without text
};

constexpr quint32 opKey(const char *name)
{
    quint32 key = 0;
    for (int i = 0; name[i]; ++i)
        key |= quint32(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

Op opOf(QByteArrayView word)
{
    if (word.size() > 3)
        return Op::Other;
    quint32 key = 0;
    for (qsizetype i = 0; i < word.size(); ++i)
        key |= quint32(static_cast<unsigned char>(word[i])) << (8 * i);
    switch (key) {
    case opKey("BI"): return Op::InlineImage;
    case opKey("BT"): return Op::BeginText;
    case opKey("ET"): return Op::EndText;
    case opKey("q"): return Op::Save;
    case opKey("Q"): return Op::Restore;
    case opKey("cm"): return Op::Concat;
    case opKey("Tf"): return Op::Tf;
    case opKey("Tc"): return Op::Tc;
    case opKey("Tw"): return Op::Tw;
    case opKey("Tz"): return Op::Tz;
    case opKey("TL"): return Op::TL;
    case opKey("Ts"): return Op::Ts;
    case opKey("Tr"): return Op::Tr;
    case opKey("Td"): return Op::Td;
    case opKey("TD"): return Op::TD;
    case opKey("Tm"): return Op::Tm;
    case opKey("T*"): return Op::TStar;
    case opKey("Tj"): return Op::Tj;
    case opKey("'"): return Op::Quote;
    case opKey("\""): return Op::DoubleQuote;
    case opKey("TJ"): return Op::TJ;
    case opKey("Do"): return Op::Do;
    case opKey("gs"): return Op::Gs;
    case opKey("BMC"): case opKey("EMC"): case opKey("MP"): case opKey("DP"): case opKey("BX"): case opKey("EX"):
        return Op::Mark;
    case opKey("w"): case opKey("J"): case opKey("j"): case opKey("M"): case opKey("d"): case opKey("ri"):
    case opKey("i"): case opKey("m"): case opKey("l"): case opKey("c"): case opKey("v"): case opKey("y"):
    case opKey("h"): case opKey("re"): case opKey("S"): case opKey("s"): case opKey("f"): case opKey("F"):
    case opKey("f*"): case opKey("B"): case opKey("B*"): case opKey("b"): case opKey("b*"): case opKey("n"):
    case opKey("W"): case opKey("W*"): case opKey("g"): case opKey("G"): case opKey("rg"): case opKey("RG"):
    case opKey("k"): case opKey("K"): case opKey("cs"): case opKey("CS"): case opKey("sc"): case opKey("scn"):
    case opKey("SC"): case opKey("SCN"): case opKey("sh"):
        return Op::Drawing;
    default: return Op::Other;
    }
}

// The fonts read, by their dictionary.
using Fonts = std::unordered_map<const Object *, Font>;
// What a font read costs beside its widths, about.
constexpr qint64 kFontBytes = 256;

// One page's text, as the library lays it out.
class PageText
{
public:
    // The page's text is added to `text`, which holds the pages before.
    PageText(Document &document, const Object *resources, Spending &spending, Fonts &fonts, QString &text)
        : m_document(document), m_resources(resources), m_spending(spending), m_fonts(fonts), m_text(text)
    {
        m_spending.hold(m_operandsRoom);
        m_operands.reserve(kMaxOperands);
    }

    ~PageText() { m_spending.release(m_operandsHeld + m_operandsRoom); }
    PageText(const PageText &) = delete;
    PageText &operator=(const PageText &) = delete;

    // One content stream of the page, after those before: operands may
    // come before it, each stream ends a word. It is read no further than
    // the content budget reaches, so its bytes are charged before they are
    // looked at.
    void run(const QByteArray &content)
    {
        const qint64 room = m_spending.budget.contentBytes - m_spending.stats.contentBytes;
        const bool cut = content.size() > room;
        Lexer lexer(QByteArrayView(content).first(cut ? qsizetype(std::max<qint64>(room, 0)) : content.size()),
                    m_spending, 0, cut);
        lexer.allowEntries(m_entriesLeft);
        qsizetype charged = 0;
        for (;;) {
            // A stream shared by many pages is read once a page: its bytes
            // are charged each time, blanks and comments included.
            const bool end = lexer.atEnd();
            m_spending.content(lexer.at() - charged);
            charged = lexer.at();
            if (end)
                break;
            const qint64 held = m_spending.held;
            Object o = lexer.object(false);
            m_spending.content(lexer.at() - charged);
            charged = lexer.at();
            if (o.kind != Object::Keyword) {
                if (int(m_operands.size()) >= kMaxOperands)
                    notPlain();
                m_operands.push_back(std::move(o));
                m_operandsHeld += m_spending.held - held;
                continue;
            }
            const Op op = opOf(o.bytes);
            if (op == Op::InlineImage)
                notPlain(); // its bytes are no objects
            apply(op, m_operands);
            m_operands.clear();
            m_spending.release(m_operandsHeld);
            m_operandsHeld = 0;
            lexer.allowEntries(kMaxContentEntries);
        }
        // Operands left for the next stream point into this one: they are
        // copied, and counted.
        m_entriesLeft = lexer.entriesLeft();
        for (Object &operand : m_operands)
            own(operand);
    }

private:
    // An operand that holds its own bytes.
    void own(Object &o)
    {
        if (!o.bytes.isEmpty() && !o.bytes.isDetached()) {
            m_spending.hold(o.bytes.size() + 32);
            m_operandsHeld += o.bytes.size() + 32;
            o.bytes = QByteArray(o.bytes.constData(), o.bytes.size());
        }
        for (Object &item : o.items)
            own(item);
    }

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

    // A font is read once for the document, whatever its names and pages.
    const Font &font(const Object &name)
    {
        const Object &dict = m_document.resolve(*resource("Font", name));
        const auto known = m_fonts.find(&dict);
        if (known != m_fonts.end())
            return known->second;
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
            // Codes are bytes: widths past the last one are checked, not kept.
            const std::size_t kept = std::min<std::size_t>(list.items.size(), std::size_t(256 - f.firstWidth));
            m_spending.hold(qint64(kept * sizeof(double)));
            f.widths.reserve(kept);
            for (const Object &w : list.items) {
                m_spending.entry();
                const Object &width = m_document.resolve(w);
                if (width.kind != Object::Number)
                    notPlain();
                if (f.widths.size() < kept)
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
        m_spending.hold(kFontBytes);
        return m_fonts.emplace(&dict, std::move(f)).first->second;
    }

    void moveLine(double tx, double ty)
    {
        m_lineMatrix = Matrix{1, 0, 0, 1, tx, ty}.then(m_lineMatrix);
        m_textMatrix = m_lineMatrix;
        m_moved = true;
    }

    void apply(Op op, const std::vector<Object> &operands)
    {
        const auto is = [&](Op o) { return op == o; };
        if (is(Op::BeginText)) {
            if (m_inText)
                notPlain();
            m_inText = true;
            m_textMatrix = m_lineMatrix = Matrix{};
            m_moved = true;
        } else if (is(Op::EndText)) {
            if (!m_inText)
                notPlain();
            m_inText = false;
        } else if (is(Op::Save)) {
            if (int(m_saved.size()) >= kMaxSaved)
                notPlain();
            m_saved.push_back(m_state);
        } else if (is(Op::Restore)) {
            if (m_saved.empty())
                notPlain();
            m_state = m_saved.back();
            m_saved.pop_back();
            m_moved = true;
        } else if (is(Op::Concat)) {
            count(operands, 6);
            m_state.ctm = Matrix{number(operands, 0), number(operands, 1), number(operands, 2),
                           number(operands, 3), number(operands, 4), number(operands, 5)}
                        .then(m_state.ctm);
            m_moved = true;
        } else if (is(Op::Tf)) {
            count(operands, 2);
            m_state.font = &font(operands[0]);
            m_state.size = number(operands, 1);
        } else if (is(Op::Tc)) {
            count(operands, 1);
            m_state.charSpacing = number(operands, 0);
        } else if (is(Op::Tw)) {
            count(operands, 1);
            m_state.wordSpacing = number(operands, 0);
        } else if (is(Op::Tz)) {
            count(operands, 1);
            m_state.scale = number(operands, 0);
        } else if (is(Op::TL)) {
            count(operands, 1);
            m_state.leading = number(operands, 0);
        } else if (is(Op::Ts)) {
            count(operands, 1);
            m_state.rise = number(operands, 0);
        } else if (is(Op::Tr)) {
            count(operands, 1);
            m_state.render = number(operands, 0);
        } else if (is(Op::Td) || is(Op::TD)) {
            count(operands, 2);
            if (is(Op::TD))
                m_state.leading = -number(operands, 1);
            moveLine(number(operands, 0), number(operands, 1));
        } else if (is(Op::Tm)) {
            count(operands, 6);
            m_lineMatrix = {number(operands, 0), number(operands, 1), number(operands, 2),
                            number(operands, 3), number(operands, 4), number(operands, 5)};
            m_textMatrix = m_lineMatrix;
            m_moved = true;
        } else if (is(Op::TStar)) {
            count(operands, 0);
            moveLine(0, -m_state.leading);
        } else if (is(Op::Tj)) {
            count(operands, 1);
            show(operands[0]);
        } else if (is(Op::Quote)) {
            count(operands, 1);
            moveLine(0, -m_state.leading);
            show(operands[0]);
        } else if (is(Op::DoubleQuote)) {
            count(operands, 3);
            m_state.wordSpacing = number(operands, 0);
            m_state.charSpacing = number(operands, 1);
            moveLine(0, -m_state.leading);
            show(operands[2]);
        } else if (is(Op::TJ)) {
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
        } else if (is(Op::Do)) {
            count(operands, 1);
            const Object *dict = m_document.streamDictionary(*resource("XObject", operands[0]));
            const Object *subtype = dict ? dict->value("Subtype") : nullptr;
            if (!subtype || !subtype->isName("Image"))
                notPlain(); // a form may hold text of its own
        } else if (is(Op::Gs)) {
            count(operands, 1);
            if (m_document.resolve(*resource("ExtGState", operands[0])).value("Font"))
                notPlain();
        } else if (is(Op::Mark)) {
            // Marks without text of their own (BDC may carry a replacement text).
        } else if (!is(Op::Drawing)) {
            notPlain();
        }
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
    Fonts &m_fonts;
    QString &m_text;
    const qint64 m_operandsRoom = qint64(kMaxOperands * sizeof(Object));
    std::vector<Object> m_operands;
    qint64 m_operandsHeld = 0;
    qsizetype m_entriesLeft = kMaxContentEntries;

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

void readPage(Document &document, const Page &page, Spending &spending, Fonts &fonts, QString &pageText)
{
    if (const Object *rotate = page.dict->value("Rotate")) {
        const Object &r = document.resolve(*rotate);
        if (r.kind != Object::Number || r.number != 0)
            notPlain();
    }
    const Object *contents = page.dict->value("Contents");
    if (!contents)
        return;
    const Object &resolved = contents->kind == Object::Reference && !document.streamDictionary(*contents)
                                 ? document.resolve(*contents)
                                 : *contents;
    const Object *resources = page.resources && page.resources->kind == Object::Dictionary ? page.resources : nullptr;
    PageText text(document, resources, spending, fonts, pageText);
    if (resolved.kind == Object::Array) {
        // The parts are read one after the other, as one stream would be,
        // not copied into one.
        qint64 size = 0;
        for (const Object &part : resolved.items) {
            const QByteArray bytes = document.stream(part);
            size += bytes.size() + 1;
            if (size > kMaxDecoded)
                notPlain();
            text.run(bytes);
        }
    } else {
        text.run(document.stream(resolved));
    }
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
    budget.scannedBytes = (qint64(1) << 20) + 4 * size + budget.contentBytes;
    budget.heldBytes = (qint64(1) << 20) + 24 * size + 2 * std::min<qint64>(kMaxDecoded, budget.unpackedBytes);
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
        Fonts fonts;
        int visited = 0;
        collectPages(document, document.resolve(*pagesEntry), nullptr, 0, pages, visited);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (cancel && cancel->load())
                throw Cancelled{};
            if (i > 0)
                reading.text += u'\n';
            readPage(document, pages[i], spending, fonts, reading.text);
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
