#pragma once
// The exit statuses of a run, besides 3 for info that found something else and 128 + the
// signal that stopped it.

enum TRunExit { ExitSuccess = 0, ExitDeviceFailed = 1, ExitLocalProblem = 2 };
