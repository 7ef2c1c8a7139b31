#pragma once

#include "tovrin/actions/action.hpp"

namespace tovrin::actions {

// The process-wide action objects, in registry order.
const Action& startup_disable_action();
const Action& disk_clean_action();
const Action& flush_dns_action();
const Action& use_public_dns_action();
const Action& clear_proxy_action();
const Action& enable_adapters_action();
const Action& renew_ip_action();

}  // namespace tovrin::actions
