#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A small JSON reader for the Wycheproof test files under tests/data: objects,
// arrays, strings (with \u escapes), numbers, true, false and null.
class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    // Member of an object; fails the test (throws) when missing.
    const JsonValue& operator[](const std::string& key) const;
    bool has(const std::string& key) const { return object.count(key) != 0; }
    const std::string& str() const;
    // A string of hexadecimal digits as bytes.
    std::vector<std::uint8_t> hex() const;
    long long integer() const { return static_cast<long long>(number); }
};

JsonValue parseJson(const std::string& text);
// Reads and parses a file under tests/data.
JsonValue readJsonFile(const std::string& pathUnderTestData);
