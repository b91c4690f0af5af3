#include "core/json.h"

#include "core/huge_pages.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>


JsonView JsonView::operator[](std::string_view key) const
{
    if (!isObject())
        return {};
    simdjson::dom::element child;
    if (m_el.get_object().at_key(key).get(child) != simdjson::SUCCESS)
        return {};
    return JsonView(child);
}

JsonView JsonView::at(size_t index) const
{
    if (!isArray())
        return {};
    simdjson::dom::element child;
    if (m_el.get_array().at(index).get(child) != simdjson::SUCCESS)
        return {};
    return JsonView(child);
}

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
    if (v == std::trunc(v) && mag < 1e21) {
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
        *res.ptr = 0;
        return QString::fromLatin1(buf) + QStringLiteral(".0");
    }
    std::to_chars_result res;
    if (mag != 0 && (mag < 1e-6 || mag >= 1e21))
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    else
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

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

std::optional<qint64> parseInt(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    if (s.empty())
        return std::nullopt;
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
    case simdjson::dom::element_type::NULL_VALUE:
        return QStringLiteral("null");
    case simdjson::dom::element_type::ARRAY:
    case simdjson::dom::element_type::OBJECT: {
        const std::string s = simdjson::minify(m_el);
        return QString::fromStdString(s);
    }
    }
    return {};
}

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
        if (u > uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case simdjson::dom::element_type::DOUBLE:
        return truncated(m_el.get_double().value_unsafe());
    case simdjson::dom::element_type::STRING: {
        const std::string_view s = m_el.get_string().value_unsafe();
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

namespace {

// From this size on a reply's reader buffers are set up for huge pages.
constexpr size_t kLargeInput = size_t(4) << 20;

// Sets the parser up for `len` bytes with its buffers on huge pages and gives
// back a padded copy of the text (on huge pages too); null when the buffers
// could not be had, in which case the parser sets itself up as usual.
std::unique_ptr<char[]> prepareLargeParse(simdjson::dom::parser &parser, std::string_view text)
{
    const size_t len = text.size();
    if (parser.allocate(len) != simdjson::SUCCESS || parser.doc.allocate(len) != simdjson::SUCCESS)
        return nullptr;
    // The lower bounds of what the reader allocated for `len` bytes.
    adviseHugePages(parser.doc.tape.get(), (len + 3) * sizeof(uint64_t));
    adviseHugePages(parser.doc.string_buf.get(), 5 * len / 3 + simdjson::SIMDJSON_PADDING);
    if (parser.implementation)
        adviseHugePages(parser.implementation->structural_indexes.get(), len * sizeof(uint32_t));
    std::unique_ptr<char[]> padded(new (std::nothrow) char[len + simdjson::SIMDJSON_PADDING]);
    if (!padded)
        return nullptr;
    adviseHugePages(padded.get(), len);
    std::memcpy(padded.get(), text.data(), len);
    std::memset(padded.get() + len, 0, simdjson::SIMDJSON_PADDING);
    return padded;
}

} // namespace

JsonDoc JsonDoc::parse(std::string_view text)
{
    JsonDoc doc;
    doc.m_impl = std::make_shared<Impl>();
    // The document keeps its own copies of every string, so the padded copy
    // of a large text is only needed while it is read.
    std::unique_ptr<char[]> padded;
    if (text.size() >= kLargeInput)
        padded = prepareLargeParse(doc.m_impl->parser, text);
    auto result = padded ? doc.m_impl->parser.parse(padded.get(), text.size(), false)
                         : doc.m_impl->parser.parse(text.data(), text.size(), true);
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

void JsonParser::release()
{
    m_parser = simdjson::dom::parser();
    m_padded.reset();
    m_paddedCapacity = 0;
    // The reader's buffers and what the item lists were built in leave free
    // pages behind in the heap's arenas (one per worker thread), which stay
    // resident until something asks for them back.
    trimHeap();
}

JsonView JsonParser::parse(std::string_view text, QString *error)
{
    const size_t len = text.size();
    if (len + simdjson::SIMDJSON_PADDING > m_paddedCapacity) {
        // Grown once for the largest reply; the reader's own buffers follow
        // on huge pages as JsonDoc sets them up.
        m_padded.reset();
        m_paddedCapacity = 0;
        if (len >= kLargeInput) {
            std::unique_ptr<char[]> padded = prepareLargeParse(m_parser, text);
            if (padded) {
                m_padded = std::move(padded);
                m_paddedCapacity = len + simdjson::SIMDJSON_PADDING;
            }
        }
        if (!m_padded) {
            m_padded.reset(new char[len + simdjson::SIMDJSON_PADDING]);
            m_paddedCapacity = len + simdjson::SIMDJSON_PADDING;
        }
    }
    std::memcpy(m_padded.get(), text.data(), len);
    std::memset(m_padded.get() + len, 0, simdjson::SIMDJSON_PADDING);
    auto result = m_parser.parse(m_padded.get(), len, false);
    if (result.error() != simdjson::SUCCESS) {
        if (error)
            *error = QString::fromUtf8(simdjson::error_message(result.error()));
        return {};
    }
    return JsonView(result.value_unsafe());
}

QString JsonDoc::error() const
{
    if (!m_impl)
        return QStringLiteral("no document");
    return QString::fromStdString(m_impl->error);
}

JsonView JsonDoc::root() const
{
    if (!ok())
        return {};
    return JsonView(m_impl->root);
}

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

QString pickText(JsonView object, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    JsonView v = pick(object, keys);
    return v.isMissing() ? fallback : v.toText();
}

QByteArray toJsonBytes(const OrderedJson &doc)
{
    const std::string s = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}
