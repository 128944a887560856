#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Reader of the known-answer vector files under tests/data.
//
//   # comment             (also after a blank line; every vector names its source)
//   [section]             applies to the vectors below it
//   Key = value           a field of the current vector
//   (blank line)          ends a vector
//
// Values may carry escapes: \n \r \t \\ and \uXXXX for any UTF-16 code unit,
// so texts with control or non-ASCII characters fit on one line.
struct TestVector {
    std::string file;
    int line = 0;
    std::string section;
    std::map<std::string, std::string> fields;

    bool has(const std::string& key) const { return fields.count(key) != 0; }
    // The field as written (escapes left in); fails the test when missing.
    const std::string& raw(const std::string& key) const;
    // The field with escapes resolved, as UTF-16.
    std::u16string text(const std::string& key) const;
    // A field of hexadecimal digits as bytes ("" is no bytes).
    std::vector<std::uint8_t> hex(const std::string& key) const;
    long long number(const std::string& key) const;
    // "file:line [section]" for failure messages.
    std::string where() const;
};

std::vector<TestVector> readVectorFile(const std::string& pathUnderTestData);
