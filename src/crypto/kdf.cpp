#include "crypto/kdf.hpp"

#include <algorithm>
#include <thread>

#include <argon2.h>

namespace vault::crypto {

namespace {

bool is_cost_error(int code) {
  switch (code) {
    case ARGON2_MEMORY_TOO_LITTLE:
    case ARGON2_MEMORY_TOO_MUCH:
    case ARGON2_TIME_TOO_SMALL:
    case ARGON2_TIME_TOO_LARGE:
    case ARGON2_LANES_TOO_FEW:
    case ARGON2_LANES_TOO_MANY:
    case ARGON2_OUTPUT_TOO_SHORT:
    case ARGON2_OUTPUT_TOO_LONG:
    case ARGON2_SALT_TOO_SHORT:
    case ARGON2_SALT_TOO_LONG:
    case ARGON2_PWD_TOO_LONG:
    case ARGON2_SECRET_TOO_LONG:
    case ARGON2_AD_TOO_LONG:
      return true;
    default:
      return false;
  }
}

// libargon2 takes non-const pointers for inputs it only reads (unless told to clear them,
// which we never ask for).
std::uint8_t* input_pointer(std::span<const std::uint8_t> bytes) {
  return bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data());
}

}  // namespace

std::uint32_t default_kdf_threads(std::uint32_t lanes) noexcept {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::uint32_t>(1, std::min<std::uint32_t>(lanes, cores));
}

bool argon2id_hash(const Argon2idInput& input, std::span<std::uint8_t> out, KdfFailure& failure) {
  argon2_context context{};
  context.out = out.data();
  context.outlen = static_cast<std::uint32_t>(out.size());
  context.pwd = input_pointer(input.password);
  context.pwdlen = static_cast<std::uint32_t>(input.password.size());
  context.salt = input_pointer(input.salt);
  context.saltlen = static_cast<std::uint32_t>(input.salt.size());
  context.secret = input_pointer(input.secret);
  context.secretlen = static_cast<std::uint32_t>(input.secret.size());
  context.ad = input_pointer(input.associated_data);
  context.adlen = static_cast<std::uint32_t>(input.associated_data.size());
  context.t_cost = input.costs.passes;
  context.m_cost = input.costs.memory_kib;
  context.lanes = input.costs.lanes;
  // The library refuses more threads than lanes and zero threads; clamp so that a cost
  // error is reported as such rather than as a thread count error.
  const std::uint32_t wanted = input.threads == 0 ? default_kdf_threads(input.costs.lanes) : input.threads;
  context.threads = std::max<std::uint32_t>(1, std::min(wanted, std::max<std::uint32_t>(1, input.costs.lanes)));
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = nullptr;  // the library zeroes its own memory before freeing it
  context.free_cbk = nullptr;
  context.flags = ARGON2_DEFAULT_FLAGS;

  const int code = argon2_ctx(&context, Argon2_id);
  if (code == ARGON2_OK) return true;
  secure_wipe(out.data(), out.size());
  failure.kind = is_cost_error(code) ? KdfFailureKind::BadParams : KdfFailureKind::Computation;
  failure.description = argon2_error_message(code);
  return false;
}

}  // namespace vault::crypto
