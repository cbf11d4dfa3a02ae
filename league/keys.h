#pragma once
// A board's signing key pair (Ed25519, libsodium): BULVLEAG.SEC, the secret key, readable by the
// board's account alone (0600), and BULVLEAG.PUB, the public key the coordinator puts in the
// member list. Both are one line of hexadecimal digits, so a sysop can mail or paste the public
// one. A secret key file that its group or others may read is refused: the key is no longer
// this board's alone.

#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"

namespace league {

inline constexpr char kSecretKeyFile[] = "BULVLEAG.SEC";
inline constexpr char kPublicKeyFile[] = "BULVLEAG.PUB";

struct KeyPair {
  std::string publicKey;  // 32 bytes
  std::string secretKey;  // 64 bytes
};

KeyPair MakeKeyPair();

std::string ToHex(std::string_view bytes);
// Nothing unless `hex` is exactly 2 × `bytes` hexadecimal digits.
std::optional<std::string> FromHex(std::string_view hex, size_t bytes);

// Writes both files into the game directory (the secret one 0600 before a byte is in it). 0 or
// the reason.
int SaveKeyPair(door::Door& door, const KeyPair& keys);

// The board's key pair from the game directory; nothing with the reason in `*fault` (missing, not
// private, damaged, the halves not of one pair).
std::optional<KeyPair> LoadKeyPair(door::Door& door, std::string* fault);

// The public key's short form for a sysop to compare by telephone: its first 16 hex digits.
std::string Fingerprint(std::string_view publicKey);

}  // namespace league
