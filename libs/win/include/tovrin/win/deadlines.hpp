#pragma once

// How long each tool may run before its whole process tree is killed. Generous: they are there
// for a tool that hangs, not to hurry a slow PC.
#include <chrono>

namespace tovrin::win::deadlines {

using namespace std::chrono_literals;

// Every PowerShell script (probes, adapters, DNS): PowerShell alone can take many seconds to
// start on a busy PC.
inline constexpr std::chrono::seconds powershell = 120s;
// ipconfig /renew waits for a DHCP server and /flushdns is quick.
inline constexpr std::chrono::seconds ipconfig = 60s;
// Two echo requests of at most 1.5 s each.
inline constexpr std::chrono::seconds ping = 30s;
inline constexpr std::chrono::seconds shutdown = 30s;
// A quick scan usually takes minutes; a slow disk can make it much longer.
inline constexpr std::chrono::seconds defender_quick_scan = 2h;

}  // namespace tovrin::win::deadlines
