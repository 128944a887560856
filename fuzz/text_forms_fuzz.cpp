// The text forms: any text decodes without harm, and any bytes survive an
// encoding and a decoding in every form, and a conversion between forms.
#include "FuzzSupport.h"

#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/TextForm.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace cryvault;

namespace {
constexpr TConvertType Forms[] = {TConvertType::hexa, TConvertType::base64, TConvertType::base64url,
                                  TConvertType::base32, TConvertType::raw};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    // Every byte pair as one UTF-16 unit, so stray and 8-bit characters come in.
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    std::u16string narrow(bytes.begin(), bytes.end());

    for (const TConvertType form : Forms) {
        // Bytes round-trip exactly.
        const std::u16string encoded = textform::encode(form, bytes);
        FUZZ_CHECK(encoded.size() == textform::encodedLength(form, bytes.size()));
        const ByteBuffer decoded = textform::decode(form, encoded);
        FUZZ_CHECK(decoded.toVector() == bytes);

        // Texts decode or are refused with their code; what they decode to
        // encodes and decodes back to the same bytes.
        for (const std::u16string* input : {&text, &narrow}) {
            try {
                const ByteBuffer got = textform::decode(form, *input);
                FUZZ_CHECK(textform::decode(form, textform::encode(form, got.bytes())).toVector() == got.toVector());
            } catch (const ECryptoPack& e) {
                FUZZ_CHECK(e.FCode == ErrorCode::NotBase64 || e.FCode == ErrorCode::NotBase32 || e.FCode == -16);
            }
        }

        // Conversions between forms keep the bytes.
        for (const TConvertType to : Forms) {
            if (form == TConvertType::raw || to == TConvertType::raw)
                continue;
            TConvert convert;
            const std::u16string converted = convert.ConvertForm(encoded, form, to);
            FUZZ_CHECK(textform::decode(to, converted).toVector() == bytes);
        }
    }
    return 0;
}
