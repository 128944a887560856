#!/bin/sh
# Makes the package fixtures the package tests open. Run once from this
# folder; the packages are then kept as they are (their nonces, salts and
# keys are random, so a new run gives other bytes that open the same way).
#
#   sh make-fixtures.sh CLI [FORMAT1_CLI]
#
# CLI is a cryvault-cli of this version. FORMAT1_CLI, when given, is one
# built before protected packages carried a manifest (commit 8a27ac8 or
# older); it makes passphrase-format1.zip and open.zip (the open form did
# not change, so the fixture shows that an older open package still opens). recipient-key.txt is the test
# key pair of recipient-format2.zip (made by "CLI rsa keygen --bits 2048";
# it protects nothing else).
set -eu
cli=$1
passphrase="fixture passphrase"
[ -f recipient-key.txt ] || "$cli" rsa keygen --bits 2048 > recipient-key.txt
value() { sed -n "s/^$1: //p" recipient-key.txt; }

rm -f passphrase-format2.zip recipient-format2.zip
"$cli" package make --info info.txt --files data.bin.enc --out passphrase-format2.zip --passphrase "$passphrase"
"$cli" package make --info info.txt --files data.bin.enc --out recipient-format2.zip \
    --recipient-modulus "$(value modulus)" --recipient-public "$(value public)"
if [ $# -ge 2 ]; then
    rm -f passphrase-format1.zip open.zip
    "$2" package make --info info.txt --files data.bin.enc --out open.zip
    "$2" package make --info info.txt --files data.bin.enc --out passphrase-format1.zip --passphrase "$passphrase"
fi
