/*
 * Reads JSON text with simdjson and hands out JsonView handles that answer leniently: a wrong type
 * or an absent key gives a missing view or an empty result, not an error. JsonDoc owns its parser
 * and result through a shared block, while JsonParser keeps its buffers from one parse to the
 * next, so a new parse replaces what earlier views refer to. For a large array, jsonArrayRuns cuts
 * the text into runs that parseArrayRun reads as arrays of their own. Writing goes through
 * nlohmann::json in toJsonBytes.
 */
#include "core/json.h"

#include "core/heap_trim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>


// A linear search that stops at the first match, so of duplicate keys the first one counts.
JsonView JsonView::operator[](std::string_view key) const
{
    if (!isObject())
        return {};
    simdjson::dom::element child;
    if (m_el.get_object().at_key(key).get(child) != simdjson::SUCCESS)
        return {};
    return JsonView(child);
}

// simdjson walks the array from its start to reach the index, so a loop over at() takes quadratic
// time; elements() goes through in one pass. An index past the end gives a missing view.
JsonView JsonView::at(size_t index) const
{
    if (!isArray())
        return {};
    simdjson::dom::element child;
    if (m_el.get_array().at(index).get(child) != simdjson::SUCCESS)
        return {};
    return JsonView(child);
}

// simdjson saturates the stored count: an array or object with more than 16777215 entries reports
// 16777215.
size_t JsonView::size() const
{
    if (isArray())
        return m_el.get_array().value_unsafe().size();
    if (isObject())
        return m_el.get_object().value_unsafe().size();
    return 0;
}

QString jsonText(std::string_view utf8)
{
    // The length is passed along because the view need not end in a zero byte, and a zero inside
    // the text is kept.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

namespace {

// Shortest round-trip text of a real, in the form other JSON producers of
// this system print reals: integral values keep ".0", very large or very small
// magnitudes use an exponent.
QString realText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const double mag = std::fabs(v);
    // Below 1e21 the fixed form has at most 21 digits and a sign, so the text and its closing zero
    // fit in buf. 8 gives "8.0", and a negative zero keeps its sign as "-0.0".
    if (v == std::trunc(v) && mag < 1e21) {
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
        *res.ptr = 0;
        return QString::fromLatin1(buf) + QStringLiteral(".0");
    }
    std::to_chars_result res;
    // Without a precision, to_chars picks the fewest digits that read back as the same value: 0.1
    // stays "0.1" and 1.5e-7 becomes "1.5e-07".
    if (mag != 0 && (mag < 1e-6 || mag >= 1e21))
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    else
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// The whole trimmed text must be one number: "12abc", a lone "+" and a value outside the range of
// double give none. from_chars ignores the locale, so the decimal mark is always a point.
std::optional<double> parseDouble(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    if (s.empty())
        return std::nullopt;
    // One sign at most: from_chars takes a "-" of its own, so "+-3" would pass.
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return std::nullopt;
    }
    double out = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return out;
}

// Whole decimal numbers within 64 bits only. "12.7" stops at the point and gives none, which sends
// toLooseInt on to parseDouble.
std::optional<qint64> parseInt(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    if (s.empty())
        return std::nullopt;
    // from_chars does not accept a leading plus, so it is taken off here, under the same one-sign
    // rule as in parseDouble.
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return std::nullopt;
    }
    qint64 out = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    if (res.ec == std::errc() && res.ptr == s.data() + s.size())
        return out;
    return std::nullopt;
}

std::optional<qint64> truncated(double d)
{
    // Converting a double outside the range of qint64 is undefined behaviour. The limit lies a
    // little inside 2^63 (about 9.223e18), and the finite test also stops the "inf" and "nan" that
    // from_chars can read.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return std::nullopt;
    return qint64(std::trunc(d));
}

} // namespace

QString JsonView::toText() const
{
    if (!m_present)
        return {};
    switch (m_el.type()) {
    case simdjson::dom::element_type::STRING:
        return jsonText(m_el.get_string().value_unsafe());
    case simdjson::dom::element_type::INT64:
        return QString::number(m_el.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
        return QString::number(m_el.get_uint64().value_unsafe());
    case simdjson::dom::element_type::DOUBLE:
        return realText(m_el.get_double().value_unsafe());
    case simdjson::dom::element_type::BOOL:
        return m_el.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    // A JSON null becomes the word "null", while a missing value gives an empty text, so callers
    // can tell the two apart.
    case simdjson::dom::element_type::NULL_VALUE:
        return QStringLiteral("null");
    case simdjson::dom::element_type::ARRAY:
    case simdjson::dom::element_type::OBJECT: {
        // Containers come back as compact JSON text, not as an empty string.
        const std::string s = simdjson::minify(m_el);
        return QString::fromStdString(s);
    }
    }
    return {};
}

// The bytes belong to the parsed document and are valid only as long as it is. A value that is not
// a string looks the same as an empty string here.
std::string_view JsonView::stringView() const
{
    if (!isString())
        return {};
    return m_el.get_string().value_unsafe();
}

std::optional<qint64> JsonView::toLooseInt() const
{
    if (!m_present)
        return std::nullopt;
    switch (m_el.type()) {
    case simdjson::dom::element_type::INT64:
        return m_el.get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64: {
        const uint64_t u = m_el.get_uint64().value_unsafe();
        // Values above the signed maximum give none; a plain cast would turn them negative.
        if (u > uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case simdjson::dom::element_type::DOUBLE:
        return truncated(m_el.get_double().value_unsafe());
    case simdjson::dom::element_type::STRING: {
        const std::string_view s = m_el.get_string().value_unsafe();
        // Integers are tried first because a double holds them exactly only up to 2^53:
        // "9007199254740993" would lose its last digit. The second attempt reads "12.7" as 12,
        // "-12.7" as -12 and "1e3" as 1000.
        if (auto i = parseInt(s))
            return i;
        if (auto d = parseDouble(s))
            return truncated(*d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> JsonView::toLooseDouble() const
{
    if (!m_present)
        return std::nullopt;
    switch (m_el.type()) {
    case simdjson::dom::element_type::INT64:
        return double(m_el.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
        return double(m_el.get_uint64().value_unsafe());
    case simdjson::dom::element_type::DOUBLE:
        return m_el.get_double().value_unsafe();
    case simdjson::dom::element_type::STRING:
        return parseDouble(m_el.get_string().value_unsafe());
    default:
        return std::nullopt;
    }
}

// Only one, true and the exact texts "1" and "true" count as true. Strings are neither trimmed nor
// case-folded, so "True" and " 1" are false, as is the number 2.
bool JsonView::toLooseBool() const
{
    if (!m_present)
        return false;
    switch (m_el.type()) {
    case simdjson::dom::element_type::BOOL:
        return m_el.get_bool().value_unsafe();
    case simdjson::dom::element_type::INT64:
        return m_el.get_int64().value_unsafe() == 1;
    case simdjson::dom::element_type::UINT64:
        return m_el.get_uint64().value_unsafe() == 1;
    case simdjson::dom::element_type::DOUBLE:
        return m_el.get_double().value_unsafe() == 1.0;
    case simdjson::dom::element_type::STRING: {
        const std::string_view s = m_el.get_string().value_unsafe();
        return s == "1" || s == "true";
    }
    default:
        return false;
    }
}

JsonView::ArrayRange JsonView::elements() const
{
    if (!isArray())
        return {};
    // The second field marks the range as valid; begin() and end() look at it before they touch
    // the array.
    return {m_el.get_array().value_unsafe(), true};
}

JsonView::MemberRange JsonView::members() const
{
    if (!isObject())
        return {};
    return {m_el.get_object().value_unsafe(), true};
}

JsonView::ArrayIterator JsonView::ArrayRange::begin() const
{
    return valid ? ArrayIterator(arr.begin()) : ArrayIterator();
}

JsonView::ArrayIterator JsonView::ArrayRange::end() const
{
    return valid ? ArrayIterator(arr.end()) : ArrayIterator();
}

JsonView::MemberIterator JsonView::MemberRange::begin() const
{
    return valid ? MemberIterator(obj.begin()) : MemberIterator();
}

JsonView::MemberIterator JsonView::MemberRange::end() const
{
    return valid ? MemberIterator(obj.end()) : MemberIterator();
}

JsonDoc JsonDoc::parse(std::string_view text)
{
    JsonDoc doc;
    // The parser and the root live in one shared block because the root points into the parser's
    // document; keeping the root alone would leave it dangling.
    doc.m_impl = std::make_shared<Impl>();
    // The document keeps its own copies of every string, so the reader's
    // padded copy of the text is only needed while it is read.
    auto result = doc.m_impl->parser.parse(text.data(), text.size(), true);
    if (result.error() != simdjson::SUCCESS) {
        doc.m_impl->error = simdjson::error_message(result.error());
        return doc;
    }
    doc.m_impl->root = result.value_unsafe();
    doc.m_impl->ok = true;
    return doc;
}

namespace {

// True when the bytes after the text of `bytes`, up to its capacity, may be
// read by the JSON reader: then it needs no padded copy of the text.
bool hasReadPadding(const QByteArray &bytes)
{
    // capacity() is 0 for raw data that the array does not own.
    return bytes.capacity() - bytes.size() >= qsizetype(kJsonReadPadding);
}

// The four white-space characters of the JSON grammar; std::isspace would also let through a
// vertical tab and a form feed.
bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

JsonDoc JsonDoc::parse(const QByteArray &bytes)
{
    if (!hasReadPadding(bytes))
        return parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    JsonDoc doc;
    doc.m_impl = std::make_shared<Impl>();
    // The false tells simdjson not to make a padded copy. It then reads a little past the end of
    // the text, which is why hasReadPadding must hold first.
    auto result = doc.m_impl->parser.parse(bytes.constData(), size_t(bytes.size()), false);
    if (result.error() != simdjson::SUCCESS) {
        doc.m_impl->error = simdjson::error_message(result.error());
        return doc;
    }
    doc.m_impl->root = result.value_unsafe();
    doc.m_impl->ok = true;
    return doc;
}

JsonParser::JsonParser() = default;
JsonParser::~JsonParser() = default;

// Frees the document along with the buffers, so views from earlier parses must no longer be used.
// The parser can parse again afterwards and sets its buffers up anew.
void JsonParser::release()
{
    m_parser = simdjson::dom::parser();
    m_padded.reset();
    // Must be cleared together with the buffer, or paddedBuffer would hand out a null pointer as
    // large enough.
    m_paddedCapacity = 0;
    m_helpers.clear();
    // The reader's buffers and what the item lists were built in leave free
    // pages behind in the heap's arenas (one per worker thread), which stay
    // resident until something asks for them back.
    trimHeap();
}

// Call it before parsing, not while views are in use: growing the document's storage discards the
// last result.
void JsonParser::reserve(size_t bytes)
{
    paddedBuffer(bytes);
    // Only a hint: a parse that finds the buffers short sets them up itself.
    if (m_parser.capacity() < bytes && m_parser.allocate(bytes) != simdjson::SUCCESS)
        return;
    if (m_parser.doc.capacity() < bytes && m_parser.doc.allocate(bytes) != simdjson::SUCCESS)
        return;
}

// Only ever adds, so helpers that exist keep their grown buffers. They are held by pointer and
// stay at their address when the vector grows.
void JsonParser::ensureHelpers(size_t count)
{
    while (m_helpers.size() < count)
        m_helpers.push_back(std::make_unique<JsonParser>());
}

char *JsonParser::paddedBuffer(size_t len)
{
    if (len + kJsonReadPadding > m_paddedCapacity) {
        // The old buffer goes first, so that two large ones are not held at once. Its content is
        // lost, which is fine because the parse functions write the text afresh.
        m_padded.reset();
        m_padded.reset(new char[len + kJsonReadPadding]);
        m_paddedCapacity = len + kJsonReadPadding;
    }
    return m_padded.get();
}

// `error` is written on failure only; after a success it still holds whatever the caller had in
// it. The returned view is valid until this parser's next parse or release().
JsonView JsonParser::finishParse(simdjson::simdjson_result<simdjson::dom::element> result, QString *error)
{
    if (result.error() != simdjson::SUCCESS) {
        if (error)
            *error = QString::fromUtf8(simdjson::error_message(result.error()));
        return {};
    }
    return JsonView(result.value_unsafe());
}

JsonView JsonParser::parse(std::string_view text, QString *error)
{
    const size_t len = text.size();
    char *padded = paddedBuffer(len);
    std::memcpy(padded, text.data(), len);
    // Clears what a longer earlier text may have left behind the end, and gives the reader defined
    // bytes there.
    std::memset(padded + len, 0, kJsonReadPadding);
    return finishParse(m_parser.parse(padded, len, false), error);
}

JsonView JsonParser::parse(const QByteArray &bytes, QString *error)
{
    if (!hasReadPadding(bytes))
        return parse(std::string_view(bytes.constData(), size_t(bytes.size())), error);
    return finishParse(m_parser.parse(bytes.constData(), size_t(bytes.size()), false), error);
}

// Puts the brackets back that jsonArrayRuns took off. A run of the 15 bytes {"a":1},{"a":2} makes
// len 17, with "[" at 0 and "]" at 16.
JsonView JsonParser::parseArrayRun(std::string_view run, QString *error)
{
    const size_t len = run.size() + 2;
    char *padded = paddedBuffer(len);
    padded[0] = '[';
    std::memcpy(padded + 1, run.data(), run.size());
    padded[len - 1] = ']';
    std::memset(padded + len, 0, kJsonReadPadding);
    return finishParse(m_parser.parse(padded, len, false), error);
}

// The runs are views into `text`, which must outlive them. The outer brackets and the commas
// between runs belong to no run. Both an empty array and a text that is not an array give an empty
// list.
std::vector<std::string_view> jsonArrayRuns(std::string_view text, size_t runBytes)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isJsonSpace(text[begin]))
        ++begin;
    while (end > begin && isJsonSpace(text[end - 1]))
        --end;
    if (end - begin < 2 || text[begin] != '[' || text[end - 1] != ']')
        return {};
    ++begin;
    --end;
    while (begin < end && isJsonSpace(text[begin]))
        ++begin;
    while (end > begin && isJsonSpace(text[end - 1]))
        --end;
    if (begin == end)
        return {};

    std::vector<std::string_view> runs;
    // Every run but the last is longer than runBytes, so this count is enough and the vector does
    // not grow. The max avoids a division by zero.
    runs.reserve((end - begin) / std::max<size_t>(runBytes, 1) + 1);
    const char *data = text.data();
    size_t runStart = begin;
    // With runBytes 8, [{"a":1},{"a":2},{"a":3}] is searched from offset 9. The next "}" is at 15,
    // with a comma and "{" after it, so the first run is the two objects from 1 to 15. The next
    // starts at 17, and its 7 bytes are the last run.
    while (end - runStart > runBytes) {
        // The first "}" from the run's intended end on that a comma (with
        // white space around it) and a "{" follow.
        size_t at = runStart + runBytes;
        // Zero can stand for "no cut" because the opening bracket comes before any run, so a real
        // cut is never 0.
        size_t cut = 0;
        size_t next = 0;
        while (at < end) {
            const void *found = std::memchr(data + at, '}', end - at);
            if (!found)
                break;
            const size_t close = size_t(static_cast<const char *>(found) - data);
            size_t p = close + 1;
            while (p < end && isJsonSpace(data[p]))
                ++p;
            if (p < end && data[p] == ',') {
                ++p;
                while (p < end && isJsonSpace(data[p]))
                    ++p;
                if (p < end && data[p] == '{') {
                    cut = close + 1;
                    next = p;
                    break;
                }
            }
            // This "}" ends no run, for instance that of a nested object; the search goes on
            // behind it.
            at = close + 1;
        }
        // Without a place to cut, the whole rest becomes the last run, however long it is.
        if (!cut)
            break;
        runs.emplace_back(data + runStart, cut - runStart);
        runStart = next;
    }
    runs.emplace_back(data + runStart, end - runStart);
    return runs;
}

// Empty after a successful parse, since only a failed one stores a message.
QString JsonDoc::error() const
{
    if (!m_impl)
        return QStringLiteral("no document");
    return QString::fromStdString(m_impl->error);
}

// The view does not keep the document alive; some copy of this JsonDoc must exist as long as the
// view is used.
JsonView JsonDoc::root() const
{
    if (!ok())
        return {};
    return JsonView(m_impl->root);
}

// The order of `keys` is the order of preference. A null is passed over like an absent key, but an
// empty string, 0 or false counts as found.
JsonView pick(JsonView object, std::initializer_list<std::string_view> keys)
{
    if (!object.isObject())
        return {};
    for (std::string_view key : keys) {
        JsonView v = object[key];
        if (!v.isAbsentOrNull())
            return v;
    }
    return {};
}

// The fallback stands in only when no key has a value; a key holding "" gives the empty text, not
// the fallback.
QString pickText(JsonView object, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    JsonView v = pick(object, keys);
    return v.isMissing() ? fallback : v.toText();
}

QByteArray toJsonBytes(const OrderedJson &doc)
{
    // The -1 asks for compact output and the false keeps non-ASCII characters as UTF-8. With
    // `replace`, invalid UTF-8 in a string becomes U+FFFD; the default handler would throw.
    const std::string s = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}
