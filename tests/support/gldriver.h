// The software OpenGL driver that the X server's GL clients load here. The
// sanitizer runs keep it loaded for a process's whole life (see its users).
#pragma once

inline constexpr const char kSoftwareGlDriver[] = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
