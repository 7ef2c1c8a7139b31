#pragma once

// The seam between the operations and process creation: the shared tool runner (absolute paths,
// a job per tool, a deadline per tool). Tests put a scripted runner in its place.
#include "tovrin/win/child_process.hpp"

namespace tovrin::service {

using win::Streams;
using win::SystemToolRunner;
using win::ToolCommand;
using win::ToolOutput;
using win::ToolRunner;

}  // namespace tovrin::service
