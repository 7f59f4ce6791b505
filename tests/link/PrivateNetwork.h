#pragma once

#include <QString>

// The tests of a program built with PrivateNetworkMain.cpp run, as root, in a network
// namespace of their own: only a loopback, and a /sys that shows this namespace's interfaces.
// They can then add and remove interfaces, addresses and routes without touching the
// machine's network, and nothing the machine does to its network reaches them.

// Empty when the process runs in its own network; else why it does not.
QString privateNetworkProblem();
