#pragma once

// Small COM helpers for the web view: an owning interface pointer and handler objects that call a
// C++ function.

#include <atomic>
#include <functional>
#include <utility>

#include "webview2_abi.hpp"

namespace tovrin::webhost::webview2 {

// Owns one reference.
template <class T>
class Com {
 public:
  Com() = default;
  explicit Com(T* adopted) : p_(adopted) {}
  Com(const Com& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Com& operator=(Com other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Com() { reset(); }

  void reset() {
    if (auto* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters: releases what was held.
  T** put() {
    reset();
    return &p_;
  }

  // This object as interface U, when it has it.
  template <class U>
  Com<U> query() const {
    Com<U> out;
    if (p_) {
      void* raw = nullptr;
      if (SUCCEEDED(p_->QueryInterface(iid_of<U>, &raw))) out = Com<U>(static_cast<U*>(raw));
    }
    return out;
  }

 private:
  T* p_ = nullptr;
};

// The IUnknown part of an object of ours that implements interface I: answers QueryInterface for
// IUnknown and I's own id only, and deletes the object (a Derived) with its last reference.
template <class I, class Derived>
class ComObject : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_of<I>)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// A handler interface I whose Invoke calls a function and answers what it returns.
template <class I, class... A>
class Callback final : public ComObject<I, Callback<I, A...>> {
 public:
  explicit Callback(std::function<HRESULT(A...)> fn) : fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return fn_ ? fn_(args...) : S_OK; }

 private:
  friend class ComObject<I, Callback>;
  ~Callback() = default;
  std::function<HRESULT(A...)> fn_;
};

namespace callback_detail {
template <class M>
struct InvokeOf;
template <class C, class... A>
struct InvokeOf<HRESULT (C::*)(A...)> {
  template <class I>
  using Type = Callback<I, A...>;
};
}  // namespace callback_detail

// A new handler object for interface I, held by the returned pointer.
template <class I, class F>
Com<I> callback(F&& fn) {
  using Impl = typename callback_detail::InvokeOf<decltype(&I::Invoke)>::template Type<I>;
  return Com<I>(new Impl(std::forward<F>(fn)));
}

}  // namespace tovrin::webhost::webview2
