// The package's name and version, as --version shows them. The version is
// set once, by project() in CMakeLists.txt.
#pragma once

inline constexpr const char* package_name = "sv4120-tools";
inline constexpr const char* package_version = SV_PACKAGE_VERSION;
