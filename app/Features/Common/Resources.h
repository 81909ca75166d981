#pragma once

namespace vanto {

/// Registers the bundled resources (icons, logo); safe to call any number of times.
void initializeResources();

}  // namespace vanto
