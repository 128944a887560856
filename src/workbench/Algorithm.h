#pragma once

#include <QString>

#include <array>
#include <optional>

// The algorithms of the Encrypt tab, in the order of its sub-tabs. Their
// names are the sub-tabs' captions and name the algorithm wherever it is
// stored or exchanged (history records, encryption information texts).
enum class Algorithm { AES, AESGCM, SPECK, Salsa, RSA, SHA3 };

constexpr std::array<Algorithm, 6> AllAlgorithms{
    Algorithm::AES, Algorithm::AESGCM, Algorithm::SPECK, Algorithm::Salsa, Algorithm::RSA, Algorithm::SHA3,
};

QString algorithmName(Algorithm algorithm);
std::optional<Algorithm> algorithmNamed(const QString& name);

// Whether "Encrypt all Files in above List" applies: the file ciphers only.
constexpr bool supportsBatchEncryption(Algorithm algorithm)
{
    return algorithm != Algorithm::RSA && algorithm != Algorithm::SHA3;
}
