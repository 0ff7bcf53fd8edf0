#pragma once
// The 2013 edition keeps its setting in a file of its own, so that the two editions never
// share one (same content and layout as the current edition's Config.xml).

inline constexpr char ConfigurationFile2013[] = "Config.qzmxml";
