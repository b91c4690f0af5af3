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

// An owned, parsed JSON document. Cheap to copy (shared).
class JsonDoc {
public:
    JsonDoc() = default;
    static JsonDoc parse(std::string_view text);
    static JsonDoc parse(const QByteArray &bytes) { return parse(std::string_view(bytes.constData(), size_t(bytes.size()))); }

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
// are set up for the largest text so far and then reused, so a later reply
// does not pay for fresh pages the kernel must zero. Not thread-safe; a view
// from `parse` is valid until the next parse or the reader's end.
class JsonParser {
public:
    JsonParser();
    ~JsonParser();
    JsonParser(const JsonParser &) = delete;
    JsonParser &operator=(const JsonParser &) = delete;
    // The top-level value; missing, with `error` set, when the text is not JSON.
    JsonView parse(std::string_view text, QString *error = nullptr);
    // Gives the buffers back (a large reply's run to hundreds of MiB); the
    // next parse sets them up again.
    void release();

private:
    simdjson::dom::parser m_parser;
    std::unique_ptr<char[]> m_padded;
    size_t m_paddedCapacity = 0;
};

// Lenient field access shared by every reader of outside JSON. The aliases are
// tried in order; an absent or null value falls through to the next one.
JsonView pick(JsonView object, std::initializer_list<std::string_view> keys);
// The text form of the first alias present, or `fallback` when none is.
QString pickText(JsonView object, std::initializer_list<std::string_view> keys, const QString &fallback = {});

QString jsonText(std::string_view utf8);

// Serialises an ordered document (UTF-8, compact).
QByteArray toJsonBytes(const OrderedJson &doc);
