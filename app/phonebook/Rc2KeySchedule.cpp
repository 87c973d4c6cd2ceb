#include "app/phonebook/Rc2KeySchedule.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <algorithm>
#include <mutex>

#include "platform/core/DynamicLibrary.h"

namespace {

// libcrypto is loaded when a protected data file first needs it: linked to
// the program, its relocation would hold up every start.
struct Crypto {
  platform::DynamicLibrary library;
#define KALUMO_CRYPTO_CALLS(X)                                                                                  \
  X(ERR_get_error) X(ERR_clear_error) X(ERR_error_string_n) X(OSSL_LIB_CTX_new) X(OSSL_LIB_CTX_free)           \
  X(OSSL_PROVIDER_load) X(OSSL_PROVIDER_unload) X(EVP_CIPHER_fetch) X(EVP_CIPHER_free) X(EVP_CIPHER_CTX_new)    \
  X(EVP_CIPHER_CTX_free) X(EVP_CipherInit_ex2) X(EVP_CIPHER_CTX_set_key_length) X(EVP_CIPHER_CTX_set_params)    \
  X(EVP_CIPHER_CTX_set_padding) X(EVP_CipherUpdate) X(OSSL_PARAM_construct_size_t) X(OSSL_PARAM_construct_end)     \
  X(EVP_Q_digest)
#define KALUMO_CRYPTO_POINTER(name) decltype(&::name) name = nullptr;
  KALUMO_CRYPTO_CALLS(KALUMO_CRYPTO_POINTER)
#undef KALUMO_CRYPTO_POINTER
  bool ready = false;

  Crypto() {
    if (!library.OpenSystemLibrary(KALUMO_LIBCRYPTO_SONAME)) return;
    bool all = true;
#define KALUMO_CRYPTO_BIND(name)                                                    \
  name = reinterpret_cast<decltype(&::name)>(library.Symbol(#name)); \
  all = all && name != nullptr;
    KALUMO_CRYPTO_CALLS(KALUMO_CRYPTO_BIND)
#undef KALUMO_CRYPTO_BIND
    ready = all;
  }
#undef KALUMO_CRYPTO_CALLS
};

Crypto& Lib() {
  static Crypto crypto;
  return crypto;
}

std::string OpenSslReason() {
  Crypto& c = Lib();
  if (!c.ready) return "no reason given";
  unsigned long code = c.ERR_get_error();
  c.ERR_clear_error();
  if (!code) return "no reason given";
  char text[256];
  c.ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The process's one RC2 cipher, fetched from a private library context
// that holds only the legacy provider.
struct Rc2Library {
  OSSL_LIB_CTX* libctx = nullptr;
  OSSL_PROVIDER* legacy = nullptr;
  EVP_CIPHER* cipher = nullptr;
  std::string error;

  Rc2Library() {
    Crypto& c = Lib();
    if (!c.ready) {
      error = "RC2 is unavailable: " KALUMO_LIBCRYPTO_SONAME " could not be loaded (" +
              (c.library.Error().empty() ? std::string("a function is missing") : c.library.Error()) + ")";
      return;
    }
    libctx = c.OSSL_LIB_CTX_new();
    if (!libctx) {
      error = "RC2 is unavailable: no OpenSSL library context (" + OpenSslReason() + ")";
      return;
    }
    legacy = c.OSSL_PROVIDER_load(libctx, "legacy");
    if (!legacy) {
      error = "RC2 is unavailable: OpenSSL's legacy provider could not be loaded (" + OpenSslReason() + ")";
      return;
    }
    cipher = c.EVP_CIPHER_fetch(libctx, "RC2-ECB", nullptr);
    if (!cipher) error = "RC2 is unavailable: the legacy provider has no RC2-ECB (" + OpenSslReason() + ")";
  }
  ~Rc2Library() {
    Crypto& c = Lib();
    if (!c.ready) return;
    c.EVP_CIPHER_free(cipher);
    if (legacy) c.OSSL_PROVIDER_unload(legacy);
    c.OSSL_LIB_CTX_free(libctx);
  }
};

Rc2Library& Library() {
  // The library outlives the cipher that comes from it.
  Lib();
  static Rc2Library library;
  return library;
}

// Key length and effective bits must reach the cipher before the key: the
// provider expands the key when it is given.
bool Key(EVP_CIPHER_CTX* ctx, EVP_CIPHER* cipher, const uint8_t* key, size_t length, int bits, int encrypt) {
  Crypto& c = Lib();
  if (c.EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, encrypt, nullptr) != 1) return false;
  if (c.EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(length)) != 1) return false;
  size_t effective = static_cast<size_t>(bits);
  OSSL_PARAM params[] = {c.OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &effective),
                         c.OSSL_PARAM_construct_end()};
  if (c.EVP_CIPHER_CTX_set_params(ctx, params) != 1) return false;
  if (c.EVP_CipherInit_ex2(ctx, nullptr, key, nullptr, encrypt, nullptr) != 1) return false;
  return c.EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
}

}  // namespace

struct Rc2KeySchedule::Contexts {
  EVP_CIPHER_CTX* encrypt = Lib().ready ? Lib().EVP_CIPHER_CTX_new() : nullptr;
  EVP_CIPHER_CTX* decrypt = Lib().ready ? Lib().EVP_CIPHER_CTX_new() : nullptr;
  ~Contexts() {
    if (!Lib().ready) return;
    Lib().EVP_CIPHER_CTX_free(encrypt);
    Lib().EVP_CIPHER_CTX_free(decrypt);
  }
};

Rc2KeySchedule::Rc2KeySchedule() : m_ctx(std::make_unique<Contexts>()) {}
Rc2KeySchedule::~Rc2KeySchedule() = default;

bool Rc2KeySchedule::Available(std::string* why) {
  const Rc2Library& library = Library();
  if (why) *why = library.error;
  return library.cipher != nullptr;
}

bool Rc2KeySchedule::SetKey(const uint8_t* key, size_t length, int effectiveBits) {
  m_bKeyed = false;
  if (!key || length < 1 || length > kMaxKeyBytes || effectiveBits < 1 || effectiveBits > 1024) {
    m_error = "RC2 key out of range";
    return false;
  }
  Rc2Library& library = Library();
  if (!library.cipher) {
    m_error = library.error;
    return false;
  }
  if (!m_ctx->encrypt || !m_ctx->decrypt ||
      !Key(m_ctx->encrypt, library.cipher, key, length, effectiveBits, 1) ||
      !Key(m_ctx->decrypt, library.cipher, key, length, effectiveBits, 0)) {
    m_error = "RC2 key expansion failed (" + OpenSslReason() + ")";
    return false;
  }
  m_bKeyed = true;
  m_error.clear();
  return true;
}

bool Rc2KeySchedule::Run(bool encrypt, const uint8_t* in, uint8_t* out, size_t length) {
  if (!m_bKeyed || length % kBlockBytes != 0) {
    m_error = m_bKeyed ? "RC2 input is not whole blocks" : "RC2 key not set";
    return false;
  }
  EVP_CIPHER_CTX* ctx = encrypt ? m_ctx->encrypt : m_ctx->decrypt;
  // The update length is an int: large inputs go in slices.
  constexpr size_t kSlice = size_t{1} << 24;
  for (size_t done = 0; done < length;) {
    size_t n = std::min(kSlice, length - done);
    int produced = 0;
    if (Lib().EVP_CipherUpdate(ctx, out + done, &produced, in + done, static_cast<int>(n)) != 1 ||
        static_cast<size_t>(produced) != n) {
      m_error = "RC2 failed (" + OpenSslReason() + ")";
      return false;
    }
    done += n;
  }
  return true;
}

bool Rc2KeySchedule::Encrypt(const uint8_t* in, uint8_t* out, size_t length) { return Run(true, in, out, length); }
bool Rc2KeySchedule::Decrypt(const uint8_t* in, uint8_t* out, size_t length) { return Run(false, in, out, length); }

bool Sha256Digest(const uint8_t* data, size_t length, uint8_t (&digest)[kSha256Bytes], std::string* error) {
  Crypto& c = Lib();
  if (!c.ready) {
    if (error) *error = "SHA-256 is unavailable: " KALUMO_LIBCRYPTO_SONAME " could not be loaded";
    return false;
  }
  size_t produced = 0;
  // The default library context: SHA-256 is in OpenSSL's default provider.
  if (c.EVP_Q_digest(nullptr, "SHA256", nullptr, data, length, digest, &produced) != 1 || produced != kSha256Bytes) {
    if (error) *error = "SHA-256 failed (" + OpenSslReason() + ")";
    return false;
  }
  return true;
}
