#pragma once
// The RC2 block cipher of RFC 2268 in electronic-codebook mode, from
// OpenSSL's libcrypto. OpenSSL 3 keeps RC2 in its "legacy" provider, which
// is loaded into a library context of our own so that the rest of the
// process keeps OpenSSL's defaults.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Rc2KeySchedule {
 public:
  static constexpr size_t kBlockBytes = 8;
  static constexpr size_t kMaxKeyBytes = 128;

  Rc2KeySchedule();
  ~Rc2KeySchedule();
  Rc2KeySchedule(const Rc2KeySchedule&) = delete;
  Rc2KeySchedule& operator=(const Rc2KeySchedule&) = delete;

  // RFC 2268 key expansion of 1 to kMaxKeyBytes key bytes with an
  // effective key length of 1 to 1024 bits. False, with Error() saying
  // why, when the key is out of range or the cipher is unavailable.
  bool SetKey(const uint8_t* key, size_t length, int effectiveBits);
  // Whole blocks: length must be a multiple of kBlockBytes. in and out may
  // be the same buffer.
  bool Encrypt(const uint8_t* in, uint8_t* out, size_t length);
  bool Decrypt(const uint8_t* in, uint8_t* out, size_t length);

  const std::string& Error() const { return m_error; }

  // Whether RC2 can be had at all (the legacy provider loads), with the
  // reason when not.
  static bool Available(std::string* why = nullptr);

 private:
  struct Contexts;
  bool Run(bool encrypt, const uint8_t* in, uint8_t* out, size_t length);

  std::unique_ptr<Contexts> m_ctx;
  bool m_bKeyed = false;
  std::string m_error;
};

// SHA-256 from the same libcrypto, loaded on first use as RC2 is.
constexpr size_t kSha256Bytes = 32;
bool Sha256Digest(const uint8_t* data, size_t length, uint8_t (&digest)[kSha256Bytes], std::string* error = nullptr);
