#pragma once

#include <tovrin/webhost/context.hpp>

#include "../portable/start_failure.hpp"

namespace tovrin::webhost::detail {

// The language of the host's own dialogs: the page's language as it was kept by
// plugin:window|set_language, else Ukrainian when the user's display language or one of the
// preferred languages is Ukrainian, else English.
Language dialog_language_of(const Context& context);

}  // namespace tovrin::webhost::detail
