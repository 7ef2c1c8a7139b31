// A fake web view runtime (EmbeddedBrowserWebView.dll) for the host's tests under Wine: the entry
// point and the interfaces the host calls, implemented just far enough to script a page's life
// from a test and to log what the host does.
//
// Written apart from the host's declarations on purpose: every vtable here is an array filled by
// slot number and every interface id a string, both taken from the runtime's documented ABI, so
// a wrong slot or id on either side makes a test fail instead of passing unnoticed. Handlers the
// host registers are asked for their interface id before they are kept, as the runtime does.
//
// Where the runtime's documented behaviour is what a host gets wrong, the fake behaves the same:
// a script added to run at document creation counts only for navigations that start after its
// completion handler ran (and that handler comes later than a navigation asked for at once); a
// web view whose parent window is destroyed while it is made answers E_ABORT; the environment's
// options are read through their getters, so one the host never set shows as "(null)" in the log.
// Tests can ask whether a call into the host came from inside one of its handlers
// (fake_in_handler), where the runtime allows no nested message loop.
//
// Like the runtime, it imports a DLL of its own that the program does not (winhttp.dll), so the
// tests see where the host's load of it lets Windows look for that one.

#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fake_webview2.h"

namespace {

// ---- interface ids, as the runtime documents them ----

GUID parse_iid(const wchar_t* text) {
  // Starts value-initialised, so the returned GUID is defined even when IIDFromString does not
  // fill it; the text must be the braced form the parser accepts.
  GUID g{};
  IIDFromString(text, &g);
  return g;
}

// Each id is parsed from its text once, when the one Iids object is built; handler ids and
// argument ids come in pairs, one for what the host registers and one for what the fake passes to
// it.
struct Iids {
  GUID environment = parse_iid(L"{B96D755E-0319-4E92-A296-23436F46A1FC}");
  GUID options = parse_iid(L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}");
  GUID environment_done = parse_iid(L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}");
  GUID controller_done = parse_iid(L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}");
  GUID controller = parse_iid(L"{4D00C0D1-9434-4EB6-8078-8697A560334F}");
  GUID controller2 = parse_iid(L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}");
  GUID webview = parse_iid(L"{76ECEACB-0462-4D94-AC83-423A6793775E}");
  GUID settings = parse_iid(L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}");
  GUID settings2 = parse_iid(L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}");
  GUID settings3 = parse_iid(L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}");
  GUID message_handler = parse_iid(L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}");
  GUID message_args = parse_iid(L"{0F99A40C-E962-4207-9E92-E3D542EFF849}");
  GUID resource_handler = parse_iid(L"{AB00B74C-15F1-4646-80E8-E76341D25D71}");
  GUID resource_args = parse_iid(L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}");
  GUID request = parse_iid(L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}");
  GUID response = parse_iid(L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}");
  GUID navigation_handler = parse_iid(L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}");
  GUID navigation_args = parse_iid(L"{5B495469-E119-438A-9B18-7604F25F2E49}");
  GUID new_window_handler = parse_iid(L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}");
  GUID new_window_args = parse_iid(L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}");
  GUID permission_handler = parse_iid(L"{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}");
  GUID permission_args = parse_iid(L"{973AE2EF-FF18-4894-8FB2-3C758F046810}");
  GUID failed_handler = parse_iid(L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}");
  GUID failed_args = parse_iid(L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}");
  GUID key_handler = parse_iid(L"{B29C7E28-FA79-41A8-8E44-65811C76DCB2}");
  GUID key_args = parse_iid(L"{9F760F8A-FB79-42BE-9990-7B56900FA9C7}");
  GUID script_done = parse_iid(L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}");
  GUID close_handler = parse_iid(L"{5C19E9E0-092F-486B-AFFA-CA8231913039}");
};
// A function-local static, so the parsing runs on first use and only once, even when several
// threads reach it together.
const Iids& iids() {
  static const Iids ids;
  return ids;
}

// ---- calling the host's objects by slot ----

void** vtable_of(void* object) {
  // A COM interface pointer points at memory whose first word is the vtable pointer; this reads
  // that word as an array of function pointers.
  return *static_cast<void***>(object);
}
template <class R, class... A>
R call_slot(void* object, int slot, A... args) {
  using Fn = R(STDMETHODCALLTYPE*)(void*, A...);
  // Calls vtable entry `slot` with the object as the first argument, the way COM methods receive
  // their interface pointer; R and A must match the real signature of that slot, because nothing
  // here checks them.
  return reinterpret_cast<Fn>(vtable_of(object)[slot])(object, args...);
}
// IUnknown's slots are fixed for every interface: 0 is QueryInterface, 1 AddRef and 2 Release.
ULONG add_ref(void* o) {
  return call_slot<ULONG>(o, 1);
}
ULONG release(void* o) {
  return call_slot<ULONG>(o, 2);
}
// The host's object as interface `iid`, AddRef-ed; null when it does not answer for it.
void* query(void* o, const GUID& iid) {
  void* out = nullptr;
  // A null object or a failed QueryInterface both give null, so callers only test the pointer; on
  // success the caller owns the reference the query added.
  if (!o || FAILED(call_slot<HRESULT>(o, 0, &iid, &out))) return nullptr;
  return out;
}

// How deep the UI thread is in calls to the host's handlers.
std::atomic<int> handler_depth{0};
// Calls a handler or completion handler of the host: its Invoke is slot 3.
template <class... A>
HRESULT invoke(void* handler, A... args) {
  // The depth goes up before and down after the call, so fake_in_handler reads non-zero for the
  // whole time a host handler runs, nested calls included; it is atomic because tests read it from
  // their own thread.
  ++handler_depth;
  const HRESULT hr = call_slot<HRESULT>(handler, 3, args...);
  --handler_depth;
  return hr;
}

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  // Two passes: the first asks for the byte count, the second fills a string of exactly that size;
  // empty input returns before either call.
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}
std::wstring wide(LPCWSTR s) {
  // Null becomes the empty string, so the host's optional strings can be passed straight through.
  return s ? std::wstring(s) : std::wstring();
}
LPWSTR co_copy(const std::wstring& s) {
  // Allocated with CoTaskMemAlloc because the host frees COM out-strings with CoTaskMemFree; the
  // size counts the terminating null, so L"ab" takes 3 characters, 6 bytes.
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
  return out;
}

// ---- the log ----

std::mutex log_mu;
// Woken each time a line is added; fake_wait sleeps on it under log_mu.
std::condition_variable log_cv;
// Every event the host causes, in order; read by fake_log and fake_wait, cleared by fake_reset.
std::vector<std::string> log_lines;

// The line is added under the lock and waiters are woken after it is released, so each waiter
// re-counts the lines itself.
void log_line(std::string line) {
  {
    std::lock_guard lock(log_mu);
    log_lines.push_back(std::move(line));
  }
  log_cv.notify_all();
}

// ---- our objects ----

// Every object hands out a pointer to its Face, whose first word is the vtable.
struct Object;
// What the host holds: the vtable pointer must be the first word, as COM requires, and the back
// pointer lets the static slot functions, which receive only this Face, reach their C++ object.
struct Face {
  void* const* vtbl;
  Object* self;
};
struct Object {
  Face face{};
  // Starts at 1 for the creator, who passes that reference on to the host or drops it with
  // release.
  std::atomic<ULONG> refs{1};
  std::vector<GUID> ids;  // answered by QueryInterface besides IUnknown
  // Virtual, because obj_release deletes through Object*, and derived objects release what they
  // own in their own destructors.
  virtual ~Object() = default;
  void* com() { return &face; }
};
template <class T>
T* self(void* p) {
  // Recovers the C++ object from an interface pointer through Face::self; T must be the object's
  // real type, as nothing checks it.
  return static_cast<T*>(static_cast<Face*>(p)->self);
}

// Every interface an object answers for is the same Face pointer, so a query either hands back p
// with one more reference or sets *out to null and answers E_NOINTERFACE.
HRESULT STDMETHODCALLTYPE qi(void* p, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  auto* o = self<Object>(p);
  bool known = IsEqualIID(riid, IID_IUnknown);
  for (const auto& id : o->ids) known = known || IsEqualIID(riid, id);
  if (!known) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ++o->refs;
  *out = p;
  return S_OK;
}
ULONG STDMETHODCALLTYPE obj_add_ref(void* p) {
  return ++self<Object>(p)->refs;
}
ULONG STDMETHODCALLTYPE obj_release(void* p) {
  auto* o = self<Object>(p);
  // The decremented value is read once, so two releases racing each other cannot both see zero;
  // after deletion the caller must not touch the object again.
  const ULONG left = --o->refs;
  if (left == 0) delete o;
  return left;
}
HRESULT STDMETHODCALLTYPE not_implemented(void*) {
  // Sits in every slot not set, so a host call to a method the fake lacks gets E_NOTIMPL rather
  // than a jump through a null pointer.
  return E_NOTIMPL;
}

// A vtable of `n` slots: IUnknown's three, the rest not implemented until set.
struct VTable {
  // For example VTable(10) gives slots 0 to 9: 0 to 2 are IUnknown, 3 to 9 answer E_NOTIMPL until
  // set; set returns the table so calls can be chained, and data stays valid while the table
  // lives, which is why each object type keeps its table in a function-local static.
  std::vector<void*> slots;
  explicit VTable(int n)
      : slots(static_cast<std::size_t>(n), reinterpret_cast<void*>(not_implemented)) {
    slots[0] = reinterpret_cast<void*>(qi);
    slots[1] = reinterpret_cast<void*>(obj_add_ref);
    slots[2] = reinterpret_cast<void*>(obj_release);
  }
  template <class F>
  VTable& set(int slot, F* fn) {
    slots[static_cast<std::size_t>(slot)] = reinterpret_cast<void*>(fn);
    return *this;
  }
  void* const* data() const { return slots.data(); }
};

template <class T>
HRESULT out_string(const std::wstring& s, LPWSTR* out) {
  // Hands the host a CoTaskMem copy of s that it must free; a null out answers E_POINTER and
  // allocates nothing.
  if (!out) return E_POINTER;
  *out = co_copy(s);
  return S_OK;
}

// ---- state ----

struct Config {
  // The HRESULTs only act when they are failure codes; with these defaults every step succeeds.
  HRESULT entry_hr = S_OK;
  HRESULT environment_hr = S_OK;
  HRESULT controller_hr = S_OK;
  HRESULT script_hr = S_OK;
  // How many creations fail with the code above before they succeed; -1: all of them.
  int environment_failures = -1;
  int controller_failures = -1;
  // Checked while a controller creation waits; see Creation::wait.
  bool hold_controller = false;  // the web view is made only once its parent has gone
  // When set, Settings and Controller answer only their base ids, not settings2, settings3 or
  // controller2, so the host's queries for those fail.
  bool old_runtime = false;
  // When set, Navigate only logs and no load follows, so a test drives navigations itself with
  // fake_navigate.
  bool no_autoload = false;
};
// Shared by all threads; fake_set writes it, fake_reset restores these defaults.
Config config;

// Whether this creation fails, counting it against the failures allowed.
bool fails(HRESULT hr, int& failures) {
  // Worked cases: a failing hr with failures 2 fails twice, counting 2 to 1 to 0, and the third
  // creation succeeds; failures -1 is never counted down, so every creation fails; a succeeding hr
  // never fails, whatever the count.
  if (SUCCEEDED(hr) || failures == 0) return false;
  if (failures > 0) --failures;
  return true;
}

struct Handlers {
  // Token to handler; each handler holds the one reference that keep_handler's query took, and the
  // list gives it up on remove or clear.
  std::map<std::int64_t, void*> list;
  std::int64_t add(void* h) {
    // A function-local static, so every list in the process draws from one counter: tokens start
    // at 1 and are never handed out twice, even after a reset.
    static std::int64_t next = 1;
    list.emplace(next, h);
    return next++;
  }
  void remove(std::int64_t token) {
    // An unknown or already removed token changes nothing.
    auto it = list.find(token);
    if (it == list.end()) return;
    release(it->second);
    list.erase(it);
  }
  void clear() {
    for (auto& [t, h] : list) release(h);
    list.clear();
  }
  std::vector<void*> snapshot() const {
    // Copies the pointers before handlers are called, so a handler that removes itself or another
    // changes the map, not the sequence being walked; the copies take no references of their own.
    std::vector<void*> out;
    for (auto& [t, h] : list) out.push_back(h);
    return out;
  }
};

struct WebView;
struct Controller;
struct Environment;

// A message-only window owned by the thread that started the runtime; on_ui and later reach that
// thread through it.
HWND ui_window = nullptr;
Environment* environment = nullptr;  // the live one (one reference held here)
// The current controller, holding one reference; replaced when a new controller is made and
// dropped by reset_state.
Controller* controller = nullptr;
// The current controller's page, with no reference of its own; Close and reset_state set it to
// null, and every test call and posted load checks it first.
WebView* webview = nullptr;
// Set when a controller is made; answered by the controller's parent getter and by fake_parent.
HWND parent_window = nullptr;

// Runs `fn` on the UI thread and waits for it.
constexpr UINT kRun = WM_APP + 40;
// lp carries the address of a std::function owned by the sender; SendMessageW does not return
// until this runs, so the function lives long enough.
LRESULT CALLBACK ui_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRun) {
    (*reinterpret_cast<std::function<void()>*>(lp))();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
bool ui_alive() {
  // IsWindow also catches a handle whose window went away with its thread.
  return ui_window && IsWindow(ui_window);
}
void on_ui(const std::function<void()>& fn) {
  // Once the host's thread has ended nothing runs concurrently: the caller's thread will do.
  if (!ui_alive()) {
    // Runs fn directly on the caller's thread, with no message sent.
    fn();
    return;
  }
  // SendMessageW runs fn on the window's thread and returns afterwards; called from that thread
  // itself, the procedure runs at once.
  SendMessageW(ui_window, kRun, 0, reinterpret_cast<LPARAM>(&fn));
}
// Runs `fn` on the UI thread later, as the runtime's asynchronous answers do.
void later(std::function<void()> fn) {
  // Copied to the heap because PostMessageW returns at once; ui_proc_later deletes it after
  // running it. kRun + 1 keeps posted tasks apart from kRun, which carries a sender's stack
  // address.
  auto* task = new std::function<void()>(std::move(fn));
  PostMessageW(ui_window, kRun + 1, 0, reinterpret_cast<LPARAM>(task));
}
LRESULT CALLBACK ui_proc_later(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Posted tasks run in the order they were posted, when the host's message loop gets to them;
  // that order is what the script completion and controller creation rely on.
  if (msg == kRun + 1) {
    auto* task = reinterpret_cast<std::function<void()>*>(lp);
    (*task)();
    delete task;
    return 0;
  }
  // The registered procedure: kRun and everything else go on to ui_proc.
  return ui_proc(hwnd, msg, wp, lp);
}

// Keeps a handler the host registers, after asking it for its id.
HRESULT keep_handler(Handlers& list, void* handler, const GUID& iid, std::int64_t* token,
                     const char* event) {
  // The handler is queried for the event's own id rather than kept as given, so a host object that
  // does not answer for that id is logged and refused; the reference the query takes is the one
  // the list keeps.
  if (!handler || !token) return E_POINTER;
  void* h = query(handler, iid);
  if (!h) {
    log_line(std::string("bad handler ") + event);
    return E_NOINTERFACE;
  }
  *token = list.add(h);
  return S_OK;
}

// ---- settings ----

struct Settings : Object {
  // Keyed by getter slot, each starting TRUE; a setter at getter slot + 1 stores under the
  // getter's slot.
  std::map<int, BOOL> values{{3, TRUE},  {5, TRUE},  {7, TRUE},  {9, TRUE},  {11, TRUE},
                             {13, TRUE}, {15, TRUE}, {17, TRUE}, {19, TRUE}, {23, TRUE}};
  Settings() {
    // Built once by a lambda, shared by every Settings object.
    static const VTable vt = [] {
      VTable v(25);
      // Getters at odd slots, setters at the even ones after them; 21-22 are the user agent.
#define FAKE_SETTING(get_slot, name)                                          \
  v.set(                                                                      \
      get_slot, +[](void* p, BOOL* out) -> HRESULT {                          \
        *out = self<Settings>(p)->values[get_slot];                           \
        return S_OK;                                                          \
      });                                                                     \
  v.set(                                                                      \
      get_slot + 1, +[](void* p, BOOL value) -> HRESULT {                     \
        self<Settings>(p)->values[get_slot] = value;                          \
        log_line(std::string("setting ") + name + " " + (value ? "1" : "0")); \
        return S_OK;                                                          \
      });
      // For example FAKE_SETTING(3, "IsScriptEnabled") makes slot 3 read values[3] and slot 4
      // store it and log "setting IsScriptEnabled 1" or "... 0"; the unary + turns each
      // captureless lambda into the function pointer that set takes.
      FAKE_SETTING(3, "IsScriptEnabled")
      FAKE_SETTING(5, "IsWebMessageEnabled")
      FAKE_SETTING(7, "AreDefaultScriptDialogsEnabled")
      FAKE_SETTING(9, "IsStatusBarEnabled")
      FAKE_SETTING(11, "AreDevToolsEnabled")
      FAKE_SETTING(13, "AreDefaultContextMenusEnabled")
      FAKE_SETTING(15, "AreHostObjectsAllowed")
      FAKE_SETTING(17, "IsZoomControlEnabled")
      FAKE_SETTING(19, "IsBuiltInErrorPageEnabled")
      FAKE_SETTING(23, "AreBrowserAcceleratorKeysEnabled")
#undef FAKE_SETTING
      return v;
    }();
    // Every Settings answers the base settings id; settings2 and settings3 only when old_runtime
    // is off.
    face = {vt.data(), this};
    ids = {iids().settings};
    if (!config.old_runtime) {
      ids.push_back(iids().settings2);
      ids.push_back(iids().settings3);
    }
  }
};

// ---- event arguments ----

struct NavigationArgs : Object {
  // Set by the test or by load before the handlers run; slot 3 hands a copy to the host.
  std::wstring uri;
  BOOL user = FALSE;
  // Handlers share one args object, so each sees what earlier ones put at slot 8 and the last
  // value written is what fire_navigation reads.
  BOOL cancel = FALSE;
  NavigationArgs() {
    // Slots 3 and 4 answer the uri and user fields, slot 5 always FALSE, slots 7 and 8 read and
    // write cancel, slot 9 always 1; the rest answer E_NOTIMPL.
    static const VTable vt = VTable(10)
                                 .set(
                                     3,
                                     +[](void* p, LPWSTR* out) -> HRESULT {
                                       return out_string<void>(self<NavigationArgs>(p)->uri, out);
                                     })
                                 .set(
                                     4,
                                     +[](void* p, BOOL* out) -> HRESULT {
                                       *out = self<NavigationArgs>(p)->user;
                                       return S_OK;
                                     })
                                 .set(
                                     5,
                                     +[](void*, BOOL* out) -> HRESULT {
                                       *out = FALSE;
                                       return S_OK;
                                     })
                                 .set(
                                     7,
                                     +[](void* p, BOOL* out) -> HRESULT {
                                       *out = self<NavigationArgs>(p)->cancel;
                                       return S_OK;
                                     })
                                 .set(
                                     8,
                                     +[](void* p, BOOL value) -> HRESULT {
                                       self<NavigationArgs>(p)->cancel = value;
                                       return S_OK;
                                     })
                                 .set(
                                     9, +[](void*, UINT64* out) -> HRESULT {
                                       *out = 1;
                                       return S_OK;
                                     });
    face = {vt.data(), this};
    ids = {iids().navigation_args};
  }
};

struct NewWindowArgs : Object {
  std::wstring uri;
  BOOL user = FALSE;
  // Written by the host at slot 6 and read back by fake_new_window after every handler ran.
  BOOL handled = FALSE;
  NewWindowArgs() {
    // Slot 3 answers the uri, slots 6 and 7 write and read handled, slot 8 answers user; all other
    // slots answer E_NOTIMPL.
    static const VTable vt = VTable(11)
                                 .set(
                                     3,
                                     +[](void* p, LPWSTR* out) -> HRESULT {
                                       return out_string<void>(self<NewWindowArgs>(p)->uri, out);
                                     })
                                 .set(
                                     6,
                                     +[](void* p, BOOL value) -> HRESULT {
                                       self<NewWindowArgs>(p)->handled = value;
                                       return S_OK;
                                     })
                                 .set(
                                     7,
                                     +[](void* p, BOOL* out) -> HRESULT {
                                       *out = self<NewWindowArgs>(p)->handled;
                                       return S_OK;
                                     })
                                 .set(
                                     8, +[](void* p, BOOL* out) -> HRESULT {
                                       *out = self<NewWindowArgs>(p)->user;
                                       return S_OK;
                                     });
    face = {vt.data(), this};
    ids = {iids().new_window_args};
  }
};

struct MessageArgs : Object {
  std::wstring source;
  std::wstring text;
  // False when the test sent a null text: the message then is not a string.
  bool is_string = true;
  MessageArgs() {
    static const VTable vt =
        VTable(6)
            .set(
                3,
                +[](void* p, LPWSTR* out) -> HRESULT {
                  return out_string<void>(self<MessageArgs>(p)->source, out);
                })
            .set(
                4,
                +[](void* p, LPWSTR* out) -> HRESULT {
                  auto* a = self<MessageArgs>(p);
                  // The JSON form: a string text is put in quotes, so hi becomes "hi", and a
                  // non-string message answers {}.
                  return out_string<void>(a->is_string ? L"\"" + a->text + L"\"" : L"{}", out);
                })
            .set(
                5, +[](void* p, LPWSTR* out) -> HRESULT {
                  auto* a = self<MessageArgs>(p);
                  // Asked for a plain string of a non-string message, the slot answers
                  // E_INVALIDARG with a null out.
                  if (!a->is_string) {
                    *out = nullptr;
                    return E_INVALIDARG;
                  }
                  return out_string<void>(a->text, out);
                });
    face = {vt.data(), this};
    ids = {iids().message_args};
  }
};

struct Request : Object {
  std::wstring uri;
  std::wstring method;
  Request() {
    // Only the uri at slot 3 and the method at slot 5 are answered.
    static const VTable vt = VTable(10)
                                 .set(
                                     3,
                                     +[](void* p, LPWSTR* out) -> HRESULT {
                                       return out_string<void>(self<Request>(p)->uri, out);
                                     })
                                 .set(
                                     5, +[](void* p, LPWSTR* out) -> HRESULT {
                                       return out_string<void>(self<Request>(p)->method, out);
                                     });
    face = {vt.data(), this};
    ids = {iids().request};
  }
};

struct Response : Object {
  // One reference held, taken in CreateWebResourceResponse and dropped by the destructor.
  IStream* content = nullptr;
  int status = 0;
  std::wstring reason;
  std::wstring headers;
  ~Response() override {
    if (content) content->Release();
  }
  Response() {
    static const VTable vt = VTable(10)
                                 .set(
                                     3,
                                     +[](void* p, IStream** out) -> HRESULT {
                                       auto* r = self<Response>(p);
                                       *out = r->content;
                                       // The caller gets a reference of its own; with no content
                                       // it gets null and still S_OK.
                                       if (r->content) r->content->AddRef();
                                       return S_OK;
                                     })
                                 .set(
                                     6,
                                     +[](void* p, int* out) -> HRESULT {
                                       *out = self<Response>(p)->status;
                                       return S_OK;
                                     })
                                 .set(
                                     8, +[](void* p, LPWSTR* out) -> HRESULT {
                                       return out_string<void>(self<Response>(p)->reason, out);
                                     });
    face = {vt.data(), this};
    ids = {iids().response};
  }
};

struct ResourceArgs : Object {
  // Made with each args object and owned by it; its reference is released in the destructor.
  Request* request = new Request;
  void* response = nullptr;  // what the host put, AddRef-ed
  ~ResourceArgs() override {
    release(request->com());
    if (response) release(response);
  }
  ResourceArgs() {
    static const VTable vt = VTable(8)
                                 .set(
                                     3,
                                     +[](void* p, void** out) -> HRESULT {
                                       auto* a = self<ResourceArgs>(p);
                                       // The host gets its own reference, as COM getters hand out.
                                       add_ref(a->request->com());
                                       *out = a->request->com();
                                       return S_OK;
                                     })
                                 .set(
                                     5,
                                     +[](void* p, void* given) -> HRESULT {
                                       auto* a = self<ResourceArgs>(p);
                                       // The new response is AddRef-ed before the old one is
                                       // released, so putting the same object twice keeps it
                                       // alive.
                                       if (given) add_ref(given);
                                       if (a->response) release(a->response);
                                       a->response = given;
                                       return S_OK;
                                     })
                                 .set(
                                     7, +[](void*, int* out) -> HRESULT {
                                       *out = 1;
                                       return S_OK;
                                     });
    face = {vt.data(), this};
    ids = {iids().resource_args};
  }
};

struct PermissionArgs : Object {
  int kind = 0;
  // Starts at 0 and is what fake_permission returns when no handler set anything.
  int state = 0;
  PermissionArgs() {
    static const VTable vt = VTable(9)
                                 .set(
                                     3,
                                     +[](void*, LPWSTR* out) -> HRESULT {
                                       // Slot 3 always answers this fixed origin, whatever
                                       // permission is asked for.
                                       return out_string<void>(L"http://tovrin.localhost/", out);
                                     })
                                 .set(
                                     4,
                                     +[](void* p, int* out) -> HRESULT {
                                       *out = self<PermissionArgs>(p)->kind;
                                       return S_OK;
                                     })
                                 .set(
                                     5,
                                     +[](void*, BOOL* out) -> HRESULT {
                                       *out = TRUE;
                                       return S_OK;
                                     })
                                 .set(
                                     6,
                                     +[](void* p, int* out) -> HRESULT {
                                       *out = self<PermissionArgs>(p)->state;
                                       return S_OK;
                                     })
                                 .set(
                                     7, +[](void* p, int value) -> HRESULT {
                                       self<PermissionArgs>(p)->state = value;
                                       return S_OK;
                                     });
    face = {vt.data(), this};
    ids = {iids().permission_args};
  }
};

struct FailedArgs : Object {
  int kind = 0;
  FailedArgs() {
    // Only slot 3, the failure kind the test passed, is answered.
    static const VTable vt = VTable(4).set(
        3, +[](void* p, int* out) -> HRESULT {
          *out = self<FailedArgs>(p)->kind;
          return S_OK;
        });
    face = {vt.data(), this};
    ids = {iids().failed_args};
  }
};

struct KeyArgs : Object {
  int kind = 0;
  UINT key = 0;
  BOOL handled = FALSE;
  KeyArgs() {
    // Slots 3 and 4 answer kind and key, slot 5 always 1, slots 7 and 8 read and write handled.
    static const VTable vt = VTable(9)
                                 .set(
                                     3,
                                     +[](void* p, int* out) -> HRESULT {
                                       *out = self<KeyArgs>(p)->kind;
                                       return S_OK;
                                     })
                                 .set(
                                     4,
                                     +[](void* p, UINT* out) -> HRESULT {
                                       *out = self<KeyArgs>(p)->key;
                                       return S_OK;
                                     })
                                 .set(
                                     5,
                                     +[](void*, INT* out) -> HRESULT {
                                       *out = 1;
                                       return S_OK;
                                     })
                                 .set(
                                     7,
                                     +[](void* p, BOOL* out) -> HRESULT {
                                       *out = self<KeyArgs>(p)->handled;
                                       return S_OK;
                                     })
                                 .set(
                                     8, +[](void* p, BOOL value) -> HRESULT {
                                       self<KeyArgs>(p)->handled = value;
                                       return S_OK;
                                     });
    face = {vt.data(), this};
    ids = {iids().key_args};
  }
};

// ---- the web view ----

bool filter_matches(const std::wstring& pattern, const std::wstring& uri) {
  // '*' matches any run of characters.
  return PathMatchSpecW(uri.c_str(), pattern.c_str()) != FALSE;
}

struct WebView : Object {
  // Owned with one reference, released in the destructor; slot 3 hands the host a reference of its
  // own.
  Settings* settings = new Settings;
  // Changes only when a top-level navigation ends uncancelled.
  std::wstring source = L"about:blank";
  std::vector<std::wstring> scripts;  // in place: their completion handler has run
  // Patterns added through slot 57, never removed; a request must match at least one before any
  // handler sees it.
  std::vector<std::wstring> filters;
  Handlers navigation, frame_navigation, message, resource, new_window, permission, failed, closing;
  // Releases the settings and every handler still kept, whatever list it is in.
  ~WebView() override {
    release(settings->com());
    for (auto* h : {&navigation, &frame_navigation, &message, &resource, &new_window, &permission,
                    &failed, &closing}) {
      h->clear();
    }
  }

  // Every handler gets the same args in order, and only the final cancel counts: if the first sets
  // it and the second clears it, the navigation goes on; frame navigations never change source.
  bool fire_navigation(const std::wstring& uri, bool user, bool frame) {
    auto* args = new NavigationArgs;
    args->uri = uri;
    args->user = user ? TRUE : FALSE;
    for (void* h : (frame ? frame_navigation : navigation).snapshot()) {
      invoke(h, com(), args->com());
    }
    const bool cancelled = args->cancel;
    release(args->com());
    if (!cancelled && !frame) source = uri;
    return cancelled;
  }

  void request(const std::wstring& uri, const std::wstring& method, FakeResponse* out) {
    // Zeroed first, so an unmatched URI or a host that puts no response leaves responded at 0.
    std::memset(out, 0, sizeof *out);
    bool matched = false;
    for (const auto& f : filters) matched = matched || filter_matches(f, uri);
    if (!matched) return;
    auto* args = new ResourceArgs;
    args->request->uri = uri;
    args->request->method = method;
    for (void* h : resource.snapshot()) invoke(h, com(), args->com());
    // query answers null for a null response too, so a host that put nothing, or an object that is
    // not the fake's own response, counts as no response.
    if (void* r = query(args->response, iids().response)) {
      // The host's response is one of ours: made by CreateWebResourceResponse.
      auto* resp = self<Response>(r);
      out->responded = 1;
      out->status = resp->status;
      // At most 63 and 511 characters are copied, on top of the zeroed buffers.
      wcsncpy(out->reason, resp->reason.c_str(), 63);
      wcsncpy(out->headers, resp->headers.c_str(), 511);
      if (resp->content) {
        LARGE_INTEGER zero{};
        // Rewound so the body is read from its start, whatever position the host left the stream
        // at.
        resp->content->Seek(zero, STREAM_SEEK_SET, nullptr);
        char buffer[65536];
        ULONG n = 0;
        while (SUCCEEDED(resp->content->Read(buffer, sizeof buffer, &n)) && n > 0) {
          // room is what is left of body; the copy is clipped to it while body_size adds the full
          // count read, so if body held 100 bytes and the stream had 150, 100 bytes are copied and
          // body_size ends at 150.
          const std::size_t room = sizeof out->body - std::min(sizeof out->body, out->body_size);
          std::memcpy(out->body + out->body_size, buffer, std::min<std::size_t>(room, n));
          out->body_size += n;
        }
      }
      release(r);
    }
    release(args->com());
  }

  void load(const std::wstring& uri) {
    // The document gets the scripts in place when its navigation starts.
    const std::size_t in_place = scripts.size();
    // A cancelled navigation stops here: no document line, no request, no page calls.
    if (fire_navigation(uri, false, false)) return;
    // The script count taken before the handlers ran is logged, so a script whose completion comes
    // during or after this navigation does not count for it.
    log_line("document " + utf8(uri) + " scripts=" + std::to_string(in_place));
    FakeResponse* response = new FakeResponse;
    request(uri, L"GET", response);
    log_line("loaded " + utf8(uri) + " " +
             std::to_string(response->responded ? response->status : 0));
    delete response;
    // Runs once per process only; see call_from_page.
    call_from_page(uri);
  }

  // What the page calls once it has loaded, for tests that run the host in a program of its own:
  // FAKE_WEBVIEW2_PAGE_CALLS, command names separated by commas, each sent once per process with
  // no arguments, as the page's bridge sends a call (with the token of the bridge's script).
  void call_from_page(const std::wstring& uri) {
    // Static, so only the first load in the process sends calls, whichever web view it is on.
    static bool called = false;
    wchar_t names[1024];
    const DWORD n = GetEnvironmentVariableW(L"FAKE_WEBVIEW2_PAGE_CALLS", names, 1024);
    // A length of 1024 or more means the value did not fit and the buffer holds nothing usable, so
    // no call is sent.
    if (called || n == 0 || n >= 1024) return;
    called = true;
    std::wstring token;
    for (const auto& script : scripts) {
      // The marker text is 15 characters long; the 32 characters after it are taken as the token,
      // and when several scripts hold the marker the last one wins; with none the token stays
      // empty.
      const auto at = script.find(L"const token = '");
      if (at != std::wstring::npos) token = script.substr(at + 15, 32);
    }
    int id = 0;
    const std::wstring all(names, n);
    // Example: "a,b" gives "a" with id 1, then end is clamped to the size and "b" goes with id 2;
    // start then passes the size and the loop ends. A trailing comma sends one call with an empty
    // command.
    for (std::size_t start = 0; start <= all.size();) {
      const std::size_t end = std::min(all.find(L',', start), all.size());
      auto* args = new MessageArgs;
      args->source = uri;
      args->text = L"{\"token\":\"" + token + L"\",\"id\":" + std::to_wstring(++id) +
                   L",\"cmd\":\"" + all.substr(start, end - start) + L"\",\"args\":{}}";
      for (void* h : message.snapshot()) invoke(h, com(), args->com());
      release(args->com());
      start = end + 1;
    }
  }

  WebView() {
    static const VTable vt = [] {
      // 61 slots, of which only those set below do anything.
      VTable v(61);
      v.set(
          3, +[](void* p, void** out) -> HRESULT {
            auto* s = self<WebView>(p)->settings;
            // The host gets a reference of its own to the one Settings object.
            add_ref(s->com());
            *out = s->com();
            return S_OK;
          });
      v.set(
          4, +[](void* p, LPWSTR* out) -> HRESULT {
            return out_string<void>(self<WebView>(p)->source, out);
          });
      v.set(
          5, +[](void* p, LPCWSTR uri) -> HRESULT {
            log_line("Navigate " + utf8(wide(uri)));
            if (!config.no_autoload) {
              std::wstring u = wide(uri);
              // The check drops a load posted for a web view that was closed or replaced before
              // the task ran.
              later([w = self<WebView>(p), u] {
                if (w == webview) w->load(u);
              });
            }
            return S_OK;
          });
      v.set(
          7, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<WebView>(p)->navigation, h, iids().navigation_handler, token,
                                "NavigationStarting");
          });
      v.set(
          8, +[](void* p, std::int64_t token) -> HRESULT {
            self<WebView>(p)->navigation.remove(token);
            return S_OK;
          });
      v.set(
          17, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            // Frame navigations use the same handler id as top-level ones, in a separate list.
            return keep_handler(self<WebView>(p)->frame_navigation, h, iids().navigation_handler,
                                token, "FrameNavigationStarting");
          });
      v.set(
          18, +[](void* p, std::int64_t token) -> HRESULT {
            self<WebView>(p)->frame_navigation.remove(token);
            return S_OK;
          });
      v.set(
          23, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<WebView>(p)->permission, h, iids().permission_handler, token,
                                "PermissionRequested");
          });
      v.set(
          24, +[](void* p, std::int64_t token) -> HRESULT {
            self<WebView>(p)->permission.remove(token);
            return S_OK;
          });
      v.set(
          25, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<WebView>(p)->failed, h, iids().failed_handler, token,
                                "ProcessFailed");
          });
      v.set(
          26, +[](void* p, std::int64_t token) -> HRESULT {
            self<WebView>(p)->failed.remove(token);
            return S_OK;
          });
      v.set(
          27, +[](void* p, LPCWSTR script, void* handler) -> HRESULT {
            log_line("AddScriptToExecuteOnDocumentCreated");
            // A null handler is allowed: the script is still added, with no one told.
            void* h = handler ? query(handler, iids().script_done) : nullptr;
            if (handler && !h) {
              log_line("bad handler AddScriptToExecuteOnDocumentCreated");
              return E_NOINTERFACE;
            }
            // The script is in place only when the runtime's browser process has it: later than a
            // navigation asked for right after this call.
            auto* view = self<WebView>(p);
            // Keeps the web view alive until the completion task has run, even if the host
            // releases it first.
            add_ref(view->com());
            later([view, h, text = wide(script)] {
              // Two posted hops: a Navigate asked for right after this call posts its load between
              // them, so that load runs before the script is in place.
              later([view, h, text] {
                const HRESULT hr = config.script_hr;
                if (SUCCEEDED(hr)) view->scripts.push_back(text);
                log_line(std::string("script added ") + (SUCCEEDED(hr) ? "ok" : "failed"));
                if (h) {
                  // The handler gets the outcome and an id text on success, null on failure; its
                  // reference is then released.
                  invoke(h, hr, SUCCEEDED(hr) ? L"script-1" : nullptr);
                  release(h);
                }
                release(view->com());
              });
            });
            return S_OK;
          });
      v.set(
          31, +[](void*) -> HRESULT {
            log_line("Reload");
            return S_OK;
          });
      v.set(
          32, +[](void*, LPCWSTR json) -> HRESULT {
            log_line("post " + utf8(wide(json)));
            return S_OK;
          });
      v.set(
          34, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<WebView>(p)->message, h, iids().message_handler, token,
                                "WebMessageReceived");
          });
      v.set(
          35, +[](void* p, std::int64_t token) -> HRESULT {
            self<WebView>(p)->message.remove(token);
            return S_OK;
          });
      v.set(
          44, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<WebView>(p)->new_window, h, iids().new_window_handler, token,
                                "NewWindowRequested");
          });
      v.set(
          45, +[](void* p, std::int64_t token) -> HRESULT {
            self<WebView>(p)->new_window.remove(token);
            return S_OK;
          });
      v.set(
          55, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<WebView>(p)->resource, h, iids().resource_handler, token,
                                "WebResourceRequested");
          });
      v.set(
          56, +[](void* p, std::int64_t token) -> HRESULT {
            self<WebView>(p)->resource.remove(token);
            return S_OK;
          });
      v.set(
          57, +[](void* p, LPCWSTR uri, int context) -> HRESULT {
            self<WebView>(p)->filters.push_back(wide(uri));
            // The context number is logged as given; it plays no part in matching.
            log_line("filter " + utf8(wide(uri)) + " " + std::to_string(context));
            return S_OK;
          });
      v.set(
          59, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<WebView>(p)->closing, h, iids().close_handler, token,
                                "WindowCloseRequested");
          });
      return v;
    }();
    face = {vt.data(), this};
    ids = {iids().webview};
  }
};

// ---- the controller ----

struct Controller : Object {
  // Owned with one reference, released in the destructor; the global webview points at it while
  // this controller is current.
  WebView* view = new WebView;
  BOOL visible = TRUE;  // a new controller is visible until told otherwise
  // Zero until the host sets it at slot 6.
  RECT bounds{};
  // Cleared both by Close and by the destructor.
  Handlers keys;
  ~Controller() override {
    keys.clear();
    release(view->com());
  }
  Controller() {
    static const VTable vt = [] {
      VTable v(28);
      v.set(
          3, +[](void* p, BOOL* out) -> HRESULT {
            *out = self<Controller>(p)->visible;
            return S_OK;
          });
      v.set(
          4, +[](void* p, BOOL value) -> HRESULT {
            // Logged as "visible 1" or "visible 0", so tests see each change in order.
            self<Controller>(p)->visible = value;
            log_line(std::string("visible ") + (value ? "1" : "0"));
            return S_OK;
          });
      v.set(
          5, +[](void* p, RECT* out) -> HRESULT {
            *out = self<Controller>(p)->bounds;
            return S_OK;
          });
      // A RECT by value, as the ABI passes it.
      v.set(
          6, +[](void* p, RECT r) -> HRESULT {
            self<Controller>(p)->bounds = r;
            log_line("bounds " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                     std::to_string(r.right) + " " + std::to_string(r.bottom));
            return S_OK;
          });
      v.set(
          12, +[](void*, int reason) -> HRESULT {
            // Only the reason number is logged.
            log_line("MoveFocus " + std::to_string(reason));
            return S_OK;
          });
      v.set(
          19, +[](void* p, void* h, std::int64_t* token) -> HRESULT {
            return keep_handler(self<Controller>(p)->keys, h, iids().key_handler, token,
                                "AcceleratorKeyPressed");
          });
      v.set(
          20, +[](void* p, std::int64_t token) -> HRESULT {
            self<Controller>(p)->keys.remove(token);
            return S_OK;
          });
      v.set(
          21, +[](void*, HWND* out) -> HRESULT {
            *out = parent_window;
            return S_OK;
          });
      // Answers success and changes nothing.
      v.set(23, +[](void*) -> HRESULT { return S_OK; });
      v.set(
          24, +[](void* p) -> HRESULT {
            log_line("Close");
            // The controller object lives on until its last reference goes; Close drops its key
            // handlers and detaches the global webview so test calls and queued loads find none.
            auto* c = self<Controller>(p);
            c->keys.clear();
            if (webview == c->view) webview = nullptr;
            return S_OK;
          });
      v.set(
          25, +[](void* p, void** out) -> HRESULT {
            // The host gets its own reference to the page.
            auto* page = self<Controller>(p)->view;
            add_ref(page->com());
            *out = page->com();
            return S_OK;
          });
      v.set(
          26, +[](void*, void* out) -> HRESULT {
            // Writes four 0xff bytes to out, whatever was set at slot 27.
            std::memset(out, 0xff, 4);
            return S_OK;
          });
      // The colour by value: four bytes, alpha first.
      struct Argb {
        // Field order follows the bytes as passed, alpha first, and the log prints them in that
        // order.
        BYTE a, r, g, b;
      };
      v.set(
          27, +[](void*, Argb c) -> HRESULT {
            log_line("background " + std::to_string(c.a) + " " + std::to_string(c.r) + " " +
                     std::to_string(c.g) + " " + std::to_string(c.b));
            return S_OK;
          });
      return v;
    }();
    face = {vt.data(), this};
    ids = {iids().controller};
    // Without old_runtime the controller also answers controller2, so a host's query for it
    // succeeds.
    if (!config.old_runtime) ids.push_back(iids().controller2);
  }
};

// ---- the environment ----

struct Environment : Object {
  Environment() {
    static const VTable vt = [] {
      VTable v(8);
      v.set(
          3, +[](void*, HWND parent, void* handler) -> HRESULT {
            // The parent's state while the web view is being made (seconds for a cold start).
            log_line(std::string("parent") + (IsIconic(parent) ? " iconic" : "") +
                     (IsWindowVisible(parent) ? " visible" : "") +
                     (GetForegroundWindow() == parent ? " foreground" : ""));
            log_line("CreateCoreWebView2Controller");
            // The controller handler is queried before the parent is checked, so a wrong handler
            // id is reported even for a bad parent.
            void* h = query(handler, iids().controller_done);
            if (!h) {
              log_line("bad handler CreateCoreWebView2Controller");
              return E_NOINTERFACE;
            }
            // A parent that is not a window fails at once with E_INVALIDARG, and the queried
            // handler's reference is dropped first.
            if (!IsWindow(parent)) {
              release(h);
              return E_INVALIDARG;
            }
            struct Creation {
              // Carries the parent and the one handler reference through the posted tasks; copies
              // are taken with no AddRef, and finish releases that reference once.
              HWND parent;
              void* handler;
              void finish() {
                // The parent is checked again when the answer comes, so a window destroyed while
                // waiting gets E_ABORT instead of a controller.
                if (!IsWindow(parent)) {
                  // The parent was destroyed while the web view was being made.
                  log_line("controller aborted");
                  invoke(handler, E_ABORT, nullptr);
                } else if (fails(config.controller_hr, config.controller_failures)) {
                  invoke(handler, config.controller_hr, nullptr);
                } else {
                  // On success the previous controller, if any, is released and replaced, and the
                  // global webview moves to the new one's page.
                  parent_window = parent;
                  if (controller) release(controller->com());
                  controller = new Controller;
                  webview = controller->view;
                  invoke(handler, S_OK, controller->com());
                }
                release(handler);
              }
              // Asked again and again, as a posted message: the runtime's answer comes before a
              // WM_QUIT that the window's closing leaves.
              void wait() {
                // While hold_controller is set and the parent still exists, the task re-posts
                // itself every 2 ms and the host's loop keeps turning; once the parent goes,
                // finish answers E_ABORT.
                if (config.hold_controller && IsWindow(parent)) {
                  Sleep(2);
                  later([c = *this]() mutable { c.wait(); });
                  return;
                }
                finish();
              }
            };
            // Nothing is answered before this returns S_OK: the handler runs from the host's
            // message loop.
            later([c = Creation{parent, h}]() mutable { c.wait(); });
            return S_OK;
          });
      v.set(
          4,
          +[](void*, IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
              void** out) -> HRESULT {
            // The host gets the new object's first reference; it answers the response id, which is
            // how request recognises it later.
            auto* r = new Response;
            r->content = content;
            // The response keeps its own reference to the stream, dropped in Response's
            // destructor.
            if (content) content->AddRef();
            r->status = status;
            r->reason = wide(reason);
            r->headers = wide(headers);
            *out = r->com();
            return S_OK;
          });
      v.set(
          5,
          +[](void*, LPWSTR* out) -> HRESULT { return out_string<void>(L"120.0.2210.91", out); });
      return v;
    }();
    face = {vt.data(), this};
    ids = {iids().environment};
  }
};

std::string read_option(void* options, int slot) {
  LPWSTR value = nullptr;
  // A failing getter logs "(failed)", a null value "(null)"; CoTaskMemFree accepts the null.
  if (FAILED(call_slot<HRESULT>(options, slot, &value))) return "(failed)";
  std::string out = value ? utf8(value) : "(null)";
  CoTaskMemFree(value);
  return out;
}

void reset_state() {
  // Releasing the controller also releases its page, so webview is cleared with it.
  if (controller) release(controller->com());
  controller = nullptr;
  webview = nullptr;
  // The global reference to the environment is dropped; the host's own references keep it alive as
  // long as it holds them.
  if (environment) release(environment->com());
  environment = nullptr;
  parent_window = nullptr;
}

}  // namespace

// ---- the runtime's exports ----

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
CreateWebViewEnvironmentWithOptionsInternal(bool first, int runtime_type, LPCWSTR user_data_folder,
                                            IUnknown* options, void* handler) {
  // Logged before any check, so even a failing call leaves its arguments in the log.
  log_line("entry " + std::to_string(first ? 1 : 0) + " " + std::to_string(runtime_type) + " " +
           utf8(wide(user_data_folder)));
  // Read through getters at slots 7, 5 and 3 of the options interface, so an option the host never
  // set logs as whatever that getter answers.
  if (void* o = query(options, iids().options)) {
    log_line("options target=" + read_option(o, 7) + " language=" + read_option(o, 5) +
             " arguments=" + read_option(o, 3));
    release(o);
  } else if (options) {
    log_line("bad options");
  }
  // A configured entry failure returns before the handler is queried or any window is made.
  if (FAILED(config.entry_hr)) return config.entry_hr;
  // The only use of WinHTTP here; the call is what makes winhttp.dll an import of this DLL.
  if (!WinHttpCheckPlatform()) log_line("winhttp refuses this platform");
  void* h = query(handler, iids().environment_done);
  if (!h) {
    log_line("bad handler CreateEnvironment");
    return E_NOINTERFACE;
  }
  // One window per thread that starts the runtime: each test's host runs on a thread of its own.
  if (!ui_alive() || GetWindowThreadProcessId(ui_window, nullptr) != GetCurrentThreadId()) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ui_proc_later;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FakeWebView2Runtime";
    RegisterClassW(&wc);
    ui_window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  }
  // The environment is answered from the window's thread, later, and the task's handler reference
  // is released after it ran.
  later([h] {
    if (fails(config.environment_hr, config.environment_failures)) {
      invoke(h, config.environment_hr, nullptr);
    } else {
      // A successful environment starts from nothing: any earlier controller and environment are
      // dropped first.
      reset_state();
      environment = new Environment;
      invoke(h, S_OK, environment->com());
    }
    release(h);
  });
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  // Always answers S_FALSE, so the DLL stays loaded with its global state and window procedures.
  return S_FALSE;
}

// ---- the test's side ----

extern "C" __declspec(dllexport) void fake_reset() {
  // Torn down on the host's thread while it lives; ui_window is then forgotten, so the next entry
  // makes a window on its caller's thread.
  on_ui(reset_state);
  ui_window = nullptr;
  config = Config{};
  std::lock_guard lock(log_mu);
  log_lines.clear();
}

extern "C" __declspec(dllexport) void fake_set(const char* key, long long value) {
  // Each key is compared on its own; an unknown key changes nothing.
  const std::string k = key;
  if (k == "entry_hr") config.entry_hr = static_cast<HRESULT>(value);
  if (k == "environment_hr") config.environment_hr = static_cast<HRESULT>(value);
  if (k == "controller_hr") config.controller_hr = static_cast<HRESULT>(value);
  if (k == "script_hr") config.script_hr = static_cast<HRESULT>(value);
  if (k == "environment_failures") config.environment_failures = static_cast<int>(value);
  if (k == "controller_failures") config.controller_failures = static_cast<int>(value);
  if (k == "hold_controller") config.hold_controller = value != 0;
  if (k == "old_runtime") config.old_runtime = value != 0;
  if (k == "no_autoload") config.no_autoload = value != 0;
}

extern "C" __declspec(dllexport) size_t fake_log(char* out, size_t capacity) {
  std::string all;
  {
    std::lock_guard lock(log_mu);
    for (const auto& l : log_lines) all += l + "\n";
  }
  // Returns the whole log's length whatever fits: with capacity 10 and 25 bytes of log, 9 bytes
  // and a null are written and 25 is returned, so a caller can retry with a larger buffer.
  if (out && capacity > 0) {
    const std::size_t n = std::min(capacity - 1, all.size());
    std::memcpy(out, all.data(), n);
    out[n] = '\0';
  }
  return all.size();
}

extern "C" __declspec(dllexport) int fake_wait(const char* prefix, int count, int timeout_ms) {
  const std::string p = prefix;
  // Counts lines that start with the prefix; it runs only with log_mu held.
  auto counted = [&] {
    int n = 0;
    for (const auto& l : log_lines) n += l.rfind(p, 0) == 0 ? 1 : 0;
    return n;
  };
  std::unique_lock lock(log_mu);
  // Wakes on each new line or at the timeout; the count is returned either way, so a caller
  // compares it with what it asked for.
  log_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return counted() >= count; });
  return counted();
}

extern "C" __declspec(dllexport) HWND fake_parent() {
  HWND out = nullptr;
  // Null unless a web view is current, read on the host's thread.
  on_ui([&] { out = webview ? parent_window : nullptr; });
  return out;
}

extern "C" __declspec(dllexport) int fake_navigate(const wchar_t* uri, int user, int frame) {
  int cancelled = 0;
  on_ui([&] {
    // With no web view nothing is fired and 0 is returned, the same as an uncancelled navigation.
    if (webview) cancelled = webview->fire_navigation(wide(uri), user != 0, frame != 0) ? 1 : 0;
  });
  return cancelled;
}

extern "C" __declspec(dllexport) int fake_new_window(const wchar_t* uri, int user) {
  int handled = 0;
  on_ui([&] {
    if (!webview) return;
    auto* args = new NewWindowArgs;
    args->uri = wide(uri);
    args->user = user ? TRUE : FALSE;
    // Every handler sees the same args; the handled value after the last one is returned.
    for (void* h : webview->new_window.snapshot()) invoke(h, webview->com(), args->com());
    handled = args->handled ? 1 : 0;
    release(args->com());
  });
  return handled;
}

extern "C" __declspec(dllexport) void fake_request(const wchar_t* uri, const wchar_t* method,
                                                   FakeResponse* out) {
  // Zeroed here as well, so with no web view the test gets an all-zero answer.
  std::memset(out, 0, sizeof *out);
  on_ui([&] {
    if (webview) webview->request(wide(uri), wide(method), out);
  });
}

extern "C" __declspec(dllexport) void fake_message(const wchar_t* source, const wchar_t* text) {
  on_ui([&] {
    if (!webview) return;
    auto* args = new MessageArgs;
    args->source = wide(source);
    // A null text marks the message as non-string; its text is then empty.
    args->is_string = text != nullptr;
    args->text = wide(text);
    for (void* h : webview->message.snapshot()) invoke(h, webview->com(), args->com());
    release(args->com());
  });
}

extern "C" __declspec(dllexport) int fake_key(unsigned key, int kind) {
  int handled = 0;
  on_ui([&] {
    if (!controller) return;
    auto* args = new KeyArgs;
    args->key = key;
    args->kind = kind;
    // Key handlers belong to the controller, so this works after the web view was detached but
    // before reset.
    for (void* h : controller->keys.snapshot()) invoke(h, controller->com(), args->com());
    handled = args->handled ? 1 : 0;
    release(args->com());
  });
  return handled;
}

extern "C" __declspec(dllexport) int fake_permission(int kind) {
  // -1 when there is no web view; otherwise the state the last handler wrote, or 0.
  int state = -1;
  on_ui([&] {
    if (!webview) return;
    auto* args = new PermissionArgs;
    args->kind = kind;
    for (void* h : webview->permission.snapshot()) invoke(h, webview->com(), args->com());
    state = args->state;
    release(args->com());
  });
  return state;
}

extern "C" __declspec(dllexport) void fake_process_failed(int kind) {
  // Raised later, as the runtime does: the host may end its loop from the handler.
  on_ui([&] {
    // Posted from the host's thread, so the handlers run from its message loop after this call has
    // returned.
    later([kind] {
      if (!webview) return;
      auto* args = new FailedArgs;
      args->kind = kind;
      for (void* h : webview->failed.snapshot()) invoke(h, webview->com(), args->com());
      release(args->com());
    });
  });
}

extern "C" __declspec(dllexport) int fake_in_handler() {
  // Non-zero while the host's thread is inside a handler or completion handler called by the fake.
  return handler_depth.load();
}

extern "C" __declspec(dllexport) size_t fake_scripts(wchar_t* out, size_t capacity) {
  std::wstring all;
  on_ui([&] {
    if (!webview) return;
    // Scripts are joined in the order their completions ran, with a separator line between them;
    // the length returned counts wide characters, not bytes.
    for (const auto& s : webview->scripts) all += (all.empty() ? L"" : L"\n//--\n") + s;
  });
  if (out && capacity > 0) {
    const std::size_t n = std::min(capacity - 1, all.size());
    std::memcpy(out, all.data(), n * sizeof(wchar_t));
    out[n] = L'\0';
  }
  return all.size();
}
