#pragma once
// What a command-line program needs to know about its console.

bool StandardErrorIsTerminal();
