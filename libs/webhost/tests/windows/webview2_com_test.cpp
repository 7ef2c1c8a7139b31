// The COM objects of ours the runtime calls: handlers that answer what their function returns,
// and the IUnknown they share.
#include "windows/webview2_com.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tovrin::webhost::webview2 {
namespace {

TEST(ComObjects, AHandlerAnswersItsFunctionsResultAndOnlyItsOwnInterfaces) {
  bool deleted = false;
  struct Witness {
    bool* deleted;
    ~Witness() { *deleted = true; }
  };
  auto handler = callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [witness = std::make_shared<Witness>(&deleted)](HRESULT error, LPCWSTR) -> HRESULT {
        return error;
      });
  EXPECT_EQ(handler->Invoke(E_ABORT, nullptr), E_ABORT);
  EXPECT_EQ(handler->Invoke(S_OK, nullptr), S_OK);

  void* raw = &deleted;
  EXPECT_EQ(handler->QueryInterface(iid_of<ICoreWebView2WebMessageReceivedEventHandler>, &raw),
            E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &raw), S_OK);
  EXPECT_EQ(raw, static_cast<void*>(handler.get()));
  EXPECT_EQ(static_cast<IUnknown*>(raw)->Release(), 1u);
  ASSERT_EQ(handler->QueryInterface(
                iid_of<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>, &raw),
            S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(raw)->Release(), 1u);

  EXPECT_FALSE(deleted);
  handler.reset();  // the last reference
  EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace tovrin::webhost::webview2
