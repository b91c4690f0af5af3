#pragma once

// The app's JSON layer. Reading goes through simdjson's DOM (fast, keeps member
// order and tells integers from reals); every provider and backend parser uses
// the lenient helpers below. Writing uses nlohmann's ordered_json so the app's
// own documents keep their member order.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

using OrderedJson = nlohmann::ordered_json;

// A non-owning view of one JSON value inside a JsonDoc. A default-made view
// stands for an absent value ("missing"), which is not the same as JSON null.
// Views are only valid while the JsonDoc they came from is alive.
class JsonView {
public:
    JsonView() = default;
    explicit JsonView(simdjson::dom::element e) : m_el(e), m_present(true) {}

    bool isMissing() const { return !m_present; }
    bool isNull() const { return m_present && m_el.is_null(); }
    // Absent or JSON null: the case in which a lenient reader tries the next alias.
    bool isAbsentOrNull() const { return !m_present || m_el.is_null(); }
    bool isObject() const { return m_present && m_el.is_object(); }
    bool isArray() const { return m_present && m_el.is_array(); }
    bool isString() const { return m_present && m_el.is_string(); }
    bool isBool() const { return m_present && m_el.is_bool(); }
    bool isNumber() const { return m_present && m_el.is_number(); }
    // A number written without fraction or exponent.
    bool isInteger() const { return m_present && (m_el.is_int64() || m_el.is_uint64()); }
    bool isReal() const { return m_present && m_el.is_double(); }

    // Member of an object; missing when this is not an object or has no such key.
    JsonView operator[](std::string_view key) const;
    // Element of an array; missing when out of range or not an array.
    JsonView at(size_t index) const;
    // Number of elements or members; 0 for anything else.
    size_t size() const;

    // The text form of the value: a string as it is, an integer as its decimal
    // text, a real in its shortest round-trip form with ".0" when integral
    // ("8.0"), true/false, "null" for null, "" when missing, and the compact
    // JSON text of an object or array.
    QString toText() const;
    // The raw UTF-8 of a string value; empty for anything else.
    std::string_view stringView() const;

    // Integer from an integer, a real (truncated toward zero) or a text that
    // holds one of those (trimmed). None otherwise.
    std::optional<qint64> toLooseInt() const;
    // Real from a number or a text holding one (trimmed). None otherwise.
    std::optional<double> toLooseDouble() const;
    // True for JSON true, the number 1, the text "1" and the text "true".
    bool toLooseBool() const;

    simdjson::dom::element element() const { return m_el; }

    class ArrayIterator;
    class MemberIterator;
    struct ArrayRange {
        simdjson::dom::array arr;
        bool valid = false;
        ArrayIterator begin() const;
        ArrayIterator end() const;
    };
    struct MemberRange {
        simdjson::dom::object obj;
        bool valid = false;
        MemberIterator begin() const;
        MemberIterator end() const;
    };
    // Elements of an array (empty range for anything else).
    ArrayRange elements() const;
    // Members of an object in document order (empty range for anything else).
    MemberRange members() const;

private:
    simdjson::dom::element m_el;
    bool m_present = false;
};

class JsonView::ArrayIterator {
public:
    ArrayIterator() = default;
    explicit ArrayIterator(simdjson::dom::array::iterator it) : m_it(it), m_valid(true) {}
    JsonView operator*() const { return JsonView(*m_it); }
    ArrayIterator &operator++() { ++m_it; return *this; }
    bool operator!=(const ArrayIterator &o) const { return m_valid != o.m_valid || (m_valid && m_it != o.m_it); }
    bool operator==(const ArrayIterator &o) const { return !(*this != o); }
private:
    simdjson::dom::array::iterator m_it;
    bool m_valid = false;
};

class JsonView::MemberIterator {
public:
    MemberIterator() = default;
    explicit MemberIterator(simdjson::dom::object::iterator it) : m_it(it), m_valid(true) {}
    std::pair<std::string_view, JsonView> operator*() const { return {m_it.key(), JsonView(m_it.value())}; }
    MemberIterator &operator++() { ++m_it; return *this; }
    bool operator!=(const MemberIterator &o) const { return m_valid != o.m_valid || (m_valid && m_it != o.m_it); }
    bool operator==(const MemberIterator &o) const { return !(*this != o); }
private:
    simdjson::dom::object::iterator m_it;
    bool m_valid = false;
};

// Spare bytes a JSON reader reads past the end of a text (their content does
// not matter). A buffer with this many bytes of spare capacity after its text
// is read where it lies instead of being copied first.
inline constexpr size_t kJsonReadPadding = simdjson::SIMDJSON_PADDING;

// An owned, parsed JSON document. Cheap to copy (shared).
class JsonDoc {
public:
    JsonDoc() = default;
    static JsonDoc parse(std::string_view text);
    static JsonDoc parse(const QByteArray &bytes);

    bool ok() const { return m_impl && m_impl->ok; }
    QString error() const;
    // The top-level value; missing when parsing failed.
    JsonView root() const;

private:
    struct Impl {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        bool ok = false;
        std::string error;
    };
    std::shared_ptr<Impl> m_impl;
};

// A reader kept across documents (the catalogue's six replies): its buffers
// are set up for the largest text so far and then reused. Not thread-safe; a
// view from `parse` is valid until the next parse or the reader's end.
//
// A long list is better not read as one document: the reader's buffers run
// to several times the size of the text, and for a large reply every page of
// them is fresh memory the kernel must zero first. `jsonArrayRuns` cuts such
// a list into runs of whole elements, and helper readers, one per worker,
// read it a run at a time with buffers that stay small and warm.
class JsonParser {
public:
    JsonParser();
    ~JsonParser();
    JsonParser(const JsonParser &) = delete;
    JsonParser &operator=(const JsonParser &) = delete;
    // The top-level value; missing, with `error` set, when the text is not JSON.
    JsonView parse(std::string_view text, QString *error = nullptr);
    // The same; a text with kJsonReadPadding bytes of spare capacity is read
    // in place, without a copy.
    JsonView parse(const QByteArray &bytes, QString *error = nullptr);
    // A run of `jsonArrayRuns` read as the array of its elements; missing,
    // with `error` set, when it is not one.
    JsonView parseArrayRun(std::string_view run, QString *error = nullptr);
    // Sets the buffers up for texts of up to `bytes` bytes at once, so that a
    // series of texts of about that size does not grow them step by step.
    void reserve(size_t bytes);

    // Readers of their own for worker threads that read runs of one text
    // side by side: `ensureHelpers` makes `count` of them (call it before the
    // workers start); each worker then uses only its own `helper`. They are
    // kept and released with this reader.
    void ensureHelpers(size_t count);
    JsonParser &helper(size_t index) { return *m_helpers[index]; }

    // Gives the buffers back (a large reply's run to hundreds of MiB); the
    // next parse sets them up again.
    void release();

private:
    JsonView finishParse(simdjson::simdjson_result<simdjson::dom::element> result, QString *error);
    char *paddedBuffer(size_t len);

    simdjson::dom::parser m_parser;
    std::unique_ptr<char[]> m_padded;
    size_t m_paddedCapacity = 0;
    std::vector<std::unique_ptr<JsonParser>> m_helpers;
};

// Cuts the text of a JSON array whose elements are objects into runs of
// whole elements of about `runBytes` each (the last may be shorter, and one
// long element makes a longer run), for JsonParser::parseArrayRun. Each cut
// lies between a "}" and the "{" after it where only white space and a comma
// part them. Such bytes may also sit inside a string or a nested value; then
// the run that ends at that cut is not a JSON array, its reader fails and the
// caller reads the whole text as one document. When every run reads, the
// whole text is a valid JSON array of exactly those elements. Gives no runs
// when the text is not a non-empty array.
std::vector<std::string_view> jsonArrayRuns(std::string_view text, size_t runBytes);

// Lenient field access shared by every reader of outside JSON. The aliases are
// tried in order; an absent or null value falls through to the next one.
JsonView pick(JsonView object, std::initializer_list<std::string_view> keys);
// The text form of the first alias present, or `fallback` when none is.
QString pickText(JsonView object, std::initializer_list<std::string_view> keys, const QString &fallback = {});

QString jsonText(std::string_view utf8);

// Serialises an ordered document (UTF-8, compact).
QByteArray toJsonBytes(const OrderedJson &doc);
