/* The test-facing side of the fake web view runtime (fake_webview2.cpp): scripting and
   inspection, as plain C functions exported beside the runtime's entry point. A test loads the
   DLL from the same path as the host under test (so both see one copy) and calls these through
   GetProcAddress. Every call that touches the web view runs on the thread that created the
   environment (the host's UI thread) and waits for it. */
#pragma once

#include <windows.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FakeResponse {
  int responded; /* a handler set a response */
  int status;
  wchar_t reason[64];
  wchar_t headers[512];
  size_t body_size;  /* the whole content's size */
  char body[262144]; /* its first bytes */
} FakeResponse;

/* Forgets everything: the log, the settings below, the web view. */
typedef void (*FakeResetFn)(void);
/* Settings for the next start: "entry_hr" (what the entry point returns at once), "environment_hr"
   and "controller_hr" (what the completion handlers get), "environment_failures" and
   "controller_failures" (how many creations fail so before one succeeds; -1, the default: all),
   "script_hr" (what adding a script to run at document creation ends with), "hold_controller"
   (1: the web view is made only once its parent window has been destroyed, so it answers
   E_ABORT), "old_runtime" (1: no Controller2 nor Settings3), "no_autoload" (1: Navigate does not
   load the page by itself). */
typedef void (*FakeSetFn)(const char* key, long long value);
/* The log of what the host did, one line per call, UTF-8; answers its whole length. */
typedef size_t (*FakeLogFn)(char* out, size_t capacity);
/* Waits up to timeout_ms until the log has a line starting with `prefix`, at least `count` of
   them; answers how many there are. */
typedef int (*FakeWaitFn)(const char* prefix, int count, int timeout_ms);
/* The window the web view was created in (null before). */
typedef HWND (*FakeParentFn)(void);
/* A navigation of the main frame (frame 0) or a sub-frame (1): 1 when the host cancelled it. When
   not cancelled, the main frame's address becomes `uri`. */
typedef int (*FakeNavigateFn)(const wchar_t* uri, int user_initiated, int frame);
/* A request for a new window: 1 when the host handled it. */
typedef int (*FakeNewWindowFn)(const wchar_t* uri, int user_initiated);
/* A request of the web view; responded is 0 when no filter of the host matched or no handler
   answered. */
typedef void (*FakeRequestFn)(const wchar_t* uri, const wchar_t* method, FakeResponse* out);
/* A message the page posted from the document at `source`; `text` null: a message that is not a
   string. */
typedef void (*FakeMessageFn)(const wchar_t* source, const wchar_t* text);
/* A key event (kind 0 key down, 2 system key down): 1 when the host handled it. */
typedef int (*FakeKeyFn)(unsigned virtual_key, int kind);
/* A permission request of `kind`: the state the host set (0 default, 1 allow, 2 deny). */
typedef int (*FakePermissionFn)(int kind);
/* A process of the web view failed. */
typedef void (*FakeProcessFailedFn)(int kind);
/* Whether the caller runs inside a call of the fake into one of the host's handlers (any thread
   may ask: the UI thread is then inside the handler). */
typedef int (*FakeInHandlerFn)(void);
/* The scripts in place to run at document creation, joined by "\n//--\n"; answers the length. */
typedef size_t (*FakeScriptsFn)(wchar_t* out, size_t capacity);

#ifdef __cplusplus
}
#endif
