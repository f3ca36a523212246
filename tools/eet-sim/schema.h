#pragma once
// The message schema of the project's copy of the EET interface files
// (eet/EETXMLSchema.xsd), built into the service.

#include <string_view>

namespace eetsim {

std::string_view builtInSchema();

}  // namespace eetsim
