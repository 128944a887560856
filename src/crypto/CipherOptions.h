#pragma once

namespace cryvault {

// Where a block or stream cipher's IV comes from: drawn anew for every
// encryption and carried in front of the cipher text, or given by the caller.
enum class TIVMode { rand, userdefined };

enum class TPaddingMode { PKCS7, nopadding };

} // namespace cryvault
