// The embedded store: one SQLite file in WAL mode, read through a pool of read-only connections.
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace reputation {

Status OpenSqliteStore(const std::string& path, const StoreOptions& options,
                       std::unique_ptr<Store>& out);

}  // namespace reputation
