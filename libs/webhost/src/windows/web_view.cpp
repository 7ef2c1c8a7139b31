// The web view in a window: its creation and settings, and its event handlers, which serve the
// page's files, pass the page's messages on and keep the page at its own origin.
#include <fmt/format.h>
#include <shlwapi.h>

#include <optional>
#include <type_traits>

#include <tovrin/webhost/assets.hpp>
#include <tovrin/webhost/permissions.hpp>

#include "../portable/browser_keys.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/win/text.hpp"
#include "web_view_window.hpp"

namespace tovrin::webhost {

using namespace webview2;
using namespace detail;
using runtime::CreationError;

namespace {

std::string take(LPWSTR text) {
  if (!text) return {};
  std::string out = win::from_wide(text);
  CoTaskMemFree(text);
  return out;
}

auto failure(HRESULT hr, std::string text, bool creation = false) {
  return std::unexpected(
      CreationError{.code = hr,
                    .text = std::move(text),
                    .may_retry = creation && worth_retrying(static_cast<std::uint32_t>(hr))});
}

std::expected<void, CreationError> check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return {};
  return failure(hr, fmt::format("the web view refused {} ({})", what, win::hresult_text(hr)));
}

}  // namespace

// Each handler stays registered for the life of the web view, and the view dies with its
// window: no registration is ever removed, so no token is kept.
template <class Source, class Handler, class Args>
WebViewWindow::CreationResult WebViewWindow::subscribe(
    HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventToken*),
    void (WebViewWindow::*on)(Args*), const char* what) {
  Source* source = nullptr;
  if constexpr (std::is_same_v<Source, ICoreWebView2Controller>) {
    source = controller_.get();
  } else {
    source = view_.get();
  }
  // The sender is the view or the controller, which the window holds already.
  auto handler = callback<Handler>([this, on](auto*, Args* args) -> HRESULT {
    (this->*on)(args);
    return S_OK;
  });
  EventToken token{};
  return check((source->*add)(handler.get(), &token), what);
}

std::expected<void, runtime::CreationError> WebViewWindow::attach_web_view() {
  using runtime::CreationError;
  const auto cancelled = [] {
    return std::unexpected(CreationError{.code = E_ABORT, .cancelled = true});
  };
  auto creation = std::make_shared<runtime::PendingValue<Com<ICoreWebView2Controller>>>();
  const HRESULT started = impl_.environment->CreateCoreWebView2Controller(
      hwnd_, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                 [creation](HRESULT error, ICoreWebView2Controller* created) -> HRESULT {
                   creation->result = error;
                   if (SUCCEEDED(error) && created) {
                     created->AddRef();
                     Com<ICoreWebView2Controller> controller(created);
                     // Nobody waits for it any more: it must not live on in a window that has gone.
                     if (creation->abandoned) {
                       controller->Close();
                     } else {
                       creation->value = std::move(controller);
                     }
                   }
                   creation->done = true;
                   return S_OK;
                 })
                 .get());
  if (FAILED(started)) {
    return failure(
        started, fmt::format("the web view could not be created ({})", win::hresult_text(started)),
        true);
  }
  if (!runtime::wait_for(*creation)) return cancelled();
  // The window was closed meanwhile: the runtime answers E_ABORT.
  if (creation->result == E_ABORT || !hwnd_) {
    if (creation->value) creation->value->Close();
    return cancelled();
  }
  if (FAILED(creation->result) || !creation->value) {
    const HRESULT code = FAILED(creation->result) ? creation->result : E_POINTER;
    return failure(
        code, fmt::format("the web view could not be created ({})", win::hresult_text(code)), true);
  }
  controller_ = std::move(creation->value);

  TOVRIN_TRY_VOID(check(controller_->get_CoreWebView2(view_.put()), "its page"));
  if (!view_) return failure(E_POINTER, "the web view has no page");

  // The bridge must be in place before the page loads, and adding it completes later: it is asked
  // for first and waited for just before the page is loaded.
  auto bridge = std::make_shared<runtime::Pending>();
  TOVRIN_TRY_VOID(
      check(view_->AddScriptToExecuteOnDocumentCreated(
                impl_.bridge.c_str(),
                callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                    [bridge](HRESULT error, LPCWSTR) -> HRESULT {
                      bridge->result = error;
                      bridge->done = true;
                      return S_OK;
                    })
                    .get()),
            "the bridge script"));

  Com<ICoreWebView2Settings> settings;
  TOVRIN_TRY_VOID(check(view_->get_Settings(settings.put()), "its settings"));
  settings->put_IsZoomControlEnabled(config_.zoom_hotkeys ? TRUE : FALSE);
  // The web view's own context menu stays: the page cancels it everywhere but in text fields,
  // where it offers cut, copy and paste.
  if (kReleaseBuild) {
    settings->put_AreDevToolsEnabled(FALSE);
    // Older runtimes lack the switch; the key handler below stops the same keys.
    if (auto accelerator_keys = settings.query<ICoreWebView2Settings3>()) {
      accelerator_keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
  }
  apply_theme();

  const std::wstring filter = win::to_wide(kOrigin) + L"/*";
  TOVRIN_TRY_VOID(check(view_->AddWebResourceRequestedFilter(filter.c_str(), kResourceContextAll),
                        "the page's files"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2::add_WebResourceRequested, &WebViewWindow::on_resource,
                            "the page's files"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2::add_WebMessageReceived, &WebViewWindow::on_message,
                            "the page's messages"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2::add_NavigationStarting, &WebViewWindow::on_navigation,
                            "navigation"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2::add_FrameNavigationStarting,
                            &WebViewWindow::on_navigation, "navigation"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2::add_NewWindowRequested, &WebViewWindow::on_new_window,
                            "new windows"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2::add_PermissionRequested, &WebViewWindow::on_permission,
                            "permission requests"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2::add_ProcessFailed, &WebViewWindow::on_process_failed,
                            "process failures"));
  TOVRIN_TRY_VOID(subscribe(&ICoreWebView2Controller::add_AcceleratorKeyPressed,
                            &WebViewWindow::on_key, "key handling"));

  if (!runtime::wait_for(*bridge) || !hwnd_) return cancelled();
  if (FAILED(bridge->result)) {
    return failure(bridge->result,
                   fmt::format("the web view did not take the page's bridge script ({})",
                               win::hresult_text(bridge->result)));
  }

  update_bounds();
  // Told either way: a new web view starts visible, and a window minimized or hidden before it
  // came would have it draw for nothing and its page think itself seen.
  const bool shown = IsWindowVisible(hwnd_) && !IsIconic(hwnd_);
  view_visible_ = !shown;
  set_view_visible(shown);
  // The keyboard goes to the page when the window already has it.
  if (GetForegroundWindow() == hwnd_ && !IsIconic(hwnd_)) {
    controller_->MoveFocus(kMoveFocusProgrammatic);
  }
  std::string url = config_.url;
  while (url.starts_with('/')) url.erase(0, 1);
  const std::wstring address = win::to_wide(fmt::format("{}/{}", kOrigin, url));
  TOVRIN_TRY_VOID(check(view_->Navigate(address.c_str()), "to load the page"));
  return {};
}

void WebViewWindow::release_web_view() {
  if (controller_) controller_->Close();
  view_.reset();
  controller_.reset();
  view_visible_ = false;
}

void WebViewWindow::flush() {
  if (pending_.empty() || !view_) return;
  const std::wstring batch = win::to_wide(detail::delivery_batch_json(pending_));
  pending_.clear();
  view_->PostWebMessageAsJson(batch.c_str());
}

void WebViewWindow::on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
  Com<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  LPWSTR raw_uri = nullptr;
  LPWSTR raw_method = nullptr;
  request->get_Uri(&raw_uri);
  request->get_Method(&raw_method);
  const std::string uri = take(raw_uri);
  const std::string method = take(raw_method);
  const auto path = request_path(uri, kOrigin);
  if (!path) return;  // not ours: the filter lets nothing else through

  std::optional<ServedAsset> served;
  if (method == "GET" || method == "HEAD") {
    if (auto s = serve_asset(impl_.host->context().assets, *path)) served = std::move(*s);
  }
  Com<IStream> content;
  std::wstring headers;
  if (served) {
    content = Com<IStream>(SHCreateMemStream(reinterpret_cast<const BYTE*>(served->body.data()),
                                             static_cast<UINT>(served->body.size())));
    headers = win::to_wide("Content-Type: " + served->content_type);
  }
  Com<ICoreWebView2WebResourceResponse> response;
  const bool ok = served && content;
  const HRESULT hr = impl_.environment->CreateWebResourceResponse(
      ok ? content.get() : nullptr, ok ? 200 : 404, ok ? L"OK" : L"Not Found", headers.c_str(),
      response.put());
  if (FAILED(hr) || !response) return;
  args->put_Response(response.get());
  if (ok && impl_.options.on_served) impl_.options.on_served(config_.label, *path);
}

void WebViewWindow::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR raw_source = nullptr;
  LPWSTR raw_text = nullptr;
  args->get_Source(&raw_source);
  const std::string source = take(raw_source);
  // The bridge posts text; anything else did not come from it.
  if (FAILED(args->TryGetWebMessageAsString(&raw_text)) || !raw_text) return;
  const std::string text = take(raw_text);
  switch (detail::classify_bridge_message(text, impl_.token)) {
    case detail::BridgeMessage::dropped:
      return;
    case detail::BridgeMessage::rendered:
      if (impl_.options.on_rendered) impl_.options.on_rendered(config_.label);
      return;
    case detail::BridgeMessage::call:
      break;
  }
  // The runtime raises this event for the main frame's document only. A command may open a
  // program or a page of Windows: it runs once this handler has returned.
  impl_.defer([&impl = impl_, sender = Sender{config_.label, true, origin_of(source)}, text] {
    if (impl.host) impl.host->page_message(sender, text);
  });
}

void WebViewWindow::refused(std::string uri) {
  // The opener starts another program: after the handler has returned.
  impl_.defer([&impl = impl_, label = config_.label, uri = std::move(uri)] {
    if (impl.host) impl.host->navigation_refused(label, uri);
  });
}

void WebViewWindow::on_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR raw_uri = nullptr;
  args->get_Uri(&raw_uri);
  const std::string uri = take(raw_uri);
  if (detail::navigation_allowed(uri, kOrigin)) return;
  // Never another origin in the window; what the user asked for goes to the opener instead.
  args->put_Cancel(TRUE);
  BOOL user = FALSE;
  args->get_IsUserInitiated(&user);
  if (user && origin_of(uri) != kOrigin) refused(uri);
}

void WebViewWindow::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Never a second window.
  args->put_Handled(TRUE);
  LPWSTR raw_uri = nullptr;
  args->get_Uri(&raw_uri);
  const std::string uri = take(raw_uri);
  BOOL user = FALSE;
  args->get_IsUserInitiated(&user);
  if (user && origin_of(uri) != kOrigin) refused(uri);
}

void WebViewWindow::on_permission(ICoreWebView2PermissionRequestedEventArgs* args) {
  // The page asks for no permission; nothing else gets one.
  args->put_State(kPermissionDeny);
}

void WebViewWindow::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  ProcessFailedKind kind = kBrowserProcessExited;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  const std::string& product = impl_.host->context().product_name;
  if (kind == kBrowserProcessExited) {
    impl_.fail(detail::runtime_stopped_text(product, impl_.language));
    return;
  }
  if (kind != kRenderProcessExited && kind != kRenderProcessUnresponsive) return;
  if (!reloaded_ && view_) {
    // The page's process ended or hangs: load the page again, once.
    reloaded_ = true;
    view_->Reload();
    return;
  }
  impl_.fail(detail::page_failed_text(product, impl_.language));
}

void WebViewWindow::on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  KeyEventKind kind = kKeyUp;
  UINT key = 0;
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return;
  if (kind != kKeyDown && kind != kSystemKeyDown) return;
  const detail::KeyModifiers modifiers{GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0,
                                       GetKeyState(VK_MENU) < 0 || kind == kSystemKeyDown};
  if (detail::browser_key_blocked(key, modifiers, kReleaseBuild, config_.zoom_hotkeys)) {
    args->put_Handled(TRUE);
  }
}

}  // namespace tovrin::webhost
