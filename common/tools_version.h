// The package's version, as the build gives it from project() in the top
// CMakeLists.txt, for the programs' --version.
#pragma once

#ifndef SV_TOOLS_VERSION
#error "SV_TOOLS_VERSION is defined by the build"
#endif

constexpr const char* tools_version = SV_TOOLS_VERSION;
