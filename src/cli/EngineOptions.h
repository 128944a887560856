#pragma once

#include "Arguments.h"

#include "crypto/CryptEngine.h"
#include "crypto/aes/AesKeyProperty.h"
#include "crypto/TextForm.h"

#include <filesystem>
#include <optional>
#include <string>

// Options the engine commands share: keys and IVs, text forms, the three
// kinds of input, and the progress bar.
namespace cli {

// The option names every engine command accepts besides its own.
Syntax engineSyntax(std::set<std::string> valued, std::set<std::string> flags);

// --key TEXT or --key-hex HEX (byte b becomes the character with code b).
std::optional<std::u16string> keyText(const Arguments& a, const std::string& name = "key");
std::u16string requiredKeyText(const Arguments& a, const std::string& name = "key");

// --keylen 128|192|256 of the AES engines (default 128).
cryvault::TAESKeyLength aesKeyLength(const Arguments& a);

// --format (default hexa; raw allowed) and --nouni.
cryvault::TConvertType textForm(const Arguments& a);
cryvault::TUnicode unicodeMode(const Arguments& a);

// What the command works on: --text TEXT, --text-file FILE (the whole UTF-8
// file), or --in FILE --out FILE (the engine's file form).
struct Input {
    enum class Kind { Text, Files } kind;
    std::u16string text;
    std::filesystem::path in, out;
};
Input input(const Arguments& a);

// Reads a whole file as bytes; throws EFileError.
std::string readFileBytes(const std::filesystem::path& path);

// Shows an engine's Progress on stderr while a file operation runs (--progress).
void attachProgressBar(const Arguments& a, cryvault::TCryptEngine& engine);

// An output file that appears under its name only once it is complete: the
// engine writes to a temporary file beside the target, commit() renames it
// into place, and without commit() the temporary file is removed.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::filesystem::path& temporaryPath() const { return m_temporary; }
    void commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    bool m_committed = false;
};

} // namespace cli
