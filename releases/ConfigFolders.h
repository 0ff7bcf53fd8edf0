#pragma once
// Where the signing rules of this computer live: the machine's folder, fixed when Korvex is
// built (no variable or option moves it, or a user could step around the machine's rule), and
// the user's, under $XDG_CONFIG_HOME/korvex. Each holds trusted-keys/ and policy.conf.

#include <QString>

// The machine's folder: /etc/korvex unless the build chose another (see releases/CMakeLists.txt).
QString MachineConfigFolder();
// $XDG_CONFIG_HOME/korvex, or ~/.config/korvex.
QString UserConfigFolder();

inline constexpr char TrustedKeysFolderName[] = "trusted-keys";
inline constexpr char PolicyFileName[] = "policy.conf";
