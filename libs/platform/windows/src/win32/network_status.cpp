// network_status: the adapters from a PowerShell script, the user's proxy switch from the
// registry and the Wi-Fi radio from the WLAN service.
#include <windows.h>
#include <wlanapi.h>

#include "../portable/network_rows.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/powershell.hpp"
#include "tovrin/win/registry.hpp"

namespace tovrin::platform_windows {

using win::open_key;
using win::read_number;

namespace {

// The same key that set_proxy_enabled writes ProxyEnable to.
constexpr const wchar_t* kInternetSettings =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// False when the key or value is missing or unreadable, or when the value is anything other than
// 1; for example, 2 gives false.
bool proxy_switch_on() {
  auto key = open_key(HKEY_CURRENT_USER, kInternetSettings, KEY_READ);
  if (!key) return false;
  auto value = read_number(key->get(), L"ProxyEnable");
  return value && *value == 1;
}

// Asks the WLAN service; false when it cannot be asked or no interface answers.
bool wlan_radio_off() {
  HANDLE client = nullptr;
  DWORD negotiated = 0;
  // The client asks for version 2; the negotiated version is not used afterwards.
  if (WlanOpenHandle(2, nullptr, &negotiated, &client) != ERROR_SUCCESS) return false;
  PWLAN_INTERFACE_INFO_LIST list = nullptr;
  // If enumeration fails or gives no list, the handle is closed before answering false.
  if (WlanEnumInterfaces(client, nullptr, &list) != ERROR_SUCCESS || !list) {
    WlanCloseHandle(client, nullptr);
    return false;
  }
  std::vector<InterfaceRadio> answers;
  for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
    DWORD size = 0;
    void* data = nullptr;
    DWORD status = WlanQueryInterface(client, &list->InterfaceInfo[i].InterfaceGuid,
                                      wlan_intf_opcode_radio_state, nullptr, &size, &data, nullptr);
    // An interface whose radio state cannot be read still adds an empty answer, so radio_off_from
    // gets one entry per interface.
    if (status != ERROR_SUCCESS || !data) {
      answers.emplace_back();
      continue;
    }
    const auto* radio = static_cast<const WLAN_RADIO_STATE*>(data);
    std::vector<PhyRadio> phys;
    // The count is capped at 64, the size of the PhyRadioState array, so reads stay inside it.
    DWORD n = radio->dwNumberOfPhys < 64 ? radio->dwNumberOfPhys : 64;
    for (DWORD p = 0; p < n; ++p) {
      phys.push_back({static_cast<unsigned>(radio->PhyRadioState[p].dot11SoftwareRadioState),
                      static_cast<unsigned>(radio->PhyRadioState[p].dot11HardwareRadioState)});
    }
    answers.emplace_back(std::move(phys));
    WlanFreeMemory(data);
  }
  // The list and the client handle are released only after every interface has been queried.
  WlanFreeMemory(list);
  WlanCloseHandle(client, nullptr);
  return radio_off_from(answers);
}

}  // namespace

core::PlatformResult<core::NetworkStatus> WindowsPlatform::network_status() const {
  // Failing to run the script, or failing to parse its output, makes the call an Os error; the
  // proxy and radio reads never fail it.
  TOVRIN_TRY_WRAP(output, core::PlatformError::os,
                  win::run_powershell(*options_.tools, kNetworkScript));
  TOVRIN_TRY_WRAP(out, core::PlatformError::os, read_network_output(*output));
  core::NetworkStatus status;
  status.proxy_enabled = proxy_switch_on();
  // A wifi_radio_off set in the options takes the place of the WLAN query.
  bool radio_off = options_.wifi_radio_off ? options_.wifi_radio_off() : wlan_radio_off();
  status.adapters = adapters_from_rows(out->adapters, radio_off);
  status.vpn = out->vpn;
  return status;
}

}  // namespace tovrin::platform_windows
