/*
 * Maps each Algorithm to its caption and back; algorithmNamed searches AllAlgorithms for an exact,
 * case-sensitive match.
 */
#include "Algorithm.h"

QString algorithmName(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AES: return QStringLiteral("AES");
    case Algorithm::AESGCM: return QStringLiteral("AES GCM");
    case Algorithm::SPECK: return QStringLiteral("SPECK");
    case Algorithm::Salsa: return QStringLiteral("Salsa");
    case Algorithm::RSA: return QStringLiteral("RSA");
    case Algorithm::SHA3: return QStringLiteral("SHA3");
    }
    // Reached only for a value outside the enum; gives an empty name.
    return {};
}

std::optional<Algorithm> algorithmNamed(const QString& name)
{
    for (Algorithm algorithm : AllAlgorithms)
        if (algorithmName(algorithm) == name)
            return algorithm;
    return std::nullopt;
}
