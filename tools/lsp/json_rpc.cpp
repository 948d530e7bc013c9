// JSON checks, checked accessors and the writer.
#include "json_rpc.h"

#include "text.h"

namespace tplex::lsp {
namespace {

// The accessors return references to these when a field is absent, so they need static storage.
const json empty_object = json::object();
const json empty_array = json::array();

}  // namespace

// A prescan run before parsing: it rejects bytes that are not UTF-8 and nesting beyond
// max_json_depth. Brackets inside strings are not counted. It checks depth only, not balance, and
// returns empty when neither problem is found.
std::string body_problem(std::string_view body) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(body.data());
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const unsigned char c = bytes[i];
        if (c >= 0x80) {
            const std::size_t length = utf8_length(bytes + i, body.size() - i);
            // A length of 0 from utf8_length is taken as an invalid sequence.
            if (length == 0) return "byte " + std::to_string(i) + " is not UTF-8";
            // Skips the rest of the multi-byte sequence; the loop's own increment takes its last
            // byte.
            i += length - 1;
        } else if (in_string) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_json_depth)
                return "nested deeper than " + std::to_string(max_json_depth) + " levels";
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

json parse_body(std::string_view body) {
    // With exceptions off, malformed input yields a discarded value instead of a throw.
    return json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
}

std::string write_json(const json &message) {
    // The output is compact with no ASCII escaping, and the replace handler substitutes invalid
    // UTF-8 instead of throwing.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Fields keeps pointers to value and problem, so both must outlive it. Only the first problem is
// kept, because later ones are written only while problem is empty.
Fields::Fields(const json &value, std::string &problem, std::string path)
    : value_(&value), problem_(&problem), path_(std::move(path)) {
    if (!value.is_object() && problem.empty()) problem = path_ + ": not an object";
}

// A null value counts as missing, and an optional missing field records nothing. For path "params"
// and name "uri", a required absent field records "params.uri: missing". It returns null when the
// field is missing or of the wrong type.
const json *Fields::field(const char *name, bool required, bool (json::*is)() const noexcept,
                          const char *wanted) const {
    const auto found = value_->is_object() ? value_->find(name) : value_->end();
    const bool missing = !value_->is_object() || found == value_->end() || found->is_null();
    const char *problem = missing            ? (required ? "missing" : nullptr)
                          : ((*found).*is)() ? nullptr
                                             : wanted;
    if (problem != nullptr && problem_->empty()) *problem_ = path_ + "." + name + ": " + problem;
    return missing || problem != nullptr ? nullptr : &*found;
}

Fields Fields::object(const char *name, bool required) const {
    const json *v = field(name, required, &json::is_object, "not an object");
    // When the field is absent or not an object, the child wraps empty_object. Nested lookups then
    // chain without null checks, and the child's constructor adds no second problem.
    return {v != nullptr ? *v : empty_object, *problem_, path_ + "." + name};
}

std::string Fields::string(const char *name) const {
    const json *v = field(name, true, &json::is_string, "not a string");
    return v != nullptr ? v->get<std::string>() : std::string();
}

std::int64_t Fields::integer(const char *name) const {
    const json *v = field(name, true, &json::is_number_integer, "not an integer");
    if (v == nullptr) return 0;
    // An unsigned value above INT64_MAX is clamped instead of wrapping negative.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX) return INT64_MAX;
    return v->get<std::int64_t>();
}

const json &Fields::array(const char *name, bool required) const {
    const json *v = field(name, required, &json::is_array, "not an array");
    return v != nullptr ? *v : empty_array;
}

bool Fields::flag(const char *name) const {
    // The flag is optional and false when absent. A non-boolean value still records a problem.
    const json *v = field(name, false, &json::is_boolean, "not a boolean");
    return v != nullptr && v->get<bool>();
}

// Unlike field, has never records a problem.
bool Fields::has(const char *name) const {
    if (!value_->is_object()) return false;
    const auto found = value_->find(name);
    return found != value_->end() && !found->is_null();
}

}  // namespace tplex::lsp
