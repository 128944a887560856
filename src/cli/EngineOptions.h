#pragma once

#include "Arguments.h"

#include "crypto/AtomicOutputFile.h"
#include "crypto/ByteStream.h"
#include "crypto/CryptEngine.h"
#include "crypto/aes/AesKeyProperty.h"
#include "crypto/TextForm.h"

#include <filesystem>
#include <functional>
#include <memory>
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

// Reads a whole file as bytes; throws EFileError, with a plain message for
// a folder.
std::string readFileBytes(const std::filesystem::path& path);

// Whether --in or --out names a standard stream ("-").
bool isStandardStream(const std::filesystem::path& path);

// The input of --in: "-" is the standard input, read to its end; anything
// else is the library's input file.
std::unique_ptr<cryvault::ByteStream> openInput(const std::filesystem::path& path);

// Shows an engine's Progress on stderr while a file operation runs (--progress).
void attachProgressBar(const Arguments& a, cryvault::TCryptEngine& engine);

// The output of --out: "-" is the standard output, written as the bytes
// come; any other name is the library's file form, which appears whole or
// not at all (interrupting signals remove its named temporaries). A new
// file made from the input source (a name of --in, "-" included) is no
// more open than it.
std::unique_ptr<cryvault::AtomicOutputFile> outputFile(const std::filesystem::path& path,
                                                       const std::filesystem::path& source = {});

// Whether --out names the standard output.
bool isStandardOutput(const std::filesystem::path& path);

// The file form of an engine command: the files' roles checked, the input
// read to its end, the output kept only when work returns 0 (else work's
// code is returned).
int runFileForm(const Input& files,
                const std::function<int(cryvault::ByteStream& input, cryvault::ByteStream& output)>& work);

} // namespace cli
