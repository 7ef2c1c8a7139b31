// The hand-written web view declarations against the runtime's documented ABI: every method the
// host calls or implements sits at the slot the documentation gives it, every interface id is the
// documented one, and the structs have the documented layout. The expected numbers and ids below
// are copied from the documentation, not derived from the declarations.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <utility>

#include "windows/webview2_abi.hpp"

namespace tovrin::webhost::webview2 {
namespace {

// An object whose vtable slot N is a function answering N: calling a declared method through it
// tells the method's slot. (On x64 the callee ignores the arguments it does not take.)
template <std::size_t N>
HRESULT STDMETHODCALLTYPE slot_number(void*) {
  // The number comes back through the return value, so the caller reads N whatever the declared
  // method returns (HRESULT, or ULONG for Release), and the method's real arguments are never
  // looked at; the single pointer parameter only stands for the object the call passes first.
  return static_cast<HRESULT>(N);
}
// Builds one table entry per index in the sequence, and entry N always points at slot_number<N>,
// so the position of an entry and the number it answers stay equal by construction.
template <std::size_t... N>
std::array<void*, sizeof...(N)> slot_table(std::index_sequence<N...>) {
  return {reinterpret_cast<void*>(&slot_number<N>)...};
}
struct Probe {
  void* const* vtbl;
};
template <class I>
I* probe() {
  // Function-local statics are made once for each interface type and live to the end of the
  // program, so the pointer this returns, and the lambdas stored in Slot that call it, never
  // outlive the table. The 80 entries leave room above 60, the highest slot checked here.
  static const auto table = slot_table(std::make_index_sequence<80>{});
  static Probe p{table.data()};
  return reinterpret_cast<I*>(&p);
}

// One check: the method's name, printed when the check fails, the slot the documentation gives the
// method, and a deferred call that yields the slot the declaration actually reaches.
struct Slot {
  const char* method;
  long expected;
  // Stored as std::function so that checks on different interfaces, each with its own lambda type,
  // fit in one array.
  std::function<long()> actual;
};
template <class I, class F>
Slot slot(const char* method, long expected, F call) {
  // The call runs only when actual() is invoked in the loop, on the probe for I. For example,
  // Environment.Release reaches vtbl[2], which holds slot_number<2> and answers 2; if the
  // declarations had one method too few ahead of it, the call would land one slot earlier and the
  // check would report 1.
  return {method, expected, [call] { return static_cast<long>(call(probe<I>())); }};
}

// Only the methods the host calls or implements are checked, not every slot of each interface.
// Slots count from IUnknown's three methods (0 to 2), so a method declared first on an interface
// derived straight from IUnknown sits at 3, as every Invoke here does; later interface versions
// such as Controller2 and Settings3 continue numbering past all the methods of their bases.
TEST(WebView2Abi, EveryUsedMethodSitsAtItsDocumentedSlot) {
  // Zeroed values are enough for the by-value arguments, because the slot functions never read
  // what they are passed; the lambdas capture them by copy.
  const RECT r{};
  const Color c{};
  // Every argument is null, zero or an arbitrary constant for the same reason; only the slot each
  // call reaches is compared.
  const Slot slots[] = {
      slot<ICoreWebView2Environment>(
          "Environment.QueryInterface", 0,
          [](auto* p) { return p->QueryInterface(IID_IUnknown, nullptr); }),
      slot<ICoreWebView2Environment>("Environment.Release", 2,
                                     [](auto* p) { return p->Release(); }),
      slot<ICoreWebView2Environment>(
          "Environment.CreateCoreWebView2Controller", 3,
          [](auto* p) { return p->CreateCoreWebView2Controller(nullptr, nullptr); }),
      slot<ICoreWebView2Environment>("Environment.CreateWebResourceResponse", 4,
                                     [](auto* p) {
                                       // Five arguments, all of which the slot function ignores,
                                       // as the x64 convention allows.
                                       return p->CreateWebResourceResponse(nullptr, 0, nullptr,
                                                                           nullptr, nullptr);
                                     }),
      slot<ICoreWebView2EnvironmentOptions>(
          "EnvironmentOptions.get_AdditionalBrowserArguments", 3,
          [](auto* p) { return p->get_AdditionalBrowserArguments(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "EnvironmentOptions.put_AdditionalBrowserArguments", 4,
          [](auto* p) { return p->put_AdditionalBrowserArguments(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>("EnvironmentOptions.get_Language", 5,
                                            [](auto* p) { return p->get_Language(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>("EnvironmentOptions.put_Language", 6,
                                            [](auto* p) { return p->put_Language(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "EnvironmentOptions.get_TargetCompatibleBrowserVersion", 7,
          [](auto* p) { return p->get_TargetCompatibleBrowserVersion(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "EnvironmentOptions.put_TargetCompatibleBrowserVersion", 8,
          [](auto* p) { return p->put_TargetCompatibleBrowserVersion(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "EnvironmentOptions.get_AllowSingleSignOnUsingOSPrimaryAccount", 9,
          [](auto* p) { return p->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "EnvironmentOptions.put_AllowSingleSignOnUsingOSPrimaryAccount", 10,
          [](auto* p) { return p->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE); }),
      slot<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          "EnvironmentCompleted.Invoke", 3, [](auto* p) { return p->Invoke(S_OK, nullptr); }),
      slot<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
          "ControllerCompleted.Invoke", 3, [](auto* p) { return p->Invoke(S_OK, nullptr); }),

      slot<ICoreWebView2Controller>("Controller.put_IsVisible", 4,
                                    [](auto* p) { return p->put_IsVisible(TRUE); }),
      slot<ICoreWebView2Controller>("Controller.put_Bounds", 6,
                                    [r](auto* p) { return p->put_Bounds(r); }),
      slot<ICoreWebView2Controller>("Controller.MoveFocus", 12,
                                    [](auto* p) { return p->MoveFocus(kMoveFocusProgrammatic); }),
      slot<ICoreWebView2Controller>(
          "Controller.add_AcceleratorKeyPressed", 19,
          [](auto* p) { return p->add_AcceleratorKeyPressed(nullptr, nullptr); }),
      slot<ICoreWebView2Controller>("Controller.NotifyParentWindowPositionChanged", 23,
                                    [](auto* p) { return p->NotifyParentWindowPositionChanged(); }),
      slot<ICoreWebView2Controller>("Controller.Close", 24, [](auto* p) { return p->Close(); }),
      slot<ICoreWebView2Controller>("Controller.get_CoreWebView2", 25,
                                    [](auto* p) { return p->get_CoreWebView2(nullptr); }),
      slot<ICoreWebView2Controller2>("Controller2.put_DefaultBackgroundColor", 27,
                                     [c](auto* p) { return p->put_DefaultBackgroundColor(c); }),

      slot<ICoreWebView2>("WebView.get_Settings", 3,
                          [](auto* p) { return p->get_Settings(nullptr); }),
      slot<ICoreWebView2>("WebView.Navigate", 5, [](auto* p) { return p->Navigate(nullptr); }),
      slot<ICoreWebView2>("WebView.add_NavigationStarting", 7,
                          [](auto* p) { return p->add_NavigationStarting(nullptr, nullptr); }),
      slot<ICoreWebView2>("WebView.add_FrameNavigationStarting", 17,
                          [](auto* p) { return p->add_FrameNavigationStarting(nullptr, nullptr); }),
      slot<ICoreWebView2>("WebView.add_PermissionRequested", 23,
                          [](auto* p) { return p->add_PermissionRequested(nullptr, nullptr); }),
      slot<ICoreWebView2>("WebView.add_ProcessFailed", 25,
                          [](auto* p) { return p->add_ProcessFailed(nullptr, nullptr); }),
      slot<ICoreWebView2>(
          "WebView.AddScriptToExecuteOnDocumentCreated", 27,
          [](auto* p) { return p->AddScriptToExecuteOnDocumentCreated(nullptr, nullptr); }),
      slot<ICoreWebView2>("WebView.Reload", 31, [](auto* p) { return p->Reload(); }),
      slot<ICoreWebView2>("WebView.PostWebMessageAsJson", 32,
                          [](auto* p) { return p->PostWebMessageAsJson(nullptr); }),
      slot<ICoreWebView2>("WebView.add_WebMessageReceived", 34,
                          [](auto* p) { return p->add_WebMessageReceived(nullptr, nullptr); }),
      slot<ICoreWebView2>("WebView.add_NewWindowRequested", 44,
                          [](auto* p) { return p->add_NewWindowRequested(nullptr, nullptr); }),
      slot<ICoreWebView2>("WebView.add_WebResourceRequested", 55,
                          [](auto* p) { return p->add_WebResourceRequested(nullptr, nullptr); }),
      slot<ICoreWebView2>(
          "WebView.AddWebResourceRequestedFilter", 57,
          [](auto* p) { return p->AddWebResourceRequestedFilter(nullptr, kResourceContextAll); }),
      slot<ICoreWebView2>("WebView.remove_WindowCloseRequested", 60,
                          [](auto* p) { return p->remove_WindowCloseRequested(EventToken{}); }),

      slot<ICoreWebView2Settings>("Settings.put_AreDevToolsEnabled", 12,
                                  [](auto* p) { return p->put_AreDevToolsEnabled(FALSE); }),
      slot<ICoreWebView2Settings>(
          "Settings.put_AreDefaultContextMenusEnabled", 14,
          [](auto* p) { return p->put_AreDefaultContextMenusEnabled(FALSE); }),
      slot<ICoreWebView2Settings>("Settings.put_IsZoomControlEnabled", 18,
                                  [](auto* p) { return p->put_IsZoomControlEnabled(FALSE); }),
      slot<ICoreWebView2Settings>("Settings.put_IsBuiltInErrorPageEnabled", 20,
                                  [](auto* p) { return p->put_IsBuiltInErrorPageEnabled(FALSE); }),
      slot<ICoreWebView2Settings3>(
          "Settings3.put_AreBrowserAcceleratorKeysEnabled", 24,
          [](auto* p) { return p->put_AreBrowserAcceleratorKeysEnabled(FALSE); }),

      slot<ICoreWebView2WebMessageReceivedEventHandler>(
          "WebMessageReceived.Invoke", 3, [](auto* p) { return p->Invoke(nullptr, nullptr); }),
      slot<ICoreWebView2WebMessageReceivedEventArgs>(
          "WebMessageReceivedArgs.get_Source", 3, [](auto* p) { return p->get_Source(nullptr); }),
      slot<ICoreWebView2WebMessageReceivedEventArgs>(
          "WebMessageReceivedArgs.TryGetWebMessageAsString", 5,
          [](auto* p) { return p->TryGetWebMessageAsString(nullptr); }),
      slot<ICoreWebView2WebResourceRequestedEventHandler>(
          "WebResourceRequested.Invoke", 3, [](auto* p) { return p->Invoke(nullptr, nullptr); }),
      slot<ICoreWebView2WebResourceRequestedEventArgs>(
          "WebResourceRequestedArgs.get_Request", 3,
          [](auto* p) { return p->get_Request(nullptr); }),
      slot<ICoreWebView2WebResourceRequestedEventArgs>(
          "WebResourceRequestedArgs.put_Response", 5,
          [](auto* p) { return p->put_Response(nullptr); }),
      slot<ICoreWebView2WebResourceRequest>("WebResourceRequest.get_Uri", 3,
                                            [](auto* p) { return p->get_Uri(nullptr); }),
      slot<ICoreWebView2WebResourceRequest>("WebResourceRequest.get_Method", 5,
                                            [](auto* p) { return p->get_Method(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventHandler>(
          "NavigationStarting.Invoke", 3, [](auto* p) { return p->Invoke(nullptr, nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>("NavigationStartingArgs.get_Uri", 3,
                                                     [](auto* p) { return p->get_Uri(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>(
          "NavigationStartingArgs.get_IsUserInitiated", 4,
          [](auto* p) { return p->get_IsUserInitiated(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>("NavigationStartingArgs.put_Cancel", 8,
                                                     [](auto* p) { return p->put_Cancel(TRUE); }),
      slot<ICoreWebView2NewWindowRequestedEventHandler>(
          "NewWindowRequested.Invoke", 3, [](auto* p) { return p->Invoke(nullptr, nullptr); }),
      slot<ICoreWebView2NewWindowRequestedEventArgs>("NewWindowRequestedArgs.get_Uri", 3,
                                                     [](auto* p) { return p->get_Uri(nullptr); }),
      slot<ICoreWebView2NewWindowRequestedEventArgs>("NewWindowRequestedArgs.put_Handled", 6,
                                                     [](auto* p) { return p->put_Handled(TRUE); }),
      slot<ICoreWebView2NewWindowRequestedEventArgs>(
          "NewWindowRequestedArgs.get_IsUserInitiated", 8,
          [](auto* p) { return p->get_IsUserInitiated(nullptr); }),
      slot<ICoreWebView2PermissionRequestedEventHandler>(
          "PermissionRequested.Invoke", 3, [](auto* p) { return p->Invoke(nullptr, nullptr); }),
      slot<ICoreWebView2PermissionRequestedEventArgs>(
          "PermissionRequestedArgs.put_State", 7,
          [](auto* p) { return p->put_State(kPermissionDeny); }),
      slot<ICoreWebView2ProcessFailedEventHandler>(
          "ProcessFailed.Invoke", 3, [](auto* p) { return p->Invoke(nullptr, nullptr); }),
      slot<ICoreWebView2ProcessFailedEventArgs>(
          "ProcessFailedArgs.get_ProcessFailedKind", 3,
          [](auto* p) { return p->get_ProcessFailedKind(nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventHandler>(
          "AcceleratorKeyPressed.Invoke", 3, [](auto* p) { return p->Invoke(nullptr, nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "AcceleratorKeyPressedArgs.get_KeyEventKind", 3,
          [](auto* p) { return p->get_KeyEventKind(nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "AcceleratorKeyPressedArgs.get_VirtualKey", 4,
          [](auto* p) { return p->get_VirtualKey(nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "AcceleratorKeyPressedArgs.put_Handled", 8, [](auto* p) { return p->put_Handled(TRUE); }),
      slot<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          "AddScriptCompleted.Invoke", 3, [](auto* p) { return p->Invoke(S_OK, nullptr); }),
  };
  // EXPECT rather than ASSERT, so one run reports every misplaced method, each named by its method
  // string.
  for (const auto& s : slots) EXPECT_EQ(s.actual(), s.expected) << s.method;
}

// Gives a GUID in its registry text form, braces and hyphens included; that form is 38 characters
// plus the terminator, which fits the 40-character buffer.
std::string text_of(const GUID& g) {
  wchar_t buffer[40];
  StringFromGUID2(g, buffer, 40);
  std::string out;
  // The text holds only hex digits, hyphens and braces, so narrowing each wide character to char
  // loses nothing.
  for (const wchar_t* c = buffer; *c; ++c) out += static_cast<char>(*c);
  return out;
}

// Each id is compared as text, so a mismatch prints both ids in the same readable form.
TEST(WebView2Abi, InterfaceIdsAreTheDocumentedOnes) {
  // Each pair binds a reference to the id the header declares for the interface, next to the
  // documented text; no id is copied or computed here.
  const std::pair<const GUID&, const char*> ids[] = {
      {iid_of<ICoreWebView2Environment>, "{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {iid_of<ICoreWebView2EnvironmentOptions>, "{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
      {iid_of<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>,
       "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
      {iid_of<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>,
       "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
      {iid_of<ICoreWebView2Controller>, "{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {iid_of<ICoreWebView2Controller2>, "{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"},
      {iid_of<ICoreWebView2>, "{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {iid_of<ICoreWebView2Settings>, "{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {iid_of<ICoreWebView2Settings2>, "{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
      {iid_of<ICoreWebView2Settings3>, "{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
      {iid_of<ICoreWebView2WebMessageReceivedEventHandler>,
       "{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
      {iid_of<ICoreWebView2WebMessageReceivedEventArgs>, "{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
      {iid_of<ICoreWebView2WebResourceRequestedEventHandler>,
       "{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
      {iid_of<ICoreWebView2WebResourceRequestedEventArgs>,
       "{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
      {iid_of<ICoreWebView2WebResourceRequest>, "{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
      {iid_of<ICoreWebView2WebResourceResponse>, "{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
      {iid_of<ICoreWebView2NavigationStartingEventHandler>,
       "{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
      {iid_of<ICoreWebView2NavigationStartingEventArgs>, "{5B495469-E119-438A-9B18-7604F25F2E49}"},
      {iid_of<ICoreWebView2NewWindowRequestedEventHandler>,
       "{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
      {iid_of<ICoreWebView2NewWindowRequestedEventArgs>, "{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
      {iid_of<ICoreWebView2PermissionRequestedEventHandler>,
       "{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}"},
      {iid_of<ICoreWebView2PermissionRequestedEventArgs>, "{973AE2EF-FF18-4894-8FB2-3C758F046810}"},
      {iid_of<ICoreWebView2ProcessFailedEventHandler>, "{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
      {iid_of<ICoreWebView2ProcessFailedEventArgs>, "{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
      {iid_of<ICoreWebView2AcceleratorKeyPressedEventHandler>,
       "{B29C7E28-FA79-41A8-8E44-65811C76DCB2}"},
      {iid_of<ICoreWebView2AcceleratorKeyPressedEventArgs>,
       "{9F760F8A-FB79-42BE-9990-7B56900FA9C7}"},
      {iid_of<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>,
       "{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
  };
  // The structured binding takes each pair apart into its id and its expected text.
  for (const auto& [id, expected] : ids) EXPECT_EQ(text_of(id), expected);
}

// These values cross the boundary by value or through pointers shared with the runtime, so their
// sizes, field offsets and constants must match what the runtime itself uses.
TEST(WebView2Abi, StructsAndEnumsHaveTheDocumentedLayout) {
  // Event registration tokens are eight bytes, as the add and remove methods pass them.
  EXPECT_EQ(sizeof(EventToken), 8u);
  // Color travels by value to put_DefaultBackgroundColor, so both its size and the position of its
  // first and last fields are checked.
  EXPECT_EQ(sizeof(Color), 4u);
  EXPECT_EQ(offsetof(Color, A), 0u);
  EXPECT_EQ(offsetof(Color, B), 3u);
  // The key status struct is checked by its size and by the offset of its last field, which
  // together fix its overall layout.
  EXPECT_EQ(sizeof(PhysicalKeyStatus), 24u);
  EXPECT_EQ(offsetof(PhysicalKeyStatus, IsKeyReleased), 20u);
  // The enums are passed as 32-bit values, so each one must be four bytes wide.
  EXPECT_EQ(sizeof(ProcessFailedKind), 4u);
  EXPECT_EQ(sizeof(KeyEventKind), 4u);
  EXPECT_EQ(sizeof(PermissionState), 4u);
  // Checked enumerator values are ones the host passes or compares: kPermissionDeny goes to
  // put_State above.
  EXPECT_EQ(static_cast<int>(kPermissionDeny), 2);
  EXPECT_EQ(static_cast<int>(kRenderProcessExited), 1);
  EXPECT_EQ(static_cast<int>(kSystemKeyDown), 2);
}

}  // namespace
}  // namespace tovrin::webhost::webview2
