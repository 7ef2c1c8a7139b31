#pragma once

// Owned Windows handles: each closed at the end of its scope, moved but never copied.
#include <windows.h>

#include <utility>

namespace tovrin::win {

template <class Traits>
class UniqueResource {
 public:
  using Raw = typename Traits::Raw;

  UniqueResource() = default;
  // A failed call's sentinel (INVALID_HANDLE_VALUE for kernel handles) is kept as no handle.
  explicit UniqueResource(Raw raw) : raw_(Traits::is_valid(raw) ? raw : Raw{}) {}
  ~UniqueResource() { reset(); }
  UniqueResource(UniqueResource&& o) noexcept : raw_(o.release()) {}
  UniqueResource& operator=(UniqueResource&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Raw get() const { return raw_; }
  bool valid() const { return raw_ != Raw{}; }
  explicit operator bool() const { return valid(); }
  Raw release() { return std::exchange(raw_, Raw{}); }
  void reset(Raw raw = Raw{}) {
    if (valid()) Traits::close(raw_);
    raw_ = Traits::is_valid(raw) ? raw : Raw{};
  }
  // For the calls that hand a handle out through a pointer: the old one is closed first.
  Raw* out() {
    reset();
    return &raw_;
  }

 private:
  Raw raw_{};
};

struct KernelHandleTraits {
  using Raw = HANDLE;
  static bool is_valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { CloseHandle(h); }
};
struct RegistryKeyTraits {
  using Raw = HKEY;
  static bool is_valid(HKEY k) { return k != nullptr; }
  static void close(HKEY k) { RegCloseKey(k); }
};
struct ServiceHandleTraits {
  using Raw = SC_HANDLE;
  static bool is_valid(SC_HANDLE h) { return h != nullptr; }
  static void close(SC_HANDLE h) { CloseServiceHandle(h); }
};

// Processes, threads, files, pipes, events and job objects.
using UniqueHandle = UniqueResource<KernelHandleTraits>;
// An opened registry key (never one of the predefined roots, which are not closed).
using UniqueKey = UniqueResource<RegistryKeyTraits>;
// The service manager and the services opened through it.
using UniqueServiceHandle = UniqueResource<ServiceHandleTraits>;

}  // namespace tovrin::win
