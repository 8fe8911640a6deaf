/*
 * Reads a Value as whatever type the caller asks for, converting where that makes sense and
 * otherwise giving false, zero or something empty. The const accessors switch on getType, which
 * casts the variant's index, so the Type enum and the variant's alternatives must stay in the same
 * order. The non-const container accessors differ: they change the value to the requested type.
 */
#include "engine/storage/Value.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "engine/base/Numbers.h"

namespace qe {

bool Value::asBool() const {
    switch (getType()) {
        case Type::BOOLEAN:
            return std::get<bool>(v_);
        case Type::INTEGER:
            return std::get<int>(v_) != 0;
        case Type::DOUBLE:
            return std::get<double>(v_) != 0;
        case Type::STRING: {
            const auto& s = std::get<std::string>(v_);
            // Only these three texts are false, compared exactly, so False and 0.0 count as true.
            return !(s.empty() || s == "0" || s == "false");
        }
        default:
            return false;
    }
}
int Value::asInt() const {
    switch (getType()) {
        case Type::BOOLEAN:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::INTEGER:
            return std::get<int>(v_);
        case Type::DOUBLE:
            return clampToInt(std::get<double>(v_));
        case Type::STRING:
            // Parsing stops at the first character that is not a digit: 12px gives 12, and text
            // without a leading number gives 0.
            return clampToInt(
                static_cast<double>(std::strtoll(std::get<std::string>(v_).c_str(), nullptr, 10)));
        default:
            return 0;
    }
}
// The range is tested before the cast, which would be undefined for a double such as 1e39. NaN
// fails both comparisons and passes through as NaN.
float Value::asFloat() const {
    double d = asDouble();
    if (d > FLT_MAX) return HUGE_VALF;
    if (d < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(d);
}
double Value::asDouble() const {
    switch (getType()) {
        case Type::BOOLEAN:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::INTEGER:
            return std::get<int>(v_);
        case Type::DOUBLE:
            return std::get<double>(v_);
        case Type::STRING:
            return std::strtod(std::get<std::string>(v_).c_str(), nullptr);
        default:
            return 0;
    }
}
std::string Value::asString() const {
    switch (getType()) {
        case Type::BOOLEAN:
            return std::get<bool>(v_) ? "true" : "false";
        case Type::INTEGER:
            return std::to_string(std::get<int>(v_));
        case Type::DOUBLE:
            return std::to_string(std::get<double>(v_));
        case Type::STRING:
            return std::get<std::string>(v_);
        default:
            return {};
    }
}
const ValueVector& Value::asValueVector() const {
    // Static, so the returned reference outlives the call.
    static const ValueVector empty;
    return getType() == Type::VECTOR ? std::get<ValueVector>(v_) : empty;
}
const ValueMap& Value::asValueMap() const {
    static const ValueMap empty;
    return getType() == Type::MAP ? std::get<ValueMap>(v_) : empty;
}
// Any other content is discarded and replaced by an empty vector, so use a const Value just to
// look. The reference is valid while the value keeps this type.
ValueVector& Value::asValueVector() {
    if (getType() != Type::VECTOR) v_ = ValueVector{};
    return std::get<ValueVector>(v_);
}
ValueMap& Value::asValueMap() {
    if (getType() != Type::MAP) v_ = ValueMap{};
    return std::get<ValueMap>(v_);
}

}  // namespace qe
