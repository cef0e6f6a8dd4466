#pragma once

#include "common/viewselection.h"

#include <functional>

// Asked for what the main window shows and has selected at the moment it is needed: the transfer
// reads it when it opens and again when it starts.
using MainViewProvider = std::function<ViewSelection()>;
