/*
 * Makes a signing key pair with libsodium, keeps it as hexadecimal text in the game directory and
 * reads it back. Saving passes both halves through ToHex; loading takes the first line of the
 * secret file through FromHex. The public half is then taken from the secret one, so loading never
 * opens the public file.
 */
#include "league/keys.h"

#include <sodium.h>

#include "league/packet.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"
#include "pc/spool_file.h"

namespace league {
namespace {

// Without a newline, find gives npos and substr takes the whole text. Trailing carriage returns
// and spaces go too, since FromHex counts every character.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

KeyPair MakeKeyPair() {
  StartSodium();
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  KeyPair keys{std::string(reinterpret_cast<char*>(publicKey), sizeof publicKey),
               std::string(reinterpret_cast<char*>(secretKey), sizeof secretKey)};
  // Wipes the stack copy only; the returned pair still holds the secret key.
  sodium_memzero(secretKey, sizeof secretKey);
  return keys;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0xA7 would be negative and its shift would index before
    // kDigits. Unsigned, it gives 10 and 7, "a7".
    const auto byte = static_cast<uint8_t>(ch);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex, size_t bytes) {
  // The exact length also keeps hex[k + 1] in range below.
  if (hex.size() != 2 * bytes) return std::nullopt;
  std::string out;
  const auto value = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  for (size_t k = 0; k < hex.size(); k += 2) {
    const int high = value(hex[k]);
    const int low = value(hex[k + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "7f" gives 7 * 16 + 15 = 127.
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

int SaveKeyPair(door::Door& door, const KeyPair& keys) {
  const int secret =
      pc::WriteFileWhole(door.machine.HostPath(kSecretKeyFile), ToHex(keys.secretKey) + "\n", true);
  // A failed secret write leaves the public file untouched.
  if (secret != 0) return secret;
  return pc::WriteFileWhole(door.machine.HostPath(kPublicKeyFile), ToHex(keys.publicKey) + "\n");
}

std::optional<KeyPair> LoadKeyPair(door::Door& door, std::string* fault) {
  const std::string secretPath = door.machine.HostPath(kSecretKeyFile);
  int error = 0;
  bool tooLarge = false;
  const std::optional<std::string> secretText =
      pc::ReadBoundedFile(secretPath, 1024, &error, &tooLarge);
  if (!secretText) {
    *fault = std::string(kSecretKeyFile) + ": " +
             (tooLarge ? std::string("not a key") : pc::FileErrorReason(error)) +
             " (bulvsys league keys makes the pair)";
    return std::nullopt;
  }
  // Checked before decoding, so a key others may read is never returned.
  if (!pc::OnlyOwnerMayRead(secretPath)) {
    *fault = std::string(kSecretKeyFile) +
             ": others may read it, so it is refused (chmod 600, then make a new pair: bulvsys "
             "league keys new)";
    return std::nullopt;
  }
  const std::optional<std::string> secret = FromHex(FirstLine(*secretText), kSecretKeyBytes);
  if (!secret) {
    *fault = std::string(kSecretKeyFile) + ": not a key";
    return std::nullopt;
  }
  StartSodium();
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_ed25519_sk_to_pk(publicKey, reinterpret_cast<const unsigned char*>(secret->data()));
  return KeyPair{std::string(reinterpret_cast<char*>(publicKey), sizeof publicKey), *secret};
}

std::string Fingerprint(std::string_view publicKey) { return ToHex(publicKey).substr(0, 16); }

}  // namespace league
