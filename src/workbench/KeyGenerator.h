#pragma once

#include <QString>

// Keys made by the panels' Generate buttons: capital letters A to Z, one key
// byte each, drawn uniformly from the operating system's cryptographic
// random source (a general pseudo-random generator would make guessable keys).
namespace KeyGenerator {

// Raises ECryptoPack(ErrorCode::RandomFailed) when the random source fails.
QString generateKey(int length);

// The number of key characters each panel's key-length position asks for;
// positions not listed (-1 included) ask for the longest key.
int aesKeyCharacters(int keyLengthPosition); // the AES and AES GCM panels
int speckKeyCharacters(int keyLengthPosition);
int salsaKeyCharacters(int keyLengthPosition);

} // namespace KeyGenerator
