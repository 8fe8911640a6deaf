#pragma once
// Dynamic values read from property lists.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace qe {

class Value;
using ValueVector = std::vector<Value>;
// Ordered, so that iterating a dictionary gives its keys in one stable order.
using ValueMap = std::map<std::string, Value>;

class Value {
  public:
    enum class Type { NONE, BOOLEAN, INTEGER, DOUBLE, STRING, VECTOR, MAP };
    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(ValueVector v) : v_(std::move(v)) {}
    Value(ValueMap m) : v_(std::move(m)) {}

    Type getType() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return v_.index() == 0; }
    bool asBool() const;
    int asInt() const;
    // Beyond float range: an infinity of that sign (never an undefined conversion).
    float asFloat() const;
    double asDouble() const;
    std::string asString() const;
    // Empty containers for other types.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    ValueVector& asValueVector();
    ValueMap& asValueMap();

  private:
    std::variant<std::monostate, bool, int, double, std::string, ValueVector, ValueMap> v_;
};

}  // namespace qe
