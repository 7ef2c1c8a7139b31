/*
 * Locates, loads and starts the installed WebView2 runtime for this process.
 * find_installed_runtime gathers the environment override and the executable's folder and hands
 * them, with probes over the registry, the file system and version resources, to find_runtime.
 * load_runtime loads the chosen DLL once per path and resolves its creation entry point.
 * create_environment calls that entry point with an EnvironmentOptions object and pumps messages
 * until the completion handler marks a shared Pending record done. A WM_QUIT met while pumping
 * abandons the wait, and a late completion then writes only into the shared record.
 */
#include "runtime_loader.hpp"

#include <fmt/format.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "../portable/start_failure.hpp"
#include "tovrin/base/registry_value.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::webhost::runtime {
namespace {

using namespace webview2;

// Reads the channel's location from the 32-bit registry view under the chosen root. A missing key
// or value, another value type or undecodable text each give nullopt.
std::optional<std::string> registry_location(const Channel& channel, Root root) {
  auto key = win::open_key(root == Root::machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                           win::to_wide(client_state_key(channel)), KEY_READ | KEY_WOW64_32KEY);
  if (!key) return std::nullopt;
  // Only a plain text value: the runtime's installer writes no other type there.
  auto value = win::query_value(key->get(), win::to_wide(kLocationValue));
  if (!value || value->type != REG_SZ) return std::nullopt;
  auto text = base::registry_text(value->type, value->data);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Directories and paths whose attributes cannot be read both count as absent.
bool file_exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win::to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads the ProductVersion string of the DLL's version resource under the language and code page
// that the query path names. No resource, no entry or an empty entry gives nullopt.
std::optional<std::string> product_version(const std::string& dll) {
  const std::wstring path = win::to_wide(dll);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<char> info(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return std::nullopt;
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                      reinterpret_cast<void**>(&value), &length) ||
      !value || length == 0) {
    return std::nullopt;
  }
  // wcsnlen stops at the first null within the reported length, so a counted terminator does not
  // end up in the result.
  return win::from_wide(std::wstring_view(value, wcsnlen(value, length)));
}

// For C:\app\tool.exe this gives C:\app; a path with no separator gives an empty string.
std::string exe_dir() {
  const std::wstring path = win::own_executable_path();
  const auto slash = path.find_last_of(L"\\/");
  return win::from_wide(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
}

// The options the runtime reads while it creates the environment. An option never set answers
// null, as the runtime's own options object does (an empty text is a value, not "unset"). Every
// string handed out is a copy the runtime frees (CoTaskMemAlloc).
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, EnvironmentOptions> {
 public:
  // Only the target version starts set. Language and arguments stay unset, and single sign-on
  // stays off, until someone puts them.
  explicit EnvironmentOptions(std::wstring target) : target_(std::move(target)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = option(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = option(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy(target_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_ = option(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  using Option = std::optional<std::wstring>;
  friend class ComObject<ICoreWebView2EnvironmentOptions, EnvironmentOptions>;
  // The destructor is private with ComObject as a friend, so only that base can destroy the
  // object. It cannot live on the stack or be deleted by a caller.
  ~EnvironmentOptions() = default;
  // A null pointer unsets the option, while an empty text sets it to empty.
  static Option option(LPCWSTR value) { return value ? Option(value) : std::nullopt; }
  static HRESULT copy(const Option& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An unset option answers S_OK with a null string.
    if (!text) return S_OK;
    // The size counts the terminator: the text en takes (2 + 1) * 2 = 6 bytes, and the terminator
    // is copied with it.
    const std::size_t bytes = (text->size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text->c_str(), bytes);
    return S_OK;
  }

  Option arguments_;
  Option language_;
  Option target_;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

// Only inputs are gathered here; find_runtime makes the choice from them and the three probes.
std::expected<Runtime, Unusable> find_installed_runtime() {
  Inputs inputs;
  // Set but empty counts as unset.
  if (auto folder = win::environment_variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
      folder && !folder->empty()) {
    inputs.override_folder = win::from_wide(*folder);
  }
  inputs.exe_dir = exe_dir();
  const Probe probe{registry_location, file_exists, product_version};
  return find_runtime(inputs, probe);
}

std::expected<CreateEnvironmentFn, std::string> load_runtime(const Runtime& runtime) {
  // Loaded once per path and never freed: the runtime's objects live as long as the process.
  static std::mutex mu;
  static std::map<std::string, HMODULE> loaded;
  std::lock_guard lock(mu);
  HMODULE module = nullptr;
  if (auto it = loaded.find(runtime.dll); it != loaded.end()) {
    module = it->second;
  } else {
    // What it loads itself comes from its own folder, then System32: never the program's folder
    // (the default directories would put that before System32).
    module = LoadLibraryExW(win::to_wide(runtime.dll).c_str(), nullptr,
                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
      return std::unexpected(
          fmt::format("cannot load {}: {}", runtime.dll, win::system_error_text(GetLastError())));
    }
    loaded.emplace(runtime.dll, module);
  }
  auto* entry = GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal");
  if (!entry) {
    return std::unexpected(fmt::format("{} has no entry point to create a web view", runtime.dll));
  }
  // The cast goes through void* to turn GetProcAddress's generic function pointer into the entry
  // point's type.
  return reinterpret_cast<CreateEnvironmentFn>(reinterpret_cast<void*>(entry));
}

// Marking the record abandoned tells a completion handler that runs later that no one will take
// its result.
bool wait_for(Pending& pending) {
  if (pump_until(pending.done)) return true;
  pending.abandoned = true;
  return false;
}

bool pump_until(const bool& done) {
  MSG msg;
  while (!done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // On WM_QUIT the message is posted again with its exit code, so the thread's outer loop still
    // ends.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (got < 0) return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

std::expected<Com<ICoreWebView2Environment>, CreationError> create_environment(
    const Runtime& runtime, CreateEnvironmentFn create, const std::wstring& user_data_folder) {
  // Shared with the handler, so a completion after the caller has returned still has somewhere to
  // write.
  auto pending = std::make_shared<PendingValue<Com<ICoreWebView2Environment>>>();
  auto handler = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [pending](HRESULT error, ICoreWebView2Environment* created) -> HRESULT {
        pending->result = error;
        // What the runtime hands over is asked for the interface by its id, as its own loader
        // does, rather than trusted to be it.
        if (SUCCEEDED(error) && created && !pending->abandoned) {
          void* raw = nullptr;
          if (SUCCEEDED(created->QueryInterface(iid_of<ICoreWebView2Environment>, &raw))) {
            pending->value =
                Com<ICoreWebView2Environment>(static_cast<ICoreWebView2Environment*>(raw));
          }
        }
        pending->done = true;
        return S_OK;
      });
  Com<ICoreWebView2EnvironmentOptions> options(
      new EnvironmentOptions(win::to_wide(kMinimumVersion.text())));
  const HRESULT started =
      create(TRUE, runtime.runtime_type, user_data_folder.c_str(), options.get(), handler.get());
  // A failure here returns at once without waiting on the pending record; may_retry comes from
  // worth_retrying on the code.
  if (FAILED(started)) {
    return std::unexpected(CreationError{
        .code = started,
        .text =
            fmt::format("the web view runtime refused to start ({})", win::hresult_text(started)),
        .may_retry = detail::worth_retrying(static_cast<std::uint32_t>(started))});
  }
  if (!wait_for(*pending))
    return std::unexpected(CreationError{.code = E_ABORT, .cancelled = true});
  if (FAILED(pending->result) || !pending->value) {
    // A success code with no environment, for example after a failed QueryInterface, is reported
    // as E_NOINTERFACE.
    const HRESULT code = FAILED(pending->result) ? pending->result : E_NOINTERFACE;
    return std::unexpected(CreationError{
        .code = code,
        .text = fmt::format("the web view runtime failed to start ({})", win::hresult_text(code)),
        .may_retry = detail::worth_retrying(static_cast<std::uint32_t>(code))});
  }
  return std::move(pending->value);
}

}  // namespace tovrin::webhost::runtime
